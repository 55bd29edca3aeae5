// SPDX-License-Identifier: GPL-3.0-or-later
// .ods (OpenDocument spreadsheet, as LibreOffice and WPS save it): a zip whose content.xml holds
// every sheet, one table:table after another. The part is streamed through expat, with the same
// caps as .xlsx (inflate size, cell length, Excel's rows and columns); opening reads it once for
// the sheet names, reading a sheet reads it again up to the end of that sheet.
//
// OpenDocument writes runs of equal rows and cells once with a repeat count, and a sheet often
// ends in a million repeated empty rows: empty runs only move the position, and runs with content
// are given out cell by cell within a budget, so a small file cannot make billions of cells.
#include "import/workbook.h"

#include "import/xlsxparts.h"
#include "import/zippart.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <expat.h>
#include <limits>
#include <string>
#include <vector>

namespace marqivo {

namespace {

using zippart::mb;

// Expat joins a namespaced name as URI, this character, then local name; Parser creates every
// parser with it and is() expects it between the two parts.
constexpr char separator = '|';
// Elements and attributes are matched by namespace URI, not by prefix, so a document that binds
// these namespaces to other prefixes still reads.
constexpr char officeNs[] = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr char tableNs[] = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr char textNs[] = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
// LibreOffice's own attributes beside the standard ones (an error result's type).
constexpr char calcextNs[] = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// Every sheet lives in this one part, so open streams it once for the names and each readSheet
// streams it again from the start.
constexpr char contentPart[] = "content.xml";
// The manifest is only searched for a marker, so a larger manifest is not read at all, and
// isEncrypted then answers false.
constexpr qint64 manifestLimit = 4 * 1024 * 1024;
// Cells given out beyond those the file writes, through repeat counts.
constexpr qint64 maxRepeatedCells = qint64(1) << 24;
// Checked at each new top-level table in open: reaching this count stops the names pass as failed.
constexpr int maxSheets = 65535;
// A cap on a cell's decoded text in UTF-16 characters, applied in endCell to cells that are not
// numbers; the byte cap xlsx::maxCellBytes is checked while the text is still gathered.
constexpr size_t maxCellChars = 32767;

// `name` as expat reports it with namespaces ("URI|local") is `local` in `ns`.
template <size_t N> bool is(const char *name, const char (&ns)[N], const char *local)
{
    // N - 1 is the URI's length without its terminator, and the local name starts at name + N,
    // just after the separator; a local name that is only a prefix of `local` fails strcmp.
    return std::strncmp(name, ns, N - 1) == 0 && name[N - 1] == separator &&
           std::strcmp(name + N, local) == 0;
}

// Expat's attribute list alternates names and values and ends with a null name; the first match's
// value is returned, nullptr when none matches.
template <size_t N> const char *attribute(const char **atts, const char (&ns)[N], const char *local)
{
    for (; *atts; atts += 2) {
        if (is(atts[0], ns, local)) return atts[1];
    }
    return nullptr;
}

// A repeat or span count: 1 when absent or not a number, at most `limit`.
int count(const char *value, int limit)
{
    // Leading spaces are skipped and digits read up to the first other character. With limit 100,
    // "250" returns 100 as soon as n reaches 250; "0" and "abc" return 1. n never exceeds ten
    // times the limit plus 9, so it cannot overflow.
    if (!value) return 1;
    long long n = 0;
    const char *p = value;
    while (*p == ' ')
        ++p;
    if (*p < '0' || *p > '9') return 1;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > limit) return limit;
    }
    return n < 1 ? 1 : int(n);
}

// Owns one expat parser; creation failure throws bad_alloc, and the state passed in becomes the
// user data every callback receives.
struct Parser
{
    XML_Parser parser = nullptr;
    explicit Parser(void *state)
    {
        parser = XML_ParserCreateNS("UTF-8", separator);
        if (!parser) throw std::bad_alloc();
        XML_SetUserData(parser, state);
    }
    ~Parser() { XML_ParserFree(parser); }
};

