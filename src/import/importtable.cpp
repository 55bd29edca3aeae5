// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/importtable.h"

#include "data/fullmarks.h"
#include "data/rules.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace marqivo {

namespace {

const QStringList expectedHeader = {QStringLiteral("成绩名称"), QStringLiteral("班级"),
                                    QStringLiteral("学号"), QStringLiteral("考号"), QStringLiteral("姓名")};
// Columns the import lays down itself; a subject may not take their names.
const QStringList generatedColumns = {QStringLiteral("班名"), QStringLiteral("总分"), QStringLiteral("总名"),
                                      QStringLiteral("主总"), QStringLiteral("主名")};
constexpr int maxColumns = 16384;
constexpr qsizetype maxRows = 1048576;

Notice headerError(const QString &text)
{
    return Notice::info(text, importtexts::headerTitle);
}

// Header row of a sheet: column -> text (index 0 unused).
using HeaderRow = QStringList;

int lastFilled(const HeaderRow &h)
{
    for (int j = int(h.size()) - 1; j >= 1; --j) {
        if (!h[j].isEmpty()) return j;
    }
    return 0;
}

bool hasLineBreak(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
            c == QChar(0x85) || c == QChar(0x0B) || c == QChar(0x0C))
            return true;
    }
    return false;
}

// The template's rules for the first sheet's header; empty text when it is fine.
Notice checkHeader(const HeaderRow &h, QStringList *subjects)
{
    // A header with a line break would break every message and status line that names it, and
    // no column may carry one: refused before any text is built from it.
    for (int j = 1; j < h.size(); ++j) {
        if (hasLineBreak(h[j])) return headerError(importtexts::headerLineBreak.arg(j).arg(columnLetters(j)));
    }
    // The first five are compared as the template gives them; an empty cell is not checked.
    for (int j = 1; j <= 5; ++j) {
        if (j < h.size() && !h[j].isEmpty() && h[j] != expectedHeader[j - 1])
            return headerError(importtexts::headerWrong.arg(j).arg(expectedHeader[j - 1], h[j]));
    }
    const int last = lastFilled(h);
    if (last == 0) return headerError(importtexts::noHeader);
    if (last <= 5) return headerError(importtexts::noSubjects);
    for (int j = 6; j <= last; ++j) {
        if (h[j].isEmpty()) return headerError(importtexts::headerGap.arg(j).arg(columnLetters(j)));
    }
    if (last - 5 > fullMarkPositions) return headerError(importtexts::tooManySubjects.arg(last - 5));
    // Subjects become columns, and so do their rank columns (first character + 名): names that
    // are not column names, repeat, or would give two columns one name are refused here.
    QHash<QString, QString> taken; // lower-case column name -> the subject that takes it
    for (const QString &g : generatedColumns)
        taken.insert(g, QString());
    for (const QString &e : expectedHeader)
        taken.insert(e, QString());
    for (int j = 6; j <= last; ++j) {
        const QString &name = h[j];
        const QString letters = columnLetters(j);
        QString why;
        if (generatedColumns.contains(name))
            return headerError(importtexts::reservedSubject.arg(j).arg(letters, name, name));
        if (!isValidColumnName(name, &why))
            return headerError(importtexts::badSubject.arg(j).arg(letters, name, why));
        const QString rank = layout::rankColumnName(name);
        const auto nameIt = taken.constFind(name.toLower());
        if (nameIt != taken.constEnd()) {
            if (nameIt->isEmpty())
                return headerError(importtexts::reservedSubject.arg(j).arg(letters, name, name));
            return headerError(importtexts::subjectRepeats.arg(j).arg(letters, name));
        }
        const auto rankIt = taken.constFind(rank.toLower());
        if (rankIt != taken.constEnd()) {
            if (rankIt->isEmpty())
                return headerError(importtexts::reservedSubject.arg(j).arg(letters, name, rank));
            return headerError(importtexts::rankCollision.arg(j).arg(letters, name, *rankIt, rank));
        }
        taken.insert(name.toLower(), name);
        taken.insert(rank.toLower(), name);
        subjects->append(name);
    }
    return {};
}

} // namespace

