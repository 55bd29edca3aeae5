// SPDX-License-Identifier: GPL-3.0-or-later
// .xlsx: the workbook part lists the sheets in workbook order, its relationships give each
// sheet's part; shared strings and sheets are taken apart straight from the zip stream
// (xlsxparts.cpp), so memory stays at a few chunks plus the cells the sink keeps.
//
// A hostile file must not take the program's memory: every part is checked against the format's
// bounds and against caps on what it may inflate to, from the sizes the package declares, before
// anything is inflated; the inflating then stops at the declared size. Sheets stop at Excel's
// 1,048,576 rows and 16,384 columns, cells at 32,767 characters. No exception leaves the reader.
#include "import/workbook.h"

#include "data/rules.h"
#include "import/xlsxparts.h"
#include "import/zippart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <expat.h>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>
#include <zip.h>

namespace marqivo {

namespace {

using zippart::mb;
using zippart::ZipFile;
using zippart::ZipPart;

// The workbook part and the relationships are read whole.
constexpr qint64 wholePartLimit = 64 * 1024 * 1024;

// Turns a relationship target into a zip entry name. A leading '/' makes it relative to the
// package root; otherwise it is joined to the folder of `base`. For example, base
// "xl/workbook.xml" with target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and
// target "/xl/x.xml" gives "xl/x.xml". With no base folder (empty, or "."), the target is taken as
// it stands. cleanPath folds "./" and "../" segments.
QString partPath(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/'))) return QDir::cleanPath(target.mid(1));
    const QString dir = QFileInfo(base).path();
    return QDir::cleanPath(dir.isEmpty() || dir == QLatin1String(".") ? target
                                                                      : dir + QLatin1Char('/') + target);
}

// open() opens the zip once, keeping it for the reader's life, and collects the worksheet list and
// the shared-strings part name. The strings themselves are loaded at the first readSheet and kept
// for every later sheet.
class XlsxReader : public WorkbookReader
{
public:
    ~XlsxReader() override
    {
        // The archive was opened read-only, so it is closed without writing anything.
        if (m_zip) zip_discard(m_zip);
    }

    bool open(const QString &path, QString *error);
    int sheetCount() const override { return int(m_sheets.size()); }
    // The names come in workbook order, holding only the entries open() kept as worksheets.
    QStringList sheetNames() const override
    {
        QStringList names;
        for (const Sheet &s : m_sheets)
            names.append(s.name);
        return names;
    }
    bool readSheet(int index, const CellSink &sink, const ReadProgress &progress) override;

private:
    struct Sheet
    {
        QString name;
        QString part;
    };
    struct Part
    {
        QByteArray name;
        // This also bounds the inflating in readWhole: a part that yields more bytes than this is
        // treated as damaged.
        qint64 size = 0; // as the package declares it
    };

    // The part's declared size, checked against `limit` and the inflate cap. False with the
    // message in m_error (a missing part only when `missing` is given: then *missing is set).
    bool checkPart(const QString &part, qint64 limit, Part *out, bool *missing = nullptr);
    // Reads a whole part of at most wholePartLimit bytes. It fails with m_error set, and sets
    // *missing as checkPart does.
    bool readWhole(const QString &part, std::string *out, bool *missing = nullptr);
    bool readSheetChecked(int index, const CellSink &sink, const ReadProgress &progress);
    bool loadStrings();
    QString damaged() const { return workbooktexts::damaged.arg(m_fileName); }