// ---- the sheet names ----------------------------------------------------------------------------

struct NamesState : xlsx::Guard
{
    // Sheet names in document order; an unnamed top-level table gets its 1-based position.
    QStringList names;
    // Nesting count of table:table, so that only top-level tables count as sheets.
    int tableDepth = 0;
    bool tooMany = false;
    // Incremented on every callback and handed to streamExpat with the failure flag.
    quint64 events = 0;
};

// ---- one sheet ----------------------------------------------------------------------------------

struct SheetState : xlsx::Guard
{
    // Why the parse stopped; readChecked turns each into its message. Read means no cap stopped
    // it, including a stop at the end of the wanted sheet or on the sink's request.
    enum class End { Read, Rows, Columns, CellText, TooMany, Failed };

    const CellSink *sink = nullptr;
    // Receives the merged ranges of the wanted sheet, in absolute rows and columns.
    std::vector<MergedRange> *merges = nullptr;
    // 0-based index of the sheet to read, matched against tableIndex, which counts top-level
    // tables from -1.
    int wanted = 0;
    int tableIndex = -1;
    int tableDepth = 0;
    bool inWanted = false;
    // Whether the wanted table appeared at all; a parse that ends without it is reported as a
    // damaged sheet.
    bool found = false;
    // Once set, the callbacks do nothing more, whatever expat still delivers.
    bool stopped = false;
    End end = End::Read;
    quint64 events = 0;
    // Element depth, raised for every element, wanted or not, so the depths recorded for cells,
    // paragraphs and annotations can be matched on their end tags.
    int depth = 0;

    // The row: its first row number, its repeat count, the columns taken so far.
    int nextRow = 1;
    int row = 0;
    int rowRepeat = 1;
    // Last column taken in the row; the next cell starts at column + 1, and repeats move it on
    // even for empty or covered cells.
    int column = 0;
    bool inRow = false;
    struct Placed
    {
        int column;
        WorkbookCell cell;
    };
    // Cells are held until the row ends because the row's repeat count applies to all of them.
    std::vector<Placed> rowCells;
    std::vector<MergedRange> rowMerges; // rows relative to the row's first
    // Cells and merges created beyond those written, through column and row repeats, summed over
    // the whole sheet and capped by maxRepeatedCells.
    qint64 repeated = 0;

    // The cell being read.
    bool inCell = false;
    // A covered-table-cell, the hidden part of a merge: it moves the column but gives out nothing.
    bool covered = false;
    int cellDepth = 0;
    int cellColumn = 0; // the first column of the cell
    int columnRepeat = 1;
    int columnsSpanned = 1;
    int rowsSpanned = 1;
    std::string valueType;
    std::string value;
    std::string stringValue;
    bool hasValue = false;
    bool hasStringValue = false;
    std::string formula;
    bool hasFormula = false;
    bool error = false;
    std::string text;
    int paragraphs = 0;
    int paragraphDepth = 0; // of the open text:p; 0 outside one
    // Text inside an annotation belongs to the comment, not to the cell, so it is skipped until
    // the element at this depth closes.
    int skipDepth = 0;      // of an open annotation, whose text is not the cell's; 0 outside one

    // XML_FALSE makes the stop final; the parse cannot be resumed.
    void stopWith(End why)
    {
        end = why;
        stopped = true;
        XML_StopParser(parser, XML_FALSE);
    }

    void appendText(const char *data, size_t size)
    {
        // The byte cap is checked before appending, so the text never grows past
        // xlsx::maxCellBytes.
        if (text.size() + size > xlsx::maxCellBytes) return stopWith(End::CellText);
        run([&] { text.append(data, size); });
        if (failed) stopped = true;
    }