QStringList sheetChoices(int sheetCount)
{
    QStringList out;
    for (int i = 1; i <= sheetCount; ++i)
        out.append(QString::number(i));
    out.append(importtexts::allSheets);
    return out;
}

namespace {

// The sheets a choice reads (0-based); empty when it names none.
QList<int> chosenSheets(int sheetCount, const QString &choice)
{
    QList<int> sheets;
    if (choice == importtexts::allSheets) {
        for (int i = 0; i < sheetCount; ++i)
            sheets.append(i);
        return sheets;
    }
    bool ok = false;
    const int k = choice.toInt(&ok);
    if (ok && k >= 1 && k <= sheetCount) sheets.append(k - 1);
    return sheets;
}

// The numbers of a row after its scores: 总分 and 主总.
constexpr int totalSlots = 2;

// Reads the chosen sheets one after another into one table: the first sheet's header sets the
// subjects, every later sheet must repeat it, and each row's cells are gathered until the next
// row starts.
class TableReader
{
public:
    TableReader(WorkbookReader &reader, ReadOutcome &out) : m_reader(reader), m_out(out), m_table(out.table)
    {
    }

    // Reads chosen sheet `index` (the workbook's sheet `sheet`); false when the import stops
    // there (m_out.stop set) or was cancelled.
    bool readSheet(int index, int sheet, const ReadProgress &progress, const std::function<bool()> &cancelled)
    {
        m_index = index;
        m_sheet = sheet;
        m_header = HeaderRow(1);
        m_headerDone = false;
        m_currentRow = -1;
        m_hasContent = false;
        const CellSink sink = [this](int row, int column, const WorkbookCell &cell) {
            return take(row, column, cell);
        };
        m_sheetFirstRow = m_table.rowCount;
        m_reserved = false;
        const ReadProgress sheetProgress = [&](qint64 done, qint64 total) {
            reserveFor(done, total);
            if (progress) progress(done, total);
            if (cancelled && cancelled()) m_out.cancelled = true;
        };
        if (!m_reader.readSheet(sheet, sink, sheetProgress))
            return stopWith(Notice::info(m_reader.error(), importtexts::importTitle));
        if (m_out.cancelled || (cancelled && cancelled())) {
            m_out.cancelled = true;
            return false;
        }
        if (!m_stop.text.isEmpty()) return stopWith(m_stop);
        if (!m_headerDone) {
            // A sheet with a header row only, or nothing at all: an empty later sheet (Excel
            // makes three) adds nothing.
            if (lastFilled(m_header) == 0) {
                if (index == 0)
                    return stopWith(Notice::info(importtexts::emptySheet, importtexts::importTitle));
                ++m_out.sheetsRead;
                return true;
            }
            if (!finishHeader()) return stopWith(m_stop);
        }
        flushRow();
        ++m_out.sheetsRead;
        return true;
    }

    int subjectCount() const { return m_subjectCount; }

private:
    bool stopWith(const Notice &why)
    {
        m_out.stop = why;
        return false;
    }

    // One cell of the sheet; false stops the reading.
    bool take(int row, int column, const WorkbookCell &cell)
    {
        if (m_out.cancelled) return false;
        if (row == 1) {
            if (column <= maxColumns) {
                if (m_header.size() <= column) m_header.resize(column + 1);
                m_header[column] = workbookCellText(cell);
            }
            return true;
        }
        if (!m_headerDone && !finishHeader()) return false;
        if (row != m_currentRow) {
            flushRow();
            m_currentRow = row;
        }
        if (column <= 5) {
            if (cell.kind == WorkbookCell::Kind::Text)
                m_ids[column - 1] = cell.text; // no second copy through workbookCellText()
            else
                m_ids[column - 1] = workbookCellText(cell);
            m_hasContent = true;
        } else if (column <= m_columnLimit) {
            const double v = workbookCellNumber(cell);
            m_scores[size_t(column - 6)] = v;
            m_hasContent = true;
            if (m_index == 0 && row == 2 && column == 6 && std::fabs(v) <= 1e-7)
                m_out.notices.append(Notice::timed(importtexts::notScore, importtexts::importTitle, 2000));
        }
        return true;
    }