    zip_t *m_zip = nullptr;
    QString m_fileName;
    qint64 m_fileSize = 0;
    std::vector<Sheet> m_sheets;
    QString m_stringsPart;
    bool m_stringsLoaded = false;
    std::vector<QString> m_strings;
};

// Turns zippart's verdict into the message in m_error. For TooLarge, the declared size is shown in
// whole mb units rounded up (2.1 units shows as 3), while the cap is shown rounded down.
bool XlsxReader::checkPart(const QString &part, qint64 limit, Part *out, bool *missing)
{
    out->name = part.toUtf8();
    qint64 cap = 0;
    switch (zippart::checkPart(m_zip, out->name, limit, m_fileSize, &out->size, &cap)) {
    case zippart::PartCheck::Ok:
        return true;
    case zippart::PartCheck::Missing:
        if (missing) *missing = true;
        m_error = damaged();
        return false;
    case zippart::PartCheck::Damaged:
        m_error = damaged();
        return false;
    case zippart::PartCheck::TooLarge:
        m_error = workbooktexts::tooLarge.arg(m_fileName, part).arg((out->size + mb - 1) / mb).arg(cap / mb);
        return false;
    }
    // Reached only for a value outside the four handled above.
    return false;
}

bool XlsxReader::readWhole(const QString &part, std::string *out, bool *missing)
{
    Part p;
    if (!checkPart(part, wholePartLimit, &p, missing)) return false;
    // ZIP_FL_NOCASE matches entry names regardless of case.
    ZipFile f{zip_fopen(m_zip, p.name.constData(), ZIP_FL_NOCASE)};
    if (!f.file) {
        m_error = damaged();
        return false;
    }
    out->clear();
    // The reservation is bounded because checkPart has held p.size to wholePartLimit.
    out->reserve(size_t(p.size));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(f.file, buffer, sizeof buffer);
        // The check runs before appending, so the string never grows past the declared size. A
        // negative n is a read or inflate error.
        if (n < 0 || qint64(out->size()) + n > p.size) {
            m_error = damaged();
            return false;
        }
        if (n == 0) break;
        out->append(buffer, size_t(n));
    }
    return true;
}

// ---- workbook part and relationships ----------------------------------------------------------

struct Relationship
{
    std::string id, type, target;
};

// Collects the Id, Type and Target of every Relationship element, with an absent attribute left
// empty. Any XML error or failed callback returns an empty list, which callers treat as having no
// relationships.
std::vector<Relationship> parseRelationships(const std::string &xml)
{
    struct State : xlsx::Guard
    {
        std::vector<Relationship> out;
    } state;
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p) return {};
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetStartElementHandler(p, [](void *data, const XML_Char *name, const XML_Char **atts) {
        auto *s = static_cast<State *>(data);
        s->run([&] {
            // Comparing local names lets the element carry any namespace prefix.
            if (std::strcmp(xlsx::localName(name), "Relationship") != 0) return;
            Relationship r;
            if (const char *v = xlsx::attribute(atts, "Id")) r.id = v;
            if (const char *v = xlsx::attribute(atts, "Type")) r.type = v;
            if (const char *v = xlsx::attribute(atts, "Target")) r.target = v;
            s->out.push_back(std::move(r));
        });
    });
    // The whole part is in memory, so one final call parses it. int(xml.size()) cannot overflow,
    // because readWhole caps parts at 64 MiB.
    if (XML_Parse(p, xml.data(), int(xml.size()), XML_TRUE) != XML_STATUS_OK || state.failed)
        state.out.clear();
    XML_ParserFree(p);
    return std::move(state.out);
}

struct WorkbookPart
{
    struct Entry
    {
        QString name;
        std::string relationship;
    };
    std::vector<Entry> sheets;
};

// Appends one entry per sheet element in document order, which is the workbook's sheet order.
// Returns false on an XML error or a failed callback; `out` may be partly filled by then.
bool parseWorkbookPart(const std::string &xml, WorkbookPart *out)
{
    struct State : xlsx::Guard
    {
        WorkbookPart *out = nullptr;
    } state;
    state.out = out;
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p) return false;
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetStartElementHandler(p, [](void *data, const XML_Char *name, const XML_Char **atts) {
        auto *s = static_cast<State *>(data);
        s->run([&] {
            if (std::strcmp(xlsx::localName(name), "sheet") != 0) return;
            WorkbookPart::Entry e;
            if (const char *v = xlsx::attribute(atts, "name")) e.name = oneLine(QString::fromUtf8(v));
            // Requiring a ':' keeps a plain "id" attribute from being taken. If several prefixed
            // ids appear, the last one wins.
            for (const char **a = atts; *a; a += 2) {
                // The relationship id is the namespaced attribute "r:id" (any prefix).
                if (std::strchr(a[0], ':') && std::strcmp(xlsx::localName(a[0]), "id") == 0)
                    e.relationship = a[1];
            }
            s->out->sheets.push_back(std::move(e));
        });
    });
    const bool ok = XML_Parse(p, xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_OK && !state.failed;
    XML_ParserFree(p);
    return ok;
}