    void startCell(const char **atts, bool isCovered)
    {
        inCell = true;
        covered = isCovered;
        cellDepth = depth;
        cellColumn = column + 1;
        // Repeats are capped one above the column limit so an over-wide run is still seen as too
        // wide in endCell; spans are capped at the limit itself.
        columnRepeat = count(attribute(atts, tableNs, "number-columns-repeated"), xlsx::maxColumns + 1);
        columnsSpanned = count(attribute(atts, tableNs, "number-columns-spanned"), xlsx::maxColumns);
        rowsSpanned = count(attribute(atts, tableNs, "number-rows-spanned"), xlsx::maxRows);
        const char *type = attribute(atts, officeNs, "value-type");
        const char *v = attribute(atts, officeNs, "value");
        const char *s = attribute(atts, officeNs, "string-value");
        const char *f = attribute(atts, tableNs, "formula");
        const char *ext = attribute(atts, calcextNs, "value-type");
        valueType = type ? type : "";
        hasValue = v != nullptr;
        value = v ? v : "";
        hasStringValue = s != nullptr;
        stringValue = s ? s : "";
        hasFormula = f != nullptr;
        formula = f ? f : "";
        error = ext && std::strcmp(ext, "error") == 0;
        // A boolean cell may carry its value only in office:boolean-value; it then stands in for
        // office:value.
        if (valueType == "boolean" && !hasValue) {
            const char *b = attribute(atts, officeNs, "boolean-value");
            hasValue = b != nullptr;
            value = b ? b : "";
        }
        text.clear();
        paragraphs = 0;
        paragraphDepth = 0;
        skipDepth = 0;
        // Attribute values arrive whole, so their length is checked here rather than while text is
        // gathered.
        if (stringValue.size() > xlsx::maxCellBytes || formula.size() > xlsx::maxCellBytes)
            stopWith(End::CellText);
    }