    // Once the first rows are read, room for as many more as the rest of the sheet holds at that
    // density (a little over): growing the blocks step by step copied every row read so far each
    // time and touched twice the memory. The sheet's own size bounds the guess, so does the
    // format's row limit; room not used is never touched.
    void reserveFor(qint64 done, qint64 total)
    {
        const qsizetype read = m_table.rowCount - m_sheetFirstRow;
        if (m_reserved || read < 64 || done <= 0 || total <= done) return;
        m_reserved = true;
        const double perUnit = double(read) / double(done);
        const qsizetype expected =
            std::min<qsizetype>(qsizetype(perUnit * double(total - done) * 1.05) + 1024, maxRows);
        const qsizetype rows = std::min<qsizetype>(m_table.rowCount + expected, maxRows);
        if (rows <= m_table.rowCount) return;
        const qsizetype textsPerRow = 5;
        const double charsPerRow = double(m_table.identifiers.characters()) / double(m_table.rowCount);
        m_table.scores.reserve(size_t(rows * m_table.rowStride()));
        m_table.identifiers.reserve(rows * textsPerRow, qsizetype(charsPerRow * double(rows) * 1.05) + 1024);
    }

    // The header row is complete once a later row starts (or the sheet ends).
    bool finishHeader()
    {
        m_headerDone = true;
        if (m_index == 0) {
            m_stop = checkHeader(m_header, &m_table.subjects);
            if (!m_stop.text.isEmpty()) return false;
            m_firstHeader = m_header;
            m_subjectCount = int(m_table.subjects.size());
            m_columnLimit = 5 + m_subjectCount;
            m_table.stride = m_subjectCount + totalSlots;
        } else {
            HeaderRow a = m_firstHeader, b = m_header;
            a.resize(lastFilled(a) + 1);
            b.resize(lastFilled(b) + 1);
            if (a != b) {
                m_stop = headerError(importtexts::sheetHeaderDiffers.arg(m_sheet + 1)
                                         .arg(m_reader.sheetNames().value(m_sheet)));
                return false;
            }
        }
        m_scores.assign(size_t(m_subjectCount), 0.0);
        return true;
    }

    void flushRow()
    {
        if (m_hasContent) {
            for (QString &id : m_ids) {
                m_table.identifiers.push_back(id);
                id.clear();
            }
            m_table.scores.insert(m_table.scores.end(), m_scores.begin(), m_scores.end());
            // Room for 总分 and 主总.
            m_table.scores.insert(m_table.scores.end(), totalSlots, 0.0);
            ++m_table.rowCount;
        }
        std::fill(m_scores.begin(), m_scores.end(), 0.0);
        m_hasContent = false;
    }