// Relationship types are full URIs, so only their last segment is compared.
bool endsWith(const std::string &s, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool XlsxReader::open(const QString &path, QString *error)
{
    m_fileName = QFileInfo(path).fileName();
    // This on-disk size is passed to every zippart::checkPart call.
    m_fileSize = QFileInfo(path).size();
    auto fail = [&](const QString &text) {
        if (error) *error = text;
        return false;
    };
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    // NOZIP and INCONS mean the bytes are not a usable zip, so the message is "damaged". Any other
    // code is a failure to open the file at all.
    if (!m_zip)
        return fail(code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS
                        ? damaged()
                        : workbooktexts::unreadable.arg(m_fileName));

    QString workbookPart = QStringLiteral("xl/workbook.xml");
    std::string xml;
    bool missing = false;
    // A missing root relationships part is not fatal; the default path stays. If several
    // officeDocument relationships appear, the last one wins.
    if (readWhole(QStringLiteral("_rels/.rels"), &xml, &missing)) {
        for (const Relationship &r : parseRelationships(xml)) {
            if (endsWith(r.type, "/officeDocument"))
                workbookPart = partPath(QString(), QString::fromStdString(r.target));
        }
    } else if (!missing) {
        return fail(m_error);
    }
    // readWhole only ever sets *missing, so the flag is reset before each call.
    missing = false;
    if (!readWhole(workbookPart, &xml, &missing)) {
        if (!missing) return fail(m_error);
        // Without [Content_Types].xml the zip is no Office package at all, so it is "not a
        // workbook" rather than a damaged one.
        return fail(zip_name_locate(m_zip, "[Content_Types].xml", ZIP_FL_NOCASE) < 0
                        ? workbooktexts::notWorkbook.arg(m_fileName)
                        : damaged());
    }
    WorkbookPart wb;
    if (!parseWorkbookPart(xml, &wb)) return fail(damaged());

    // For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    const QString relsPart = QFileInfo(workbookPart).path() + QStringLiteral("/_rels/") +
                             QFileInfo(workbookPart).fileName() + QStringLiteral(".rels");
    std::vector<Relationship> rels;
    missing = false;
    if (readWhole(relsPart, &xml, &missing))
        rels = parseRelationships(xml);
    else if (!missing)
        return fail(m_error);
    // Releases the buffer of the last part read, which can be up to wholePartLimit, before the
    // rest of open() runs.
    xml = std::string();
    for (const Relationship &r : rels) {
        if (endsWith(r.type, "/sharedStrings"))
            m_stringsPart = partPath(workbookPart, QString::fromStdString(r.target));
    }
    // When no relationship names the shared strings, the conventional entry is used if the zip has
    // it.
    if (m_stringsPart.isEmpty() && zip_name_locate(m_zip, "xl/sharedStrings.xml", ZIP_FL_NOCASE) >= 0)
        m_stringsPart = QStringLiteral("xl/sharedStrings.xml");

    // The pointers point into `rels`, which stays unchanged from here on. emplace keeps the first
    // relationship of a repeated Id.
    std::unordered_map<std::string, const Relationship *> byId;
    for (const Relationship &r : rels)
        byId.emplace(r.id, &r);
    // A sheet whose relationship id is unknown is dropped, just like a chart sheet.
    for (const WorkbookPart::Entry &e : wb.sheets) {
        const auto it = byId.find(e.relationship);
        // Chart sheets and dialog sheets hold no cells; they are not offered.
        if (it == byId.end() || !endsWith(it->second->type, "/worksheet")) continue;
        m_sheets.push_back({e.name, partPath(workbookPart, QString::fromStdString(it->second->target))});
    }
    // A workbook with no worksheet, or with more than 65535, is rejected as damaged.
    if (m_sheets.empty() || m_sheets.size() > 65535) return fail(damaged());
    // Every part the reading will inflate is checked now, before the user chooses a sheet.
    Part part;
    // The strings get their memory limit, while sheets get no size limit, so only the inflate cap
    // applies to them. Failing here means a bad part is reported at opening rather than after the
    // user picks a sheet.
    if (!m_stringsPart.isEmpty() && !checkPart(m_stringsPart, xlsx::stringsLimit, &part))
        return fail(m_error);
    for (const Sheet &sheet : m_sheets) {
        if (!checkPart(sheet.part, std::numeric_limits<qint64>::max(), &part)) return fail(m_error);
    }
    return true;
}

// ---- shared strings and sheets ----------------------------------------------------------------

bool XlsxReader::loadStrings()
{
    // The flag is set before the reading, so the strings part is read at most once per reader.
    if (m_stringsLoaded) return true;
    m_stringsLoaded = true;
    if (m_stringsPart.isEmpty()) return true;
    Part part;
    // Checked again to get the entry's name and declared size for the stream.
    if (!checkPart(m_stringsPart, xlsx::stringsLimit, &part)) return false;
    ZipPart stream(m_zip, part.name, part.size);
    const xlsx::StringsReading r = xlsx::readStringsPart(stream, &m_strings);
    if (r.end == xlsx::StringsReading::End::Read) return true;
    // Swapping with an empty vector frees the capacity a partial reading allocated, not just the
    // elements.
    std::vector<QString>().swap(m_strings);
    // TooLarge reports the strings' estimated memory against stringsLimit, both in mb units. Any
    // other end is reported as damage.
    m_error = r.end == xlsx::StringsReading::End::TooLarge
                  ? workbooktexts::tooLarge.arg(m_fileName, m_stringsPart)
                        .arg(r.memory / mb)
                        .arg(xlsx::stringsLimit / mb)
                  : damaged();
    return false;
}

// The merges are cleared first, so a failed reading leaves no rectangles from an earlier sheet.
// bad_alloc becomes the out-of-memory message; any other std::exception becomes damage.
bool XlsxReader::readSheet(int index, const CellSink &sink, const ReadProgress &progress)
{
    m_merges.clear();
    try {
        return readSheetChecked(index, sink, progress);
    } catch (const std::bad_alloc &) {
        m_error = workbooktexts::outOfMemory.arg(m_fileName);
    } catch (const std::exception &) {
        m_error = damaged();
    }
    return false;
}

bool XlsxReader::readSheetChecked(int index, const CellSink &sink, const ReadProgress &progress)
{
    // The message shows the index as a 1-based sheet number.
    if (index < 0 || index >= sheetCount()) {
        m_error = workbooktexts::sheetDamaged.arg(index + 1);
        return false;
    }
    // Cells refer to shared strings by index, so the strings must be loaded before any sheet is
    // read.
    if (!loadStrings()) return false;
    const Sheet &sheet = m_sheets[size_t(index)];
    Part part;
    if (!checkPart(sheet.part, std::numeric_limits<qint64>::max(), &part)) return false;
    ZipPart stream(m_zip, part.name, part.size);
    const xlsx::SheetReading r =
        xlsx::readSheetPart(stream, m_strings, sink, progress, xlsx::Parser::Scanner, &m_merges);
    switch (r.end) {
    case xlsx::SheetReading::End::Read:
        return true;
    case xlsx::SheetReading::End::OutOfMemory:
        m_error = workbooktexts::outOfMemory.arg(m_fileName);
        return false;
    case xlsx::SheetReading::End::TooManyRows:
        m_error = workbooktexts::tooManyRows.arg(sheet.name).arg(xlsx::maxRows);
        return false;
    case xlsx::SheetReading::End::TooManyColumns:
        m_error = workbooktexts::tooManyColumns.arg(sheet.name).arg(xlsx::maxColumns);
        return false;
    case xlsx::SheetReading::End::CellTooLong:
        m_error =
            workbooktexts::cellTooLong.arg(sheet.name, columnLetters(r.column) + QString::number(r.row));
        return false;
    case xlsx::SheetReading::End::Damaged:
    // GaveUp comes only from Parser::ScannerOnly; like Damaged, it gets the generic sheet message.
    case xlsx::SheetReading::End::GaveUp:
        break;
    }
    m_error = workbooktexts::sheetDamaged.arg(sheet.name);
    return false;
}

} // namespace

// zippart::openWorkbookOf creates an XlsxReader for `path` and reports its failure through
// `error`.
std::unique_ptr<WorkbookReader> openXlsx(const QString &path, QString *error)
{
    return zippart::openWorkbookOf<XlsxReader>(path, error);
}

} // namespace marqivo