    // The cell as read; false when it holds nothing.
    bool cellOf(WorkbookCell &cell) const
    {
        // The cases go in order: an error result shows its text; a formula without a result
        // becomes Uncomputed; a number comes from office:value; a string prefers
        // office:string-value over the paragraphs; everything else takes the paragraphs. Only
        // Uncomputed and parsed numbers count as present when their text is empty.
        cell = WorkbookCell();
        const bool numeric = valueType == "float" || valueType == "percentage" || valueType == "currency";
        if (error) {
            cell.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
        } else if (hasFormula && (valueType.empty() || (numeric && !hasValue))) {
            // Saved without its result. The formula reads as the spreadsheet shows it: "=A1+B1",
            // without the "of:" of its namespace.
            cell.kind = WorkbookCell::Kind::Uncomputed;
            std::string shown = formula;
            const size_t colon = shown.find(':');
            // The namespace prefix is removed only when its colon comes before the first '='.
            // "of:=[.A1]+[.B1]" becomes "=[.A1]+[.B1]"; a colon after the '=' is kept.
            if (colon != std::string::npos && colon < shown.find('=')) shown.erase(0, colon + 1);
            cell.text = QString::fromUtf8(shown.data(), qsizetype(shown.size()));
            return true;
        } else if (numeric) {
            double number = 0;
            if (hasValue && xlsx::parseXmlNumber(value, &number)) {
                setNumberCell(cell, number, value);
                return true;
            }
            // A numeric type whose value is missing or does not parse falls back to the text the
            // sheet shows.
            cell.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
        } else if (valueType == "string" && hasStringValue) {
            cell.text = QString::fromUtf8(stringValue.data(), qsizetype(stringValue.size()));
        } else if (valueType == "boolean" && text.empty()) {
            // Read only when the cell shows no text; "true" and "1" give TRUE, any other value
            // FALSE.
            cell.text = value == "true" || value == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else {
            // Strings, dates and times as the sheet shows them.
            cell.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        return !cell.text.isEmpty();
    }

    void endCell()
    {
        inCell = false;
        const int first = column + 1;
        // Capped one above the limit, so a run reaching past it is caught by the column check
        // below instead of overflowing.
        column = std::min(column + columnRepeat, xlsx::maxColumns + 1);
        if (covered) return; // the merge carries the value of its first cell
        // The merge is recorded even when its first cell is empty. A cell at column 3 spanning 2
        // columns and 3 rows gives {0, 3, 2, 4}: rows relative to the row's first, last column
        // included.
        if (columnsSpanned > 1 || rowsSpanned > 1) {
            if (first > xlsx::maxColumns) return stopWith(End::Columns);
            run([&] {
                rowMerges.push_back(
                    {0, first, rowsSpanned - 1, std::min(first + columnsSpanned - 1, xlsx::maxColumns)});
            });
            if (failed) return stopWith(End::Failed);
        }
        WorkbookCell cell;
        if (!cellOf(cell)) return;
        if (cell.kind != WorkbookCell::Kind::Number && cell.text.size() > qsizetype(maxCellChars))
            return stopWith(End::CellText);
        if (first + columnRepeat - 1 > xlsx::maxColumns) return stopWith(End::Columns);
        // A cell repeated 4 times at column 2 fills columns 2 to 5 and adds 3 to the count of
        // repeated cells.
        repeated += columnRepeat - 1;
        if (repeated > maxRepeatedCells) return stopWith(End::TooMany);
        run([&] {
            for (int k = 0; k < columnRepeat; ++k)
                rowCells.push_back({first + k, cell}); // the copies share the text
        });
        if (failed) stopWith(End::Failed);
    }

    void endRow()
    {
        inRow = false;
        const size_t cells = rowCells.size();
        // Only rows holding cells or merges are checked and counted; empty runs, such as the many
        // repeated rows closing a sheet, only move nextRow.
        if (cells > 0 || !rowMerges.empty()) {
            if (row + rowRepeat - 1 > xlsx::maxRows) return stopWith(End::Rows);
            // Each extra copy of the row repeats all its cells and merges: 3 cells repeated 1000
            // times add 999 * 3 = 2997.
            repeated += qint64(rowRepeat - 1) * qint64(cells + rowMerges.size());
            if (repeated > maxRepeatedCells) return stopWith(End::TooMany);
        }
        for (int k = 0; k < rowRepeat && (cells > 0 || !rowMerges.empty()); ++k) {
            for (const MergedRange &m : rowMerges) {
                if (merges->size() >= xlsx::maxMerges) return stopWith(End::TooMany);
                const int firstRow = row + k;
                run([&] {
                    // Each copy gets its own merge, shifted to its row; firstRow + lastRow is the
                    // merge's last row, capped at the row limit.
                    merges->push_back({firstRow, m.firstColumn, std::min(firstRow + m.lastRow, xlsx::maxRows),
                                       m.lastColumn});
                });
                if (failed) return stopWith(End::Failed);
            }
            for (const Placed &p : rowCells) {
                bool more = true;
                // Rows are given out in order, and within a row in column order, with row + k as
                // each copy's row number.
                run([&] { more = (*sink)(row + k, p.column, p.cell); });
                if (failed) return stopWith(End::Failed);
                // The sink's refusal stops the parse without an error: the end stays Read.
                if (!more) {
                    stopped = true;
                    XML_StopParser(parser, XML_FALSE);
                    return;
                }
            }
        }
        rowCells.clear();
        rowMerges.clear();
        // Capped one above the limit, so a row starting past it fails the rows check above.
        nextRow = std::min(row + rowRepeat, xlsx::maxRows + 1);
    }
};

void startElement(SheetState *s, const XML_Char *name, const XML_Char **atts)
{
    ++s->depth;
    if (is(name, tableNs, "table")) {
        // Only a top-level table counts as a sheet; tables nested inside it raise tableDepth, and
        // the checks below then ignore their contents.
        if (s->tableDepth++ == 0) {
            s->inWanted = ++s->tableIndex == s->wanted;
            s->found = s->found || s->inWanted;
        }
        return;
    }
    if (!s->inWanted || s->tableDepth != 1) return;
    if (s->inCell) {
        if (s->skipDepth) return;
        if (is(name, officeNs, "annotation")) {
            s->skipDepth = s->depth;
        } else if (s->paragraphDepth == 0) {
            // Only paragraphs directly inside the cell give its text; the second and later are
            // joined by a line break, so paragraphs "a" and "b" read "a\nb".
            if (s->depth == s->cellDepth + 1 && is(name, textNs, "p")) {
                if (s->paragraphs++ > 0) s->appendText("\n", 1);
                s->paragraphDepth = s->depth;
            }
        } else if (is(name, textNs, "s")) {
            // text:s stands for c spaces, one when c is missing; the cap is checked before the
            // spaces are added.
            const int spaces = count(attribute(atts, textNs, "c"), int(xlsx::maxCellBytes) + 1);
            if (s->text.size() + size_t(spaces) > xlsx::maxCellBytes)
                return s->stopWith(SheetState::End::CellText);
            s->run([&] { s->text.append(size_t(spaces), ' '); });
        } else if (is(name, textNs, "tab")) {
            s->appendText("\t", 1);
        } else if (is(name, textNs, "line-break")) {
            s->appendText("\n", 1);
        }
        return;
    }
    if (s->inRow) {
        if (is(name, tableNs, "table-cell"))
            s->startCell(atts, false);
        else if (is(name, tableNs, "covered-table-cell"))
            s->startCell(atts, true);
        return;
    }
    if (is(name, tableNs, "table-row")) {
        s->inRow = true;
        s->row = s->nextRow;
        s->rowRepeat = count(attribute(atts, tableNs, "number-rows-repeated"), xlsx::maxRows + 1);
        s->column = 0;
    }
}

void endElement(SheetState *s, const XML_Char *name)
{
    // The depth before the decrement is the one startElement gave this element, so it matches the
    // depths recorded there.
    const int depth = s->depth--;
    if (is(name, tableNs, "table")) {
        // Closing the wanted top-level table ends the parse, so the sheets after it are never
        // read.
        if (--s->tableDepth == 0 && s->inWanted) {
            // The sheet is read; the rest of the document is not wanted.
            s->inWanted = false;
            s->stopped = true;
            XML_StopParser(s->parser, XML_FALSE);
        }
        return;
    }
    if (!s->inWanted || s->tableDepth != 1) return;
    if (s->inCell) {
        // Annotation first, then paragraph, then the cell itself: an end tag closes the one whose
        // depth it matches.
        if (depth == s->skipDepth)
            s->skipDepth = 0;
        else if (depth == s->paragraphDepth)
            s->paragraphDepth = 0;
        else if (depth == s->cellDepth)
            s->endCell();
        return;
    }
    if (s->inRow && is(name, tableNs, "table-row")) s->endRow();
}

// Expat's callbacks: no exception may cross its C code (Guard).
void sheetStart(void *data, const XML_Char *name, const XML_Char **atts)
{
    auto *s = static_cast<SheetState *>(data);
    // Events are counted even after a stop, so the count handed to streamExpat includes every
    // callback.
    ++s->events;
    if (s->stopped) return;
    s->run([&] { startElement(s, name, atts); });
    if (s->failed) s->stopped = true;
}

void sheetEnd(void *data, const XML_Char *name)
{
    auto *s = static_cast<SheetState *>(data);
    ++s->events;
    if (s->stopped) return;
    s->run([&] { endElement(s, name); });
    if (s->failed) s->stopped = true;
}

void sheetText(void *data, const XML_Char *text, int len)
{
    auto *s = static_cast<SheetState *>(data);
    ++s->events;
    // Character data counts only inside an open paragraph of a cell and outside any annotation;
    // whitespace between elements is dropped.
    if (s->stopped || !s->inCell || s->paragraphDepth == 0 || s->skipDepth) return;
    s->appendText(text, size_t(len));
}

class OdsReader : public WorkbookReader
{
public:
    ~OdsReader() override
    {
        if (m_zip) zip_discard(m_zip);
    }

    bool open(const QString &path, QString *error);
    int sheetCount() const override { return int(m_names.size()); }
    QStringList sheetNames() const override { return m_names; }
    bool readSheet(int index, const CellSink &sink, const ReadProgress &progress) override
    {
        // Merges are cleared before and after a failed read, so merges of an earlier sheet or a
        // partial read are never left behind.
        m_merges.clear();
        try {
            return readChecked(index, sink, progress);
        } catch (const std::bad_alloc &) {
            m_error = workbooktexts::outOfMemory.arg(m_fileName);
        } catch (const std::exception &) {
            m_error = damaged();
        }
        m_merges.clear();
        return false;
    }

private:
    QString damaged() const { return workbooktexts::damaged.arg(m_fileName); }
    bool checkContent(qint64 *size);
    bool isEncrypted();
    bool readChecked(int index, const CellSink &sink, const ReadProgress &progress);

    zip_t *m_zip = nullptr;
    QString m_fileName;
    qint64 m_fileSize = 0;
    QStringList m_names;
};

bool OdsReader::checkContent(qint64 *size)
{
    qint64 cap = 0;
    // content.xml has no size cap of its own here; checkPart is given the file's size and reports
    // the inflated size and the cap it applied.
    switch (
        zippart::checkPart(m_zip, contentPart, std::numeric_limits<qint64>::max(), m_fileSize, size, &cap)) {
    case zippart::PartCheck::Ok:
        return true;
    case zippart::PartCheck::TooLarge:
        // Sizes are shown rounded up to whole units of mb, the cap rounded down.
        m_error = workbooktexts::tooLarge.arg(m_fileName, QLatin1String(contentPart))
                      .arg((*size + mb - 1) / mb)
                      .arg(cap / mb);
        return false;
    case zippart::PartCheck::Missing:
        // A package without content is not a spreadsheet, unless it says it is one.
        m_error = zip_name_locate(m_zip, "mimetype", 0) < 0 ? workbooktexts::notWorkbook.arg(m_fileName)
                                                            : damaged();
        return false;
    case zippart::PartCheck::Damaged:
        break;
    }
    m_error = damaged();
    return false;
}

// A document saved with a password lists how each part is encrypted in its manifest.
bool OdsReader::isEncrypted()
{
    // Any failure to check, open or read the manifest counts as not encrypted, and the content is
    // then checked as usual.
    qint64 size = 0, cap = 0;
    if (zippart::checkPart(m_zip, "META-INF/manifest.xml", manifestLimit, m_fileSize, &size, &cap) !=
        zippart::PartCheck::Ok)
        return false;
    zippart::ZipFile f{zip_fopen(m_zip, "META-INF/manifest.xml", ZIP_FL_NOCASE)};
    if (!f.file) return false;
    std::string manifest;
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(f.file, buffer, sizeof buffer);
        // The copy stops at the size checkPart reported, however much the stream yields.
        if (n <= 0 || qint64(manifest.size()) + n > size) break;
        manifest.append(buffer, size_t(n));
    }
    return manifest.find("encryption-data") != std::string::npos;
}

bool OdsReader::open(const QString &path, QString *error)
{
    m_fileName = QFileInfo(path).fileName();
    m_fileSize = QFileInfo(path).size();
    auto fail = [&](const QString &text) {
        if (error) *error = text;
        return false;
    };
    int code = 0;
    // A file that is no zip or is inconsistent is reported as damaged; other open errors as
    // unreadable.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip)
        return fail(code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS
                        ? damaged()
                        : workbooktexts::unreadable.arg(m_fileName));
    // Checked before the content, so a password-protected document gets its own message rather
    // than a damaged one.
    if (isEncrypted()) return fail(workbooktexts::encrypted.arg(m_fileName));
    qint64 size = 0;
    if (!checkContent(&size)) return fail(m_error);

    NamesState state;
    Parser p(&state);
    state.parser = p.parser;
    XML_SetElementHandler(
        p.parser,
        [](void *data, const XML_Char *name, const XML_Char **atts) {
            auto *s = static_cast<NamesState *>(data);
            ++s->events;
            // Only top-level tables add a name; the end handler lowers the depth for every table,
            // nested ones included.
            if (!is(name, tableNs, "table") || s->tableDepth++ > 0) return;
            s->run([&] {
                if (s->names.size() >= maxSheets) {
                    s->tooMany = true;
                    s->failed = true;
                    XML_StopParser(s->parser, XML_FALSE);
                    return;
                }
                const char *n = attribute(atts, tableNs, "name");
                const QString name = n ? oneLine(QString::fromUtf8(n)) : QString();
                // Unnamed sheets go by their number, as the picker shows them.
                s->names.append(name.isEmpty() ? QString::number(s->names.size() + 1) : name);
            });
        },
        [](void *data, const XML_Char *name) {
            auto *s = static_cast<NamesState *>(data);
            ++s->events;
            if (is(name, tableNs, "table")) --s->tableDepth;
        });
    XML_SetCharacterDataHandler(
        p.parser, [](void *data, const XML_Char *, int) { ++static_cast<NamesState *>(data)->events; });
    zippart::ZipPart stream(m_zip, contentPart, size);
    const bool ok = xlsx::streamExpat(stream, p.parser, {}, &state.failed, &state.events) && !state.failed;
    // A document without any sheet is refused as damaged.
    if (!ok || state.names.isEmpty()) return fail(damaged());
    m_names = std::move(state.names);
    return true;
}

bool OdsReader::readChecked(int index, const CellSink &sink, const ReadProgress &progress)
{
    // An index out of range gives a message that names the position, since there is no sheet name
    // to show.
    if (index < 0 || index >= sheetCount()) {
        m_error = workbooktexts::sheetDamaged.arg(index + 1);
        return false;
    }
    const QString &sheet = m_names[index];
    qint64 size = 0;
    // Checked again on each read, as the part is streamed anew for every sheet.
    if (!checkContent(&size)) return false;
    SheetState state;
    state.sink = &sink;
    state.merges = &m_merges;
    state.wanted = index;
    Parser p(&state);
    state.parser = p.parser;
    XML_SetElementHandler(p.parser, sheetStart, sheetEnd);
    XML_SetCharacterDataHandler(p.parser, sheetText);
    zippart::ZipPart stream(m_zip, contentPart, size);
    const bool ok = xlsx::streamExpat(stream, p.parser, progress, &state.stopped, &state.events);
    switch (state.end) {
    case SheetState::End::Read:
        // A clean read needs the stream to end well, the Guard not to have failed and the wanted
        // table to have been seen; a stream failure or a missing table falls through to
        // sheetDamaged.
        if (!state.failed && ok && state.found) return true;
        if (state.failed) {
            m_error = workbooktexts::outOfMemory.arg(m_fileName);
            return false;
        }
        break;
    case SheetState::End::Rows:
        m_error = workbooktexts::tooManyRows.arg(sheet).arg(xlsx::maxRows);
        return false;
    case SheetState::End::Columns:
        m_error = workbooktexts::tooManyColumns.arg(sheet).arg(xlsx::maxColumns);
        return false;
    case SheetState::End::CellText:
        // The position named is the cell being read, its column capped so the letters stay within
        // the sheet.
        m_error = workbooktexts::cellTooLong.arg(
            sheet, columnLetters(std::min(state.cellColumn, xlsx::maxColumns)) + QString::number(state.row));
        return false;
    case SheetState::End::Failed:
        m_error = workbooktexts::outOfMemory.arg(m_fileName);
        return false;
    // Too many repeated cells or merges is reported as a damaged sheet.
    case SheetState::End::TooMany:
        break;
    }
    m_error = workbooktexts::sheetDamaged.arg(sheet);
    return false;
}

} // namespace

std::unique_ptr<WorkbookReader> openOds(const QString &path, QString *error)
{
    // The entry point for .ods files; opening the package is left to zippart::openWorkbookOf with
    // this reader type.
    return zippart::openWorkbookOf<OdsReader>(path, error);
}

} // namespace marqivo