    WorkbookReader &m_reader;
    ReadOutcome &m_out;
    ImportTable &m_table;
    HeaderRow m_firstHeader;
    int m_subjectCount = 0;
    int m_columnLimit = 5;
    Notice m_stop;
    // The sheet being read.
    int m_index = 0;
    int m_sheet = 0;
    HeaderRow m_header;
    bool m_headerDone = false;
    int m_currentRow = -1;
    QString m_ids[5];
    std::vector<double> m_scores;
    bool m_hasContent = false;
    qsizetype m_sheetFirstRow = 0; // the table's rows before this sheet
    bool m_reserved = false;
};

// Rows at the end without an exam name are left out, as the template's trimming does.
void trimTrailingRows(ImportTable &table)
{
    qsizetype rows = table.rowCount;
    while (rows > 0 && table.identifiers.view((rows - 1) * 5).isEmpty())
        --rows;
    if (rows == table.rowCount) return;
    table.rowCount = rows;
    table.identifiers.resize(rows * 5);
    table.scores.resize(size_t(rows * table.rowStride()));
}

ReadOutcome readTable(WorkbookReader &reader, const QString &sheetChoice, const ReadProgress &progress,
                      const std::function<bool()> &cancelled)
{
    ReadOutcome out;
    const QList<int> sheets = chosenSheets(reader.sheetCount(), sheetChoice);
    if (sheets.isEmpty()) {
        out.stop = Notice::timed(importtexts::noSheet, importtexts::importTitle);
        return out;
    }
    TableReader tableReader(reader, out);
    for (int i = 0; i < sheets.size(); ++i) {
        const ReadProgress overall = [&](qint64 done, qint64 total) {
            if (progress && total > 0)
                progress(qint64(i) * 1000 + done * 1000 / total, qint64(sheets.size()) * 1000);
        };
        if (!tableReader.readSheet(i, sheets[i], overall, cancelled)) return out;
    }
    trimTrailingRows(out.table);
    if (out.table.rowCount == 0) {
        out.stop = Notice::info(importtexts::emptySheet, importtexts::importTitle);
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace

ReadOutcome readImportTable(WorkbookReader &reader, const QString &sheetChoice, const ReadProgress &progress,
                            const std::function<bool()> &cancelled)
{
    // The table of a large workbook is the import's biggest allocation: running out of memory
    // is a refusal like any other.
    try {
        return readTable(reader, sheetChoice, progress, cancelled);
    } catch (const std::bad_alloc &) {
        ReadOutcome out;
        out.stop = Notice::info(workbooktexts::outOfMemory.arg(QString()), importtexts::importTitle);
        return out;
    }
}

void keepSubjects(ImportTable &table, const QList<int> &columns)
{
    const qsizetype S = table.subjects.size();
    if (columns.size() == S) return;
    QStringList subjects;
    for (int c : columns)
        subjects.append(table.subjects[c]);
    // In place: the kept columns move left within each row, and rows move up; the room for the
    // totals stays behind each row.
    const qsizetype from = table.rowStride();
    const qsizetype to = columns.size() + (from - S);
    for (qsizetype r = 0; r < table.rowCount; ++r) {
        for (qsizetype j = 0; j < columns.size(); ++j)
            table.scores[size_t(r * to + j)] = table.scores[size_t(r * from + columns[j])];
        for (qsizetype j = columns.size(); j < to; ++j)
            table.scores[size_t(r * to + j)] = 0;
    }
    table.scores.resize(size_t(table.rowCount * to));
    table.subjects = subjects;
    table.stride = to;
}

RankedImport computeTotalsAndRanks(ImportTable &&table, const QList<int> &mainSubjects)
{
    RankedImport out;
    const int S = int(table.subjects.size());
    const bool withMain = !mainSubjects.isEmpty();
    const int K = S + (withMain ? 2 : 1);
    const qsizetype R = table.rowCount;
    out.rankedNames = table.subjects;
    out.rankedNames.append(QStringLiteral("总分"));
    if (withMain) out.rankedNames.append(QStringLiteral("主总"));
    out.subjectCount = S;
    out.rowCount = R;
    // The totals go into the table's own numbers, each row widened (or narrowed) to K in place:
    // a second copy of every score was the largest allocation of a large import.
    const qsizetype from = table.rowStride();
    std::vector<double> &numbers = table.scores;
    if (K > from) {
        numbers.resize(size_t(R * K));
        for (qsizetype r = R - 1; r >= 0; --r)
            std::copy_backward(numbers.begin() + r * from, numbers.begin() + r * from + S,
                               numbers.begin() + r * K + S);
    } else if (K < from) {
        for (qsizetype r = 1; r < R; ++r)
            std::copy(numbers.begin() + r * from, numbers.begin() + r * from + S, numbers.begin() + r * K);
        numbers.resize(size_t(R * K));
    }
    out.values = std::move(numbers);
    for (qsizetype r = 0; r < R; ++r) {
        double *v = &out.values[size_t(r * K)];
        double total = 0;
        for (int k = 0; k < S; ++k)
            total += v[k];
        v[S] = total;
        if (withMain) {
            double main = 0;
            for (int p : mainSubjects) {
                if (p >= 1 && p <= S) main += v[p - 1];
            }
            v[S + 1] = main;
        }
    }
    // One sort per ranked column; the columns are independent, so two threads share them.
    out.ranks.resize(size_t(R * K));
    auto rankColumns = [&out, R, K](int first, int step) {
        std::vector<double> column(static_cast<size_t>(R));
        for (int k = first; k < K; k += step) {
            for (qsizetype r = 0; r < R; ++r)
                column[size_t(r)] = out.values[size_t(r * K + k)];
            const std::vector<int> ranks = competitionRanks(column);
            for (qsizetype r = 0; r < R; ++r)
                out.ranks[size_t(r * K + k)] = ranks[size_t(r)];
        }
    };
    if (R >= 10000 && K > 1) {
        // An exception may not leave a thread: the other half's (out of memory) is rethrown
        // here once both halves are done, and refused like any other.
        std::exception_ptr otherFailed;
        std::thread other([&] {
            try {
                rankColumns(1, 2);
            } catch (...) {
                otherFailed = std::current_exception();
            }
        });
        try {
            rankColumns(0, 2);
        } catch (...) {
            other.join();
            throw;
        }
        other.join();
        if (otherFailed) std::rethrow_exception(otherFailed);
    } else {
        rankColumns(0, 1);
    }
    out.identifiers = std::move(table.identifiers);
    table.rowCount = 0;
    table.scores.clear();
    table.stride = 0;
    return out;
}

CellTable rankedGrid(const RankedImport &rows)
{
    QStringList header = expectedHeader;
    header.append(QStringLiteral("班名"));
    for (const QString &name : rows.rankedNames)
        header << name << layout::rankColumnName(name);
    CellTable grid(header);
    const int K = rows.rankedCount();
    for (qsizetype r = 0; r < rows.rowCount; ++r) {
        QList<Cell> cells;
        cells.reserve(6 + 2 * K);
        for (int c = 0; c < 5; ++c)
            cells.append(rows.identifier(r, c));
        cells.append(QString());
        for (int k = 0; k < K; ++k) {
            cells.append(rows.value(r, k));
            cells.append(rows.rank(r, k));
        }
        grid.rows.append(std::move(cells));
    }
    return grid;
}

QStringList importClassList(const RankedImport &rows)
{
    QStringList out;
    QSet<QString> seen;
    for (qsizetype r = 0; r < rows.rowCount; ++r) {
        const QString c = rows.identifier(r, 1);
        if (!seen.contains(c)) {
            seen.insert(c);
            out.append(c);
        }
    }
    return out;
}

Notices consistencyWarnings(const QStringList &subjectList, const QStringList &classList,
                            const RankedImport &rows)
{
    Notices out;
    if (!subjectList.isEmpty() && subjectList != rows.rankedNames)
        out.append(Notice::info(storetexts::subjectsDiffer, importtexts::warningTitle));
    if (!classList.isEmpty() && classList != importClassList(rows))
        out.append(Notice::info(importtexts::classesDiffer, importtexts::warningTitle));
    return out;
}

bool isDroppableWorkbook(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QString ext = name.mid(dot);
    return ext == QLatin1String(".xls") || ext == QLatin1String(".xlsx") || ext == QLatin1String(".csv");
}

} // namespace marqivo
