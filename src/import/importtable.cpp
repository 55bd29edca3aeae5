// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/importtable.h"

#include "data/absence.h"

#include "data/fullmarks.h"
#include "data/rowtotals.h"
#include "data/rules.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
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
// The header is looked for among the sheet's first rows.
constexpr int headerSearchRows = 30;
// Rows the refusal quotes when no header is found, and cells of each.
constexpr int quotedRows = 5;
constexpr int quotedCells = 8;
// Rows of one kind the report names one by one; the rest are counted.
constexpr int namedRowsLimit = 1000;
constexpr int namedTextsLimit = 8;

// A score cell as the table keeps it: its number; an absence for a marker (缺考, …); a blank
// for an empty cell or a text that is no number. A text that starts with a number ("85分") is
// that number, as it always was.
double scoreOfText(const QString &text)
{
    if (const int code = absence::codeOf(text)) return absence::absentNumber(code);
    return leadingNumber(text).value_or(absence::blankNumber());
}

double scoreOfCell(const WorkbookCell &cell)
{
    switch (cell.kind) {
    case WorkbookCell::Kind::Number:
        return cell.number;
    case WorkbookCell::Kind::Uncomputed:
        return absence::blankNumber();
    case WorkbookCell::Kind::Text:
        break;
    }
    return scoreOfText(cell.text);
}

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

// The header words the import knows, blanks removed, and what each names.
const QHash<QString, HeaderRole> &knownHeaders()
{
    static const QHash<QString, HeaderRole> table = [] {
        QHash<QString, HeaderRole> t;
        auto add = [&t](HeaderRole role, std::initializer_list<const char16_t *> words) {
            for (const char16_t *w : words)
                t.insert(QString::fromUtf16(w), role);
        };
        add(HeaderRole::Exam, {u"成绩名称", u"考试名称", u"考试", u"考试名"});
        add(HeaderRole::Class, {u"班级", u"班别", u"班级名称", u"行政班", u"班"});
        add(HeaderRole::Number, {u"学号"});
        add(HeaderRole::Candidate, {u"考号", u"考生号", u"准考证号", u"准考号", u"考试号"});
        add(HeaderRole::Name, {u"姓名", u"学生姓名", u"名字"});
        add(HeaderRole::LeftOut,
            {u"性别",     u"序号", u"编号", u"备注",     u"等级",     u"班次",     u"校次",
             u"级次",     u"名次", u"排名", u"班级排名", u"年级排名", u"年级名次", u"班级名次",
             u"学校排名", u"班名", u"总名", u"主名",     u"平均分",   u"座号"});
        add(HeaderRole::Total, {u"总分", u"总成绩"});
        add(HeaderRole::MainTotal, {u"主总"});
        return t;
    }();
    return table;
}

// Words that say a row holds no student: averages, counts, rates and signatures under a table.
const QStringList &noStudentWords()
{
    static const QStringList words = {
        QStringLiteral("平均"),     QStringLiteral("均分"),     QStringLiteral("合计"),
        QStringLiteral("总计"),     QStringLiteral("小计"),     QStringLiteral("最高分"),
        QStringLiteral("最低分"),   QStringLiteral("及格率"),   QStringLiteral("及格人数"),
        QStringLiteral("优秀率"),   QStringLiteral("优秀人数"), QStringLiteral("优良率"),
        QStringLiteral("低分率"),   QStringLiteral("参考人数"), QStringLiteral("实考人数"),
        QStringLiteral("应考人数"), QStringLiteral("制表"),     QStringLiteral("审核"),
        QStringLiteral("统计"),     QStringLiteral("标准差"),
    };
    return words;
}

bool startsANoStudentWord(QChar c)
{
    static const QString firsts = QStringLiteral("平均合总小最及优低参实应制审统标");
    return firsts.contains(c);
}

// Which base column a role is (0 成绩名称 … 4 姓名); -1 for the others.
int baseIndex(HeaderRole role)
{
    switch (role) {
    case HeaderRole::Exam:
        return 0;
    case HeaderRole::Class:
        return 1;
    case HeaderRole::Number:
        return 2;
    case HeaderRole::Candidate:
        return 3;
    case HeaderRole::Name:
        return 4;
    default:
        return -1;
    }
}

// A sheet column's part in the table: a subject (0 … S-1) or one of these.
constexpr int baseCode(int b)
{
    return -1 - b; // -1 … -5
}
constexpr int leftOutCode = -10;
constexpr int totalCode = -11;
constexpr int mainTotalCode = -12;
constexpr int noCode = -20;

// The header of one sheet, taken by name.
struct ColumnMap
{
    std::vector<int> codes; // per column (index 0 unused)
    int baseColumn[5] = {0, 0, 0, 0, 0};
    QStringList subjects; // in column order
    QList<int> subjectColumns;
    int totalColumn = 0;
    int mainTotalColumn = 0;
    QList<ImportReport::Column> described;

    int code(int column) const { return column < int(codes.size()) ? codes[size_t(column)] : noCode; }
    // What must agree between the sheets of one import.
    QString signature() const
    {
        QStringList parts;
        for (int b = 0; b < 5; ++b)
            parts.append(baseColumn[b] > 0 ? QStringLiteral("1") : QStringLiteral("0"));
        QStringList sorted = subjects;
        sorted.sort();
        parts += sorted;
        parts.append(totalColumn > 0 ? QStringLiteral("T") : QString());
        parts.append(mainTotalColumn > 0 ? QStringLiteral("M") : QString());
        return parts.join(QChar(0x1f));
    }
};

// True when the row can be the header: 姓名 or 考号 with at least two other known columns.
bool looksLikeHeader(const HeaderRow &h)
{
    bool person = false;
    QSet<HeaderRole> seen;
    int known = 0;
    for (int j = 1; j < h.size(); ++j) {
        if (h[j].isEmpty()) continue;
        const QString key = headerKey(h[j]);
        const HeaderRole role = headerRole(key);
        if (role == HeaderRole::Subject || role == HeaderRole::Empty) continue;
        if (role == HeaderRole::Name || role == HeaderRole::Candidate) person = true;
        if (role == HeaderRole::LeftOut && !knownHeaders().contains(key)) continue;
        if (seen.contains(role) && role != HeaderRole::LeftOut) continue;
        seen.insert(role);
        ++known;
    }
    return person && known >= 3;
}

// The subjects' own rules: a subject becomes a column and so does its rank column (first
// character + 名); names that are not column names, repeat, or would give two columns one name
// are refused here.
Notice checkSubjects(const ColumnMap &map)
{
    if (map.subjects.size() > fullMarkPositions)
        return headerError(importtexts::tooManySubjects.arg(map.subjects.size()));
    QHash<QString, QString> taken; // lower-case column name -> the subject that takes it
    for (const QString &g : generatedColumns)
        taken.insert(g, QString());
    for (const QString &e : expectedHeader)
        taken.insert(e, QString());
    for (int i = 0; i < map.subjects.size(); ++i) {
        const QString &name = map.subjects[i];
        const int j = map.subjectColumns[i];
        const QString letters = columnLetters(j);
        if (const Status valid = checkSubjectName(name); !valid)
            return headerError(importtexts::badSubject.arg(j).arg(letters, name, valid.error()));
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
    }
    return {};
}

// Takes the header row's columns by name; empty notice when it is fine.
Notice mapHeader(const HeaderRow &h, int row, ColumnMap *map)
{
    // A header with a line break would break every message and status line that names it:
    // refused before any text is built from it.
    for (int j = 1; j < h.size(); ++j) {
        if (hasLineBreak(h[j])) return headerError(importtexts::headerLineBreak.arg(j).arg(columnLetters(j)));
    }
    const int last = lastFilled(h);
    map->codes.assign(size_t(last + 1), noCode);
    QList<std::pair<int, QString>> candidates; // subject candidates: column, name
    for (int j = 1; j <= last; ++j) {
        ImportReport::Column described{j, h[j], ImportReport::Column::LeftOut, QString()};
        const QString key = headerKey(h[j]);
        const HeaderRole role = headerRole(key);
        const int b = baseIndex(role);
        if (role == HeaderRole::Empty) {
            if (h[j].isEmpty()) continue; // nothing to show for a column without a header
            described.why = QStringLiteral("表头为空");
        } else if (b >= 0) {
            if (map->baseColumn[b] > 0) {
                const int first = map->baseColumn[b];
                return headerError(importtexts::columnRepeats.arg(row)
                                       .arg(j)
                                       .arg(columnLetters(j), h[j])
                                       .arg(first)
                                       .arg(columnLetters(first), expectedHeader[b]));
            }
            map->baseColumn[b] = j;
            map->codes[size_t(j)] = baseCode(b);
            described.role = ImportReport::Column::Base;
            described.why = expectedHeader[b];
        } else if (role == HeaderRole::Total || role == HeaderRole::MainTotal) {
            int &slot = role == HeaderRole::Total ? map->totalColumn : map->mainTotalColumn;
            if (slot == 0) {
                slot = j;
                map->codes[size_t(j)] = role == HeaderRole::Total ? totalCode : mainTotalCode;
                described.why =
                    QStringLiteral("与程序算出的%1比较,保存程序算出的")
                        .arg(role == HeaderRole::Total ? layout::totalColumn : layout::mainTotalColumn);
            } else {
                map->codes[size_t(j)] = leftOutCode;
                described.why = QStringLiteral("重复的总分列");
            }
        } else if (role == HeaderRole::LeftOut) {
            map->codes[size_t(j)] = leftOutCode;
            described.why = QStringLiteral("不是学科");
        } else {
            candidates.append({j, key});
            continue;
        }
        map->described.append(described);
    }
    // A subject's own rank column (语名 after 语文) is a rank, not a subject.
    QSet<QString> rankNames;
    for (const auto &[j, name] : candidates)
        rankNames.insert(layout::rankColumnName(name));
    for (const auto &[j, name] : candidates) {
        ImportReport::Column described{j, h[j], ImportReport::Column::Subject, QString()};
        if (name.size() == 2 && name.endsWith(QChar(0x540d)) && rankNames.contains(name)) {
            map->codes[size_t(j)] = leftOutCode;
            described.role = ImportReport::Column::LeftOut;
            described.why = QStringLiteral("名次列");
        } else {
            map->codes[size_t(j)] = int(map->subjects.size());
            map->subjects.append(name);
            map->subjectColumns.append(j);
            described.why = name;
        }
        map->described.append(described);
    }
    std::sort(
        map->described.begin(), map->described.end(),
        [](const ImportReport::Column &a, const ImportReport::Column &b) { return a.column < b.column; });
    if (map->subjects.isEmpty()) return headerError(importtexts::noSubjects.arg(row));
    return checkSubjects(*map);
}

QString quotedRow(int row, const HeaderRow &cells)
{
    QStringList texts;
    for (int j = 1; j < cells.size() && texts.size() < quotedCells; ++j) {
        if (!cells[j].isEmpty()) texts.append(oneLine(cells[j]).left(20));
    }
    return QStringLiteral("第%1行:%2").arg(row).arg(texts.join(QLatin1Char(',')));
}

} // namespace

QString headerKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar(0x200b) && c != QChar(0xfeff)) key.append(c);
    }
    return key;
}

HeaderRole headerRole(const QString &key)
{
    if (key.isEmpty()) return HeaderRole::Empty;
    const auto it = knownHeaders().constFind(key);
    if (it != knownHeaders().constEnd()) return *it;
    for (const QString &end : {QStringLiteral("排名"), QStringLiteral("名次"), QStringLiteral("等级"),
                               QStringLiteral("班次"), QStringLiteral("校次"), QStringLiteral("级次")}) {
        if (key.endsWith(end)) return HeaderRole::LeftOut;
    }
    return HeaderRole::Subject;
}

bool marksNoStudent(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i >= text.size() || !startsANoStudentWord(text[i]) || text.size() > 40) return false;
    const QString key = headerKey(text.toString());
    for (const QString &w : noStudentWords()) {
        if (key.startsWith(w)) return true;
    }
    return false;
}

QStringList reportLines(const ImportReport &report, bool withRows)
{
    QStringList out;
    auto joinRows = [](const QList<ImportReport::Row> &rows) {
        QStringList parts;
        for (const ImportReport::Row &r : rows)
            parts.append(QStringLiteral("第%1行%2")
                             .arg(r.row)
                             .arg(r.why.isEmpty() ? QString() : QStringLiteral("(%1)").arg(r.why)));
        return parts.join(QStringLiteral(";"));
    };
    out.append(QStringLiteral("工作表\"%1\":表头在第%2行.").arg(oneLine(report.sheet)).arg(report.headerRow));
    if (!report.rowsAbove.isEmpty())
        out.append(QStringLiteral("表头以上的行没有导入:%1.").arg(joinRows(report.rowsAbove)));
    QStringList base, subjects, left;
    for (const ImportReport::Column &c : report.columns) {
        const QString where = QStringLiteral("%1列").arg(columnLetters(c.column));
        const QString shown = oneLine(c.header);
        if (c.role == ImportReport::Column::Base)
            base.append(shown == c.why ? QStringLiteral("%1(%2)").arg(c.why, where)
                                       : QStringLiteral("%1(%2,\"%3\")").arg(c.why, where, shown));
        else if (c.role == ImportReport::Column::Subject)
            subjects.append(QStringLiteral("%1(%2)").arg(c.why, where));
        else
            left.append(QStringLiteral("%1(%2,%3)")
                            .arg(shown.isEmpty() ? QStringLiteral("无表头") : shown, where, c.why));
    }
    out.append(QStringLiteral("基本列:%1.").arg(base.join(QStringLiteral(","))));
    out.append(QStringLiteral("学科:%1.").arg(subjects.join(QStringLiteral(","))));
    if (!left.isEmpty()) out.append(QStringLiteral("不导入的列:%1.").arg(left.join(QStringLiteral(","))));
    if (!report.skipped.isEmpty())
        out.append(QStringLiteral("没有导入的行(%1行):%2.")
                       .arg(report.skipped.size())
                       .arg(joinRows(report.skipped)));
    for (const ImportReport::NonNumbers &n : report.nonNumbers) {
        QStringList texts;
        for (const auto &[text, count] : n.texts)
            texts.append(QStringLiteral("\"%1\"%2个").arg(oneLine(text)).arg(count));
        const QString kept =
            n.asNumber == 0 ? QStringLiteral("按空白保存,不计入统计")
            : n.asNumber < n.cells
                ? QStringLiteral("以数字开头的%1个按该数字保存,其余按空白保存").arg(n.asNumber)
                : QStringLiteral("按开头的数字保存");
        out.append(QStringLiteral("%1有%2个单元格不是数字,%3:%4.")
                       .arg(n.subject)
                       .arg(n.cells)
                       .arg(kept, texts.join(QStringLiteral(","))));
    }
    for (const ImportReport::Absences &a : report.absences) {
        QStringList markers;
        qsizetype total = 0;
        for (const auto &[marker, count] : a.markers) {
            markers.append(QStringLiteral("%1%2人").arg(marker).arg(count));
            total += count;
        }
        out.append(QStringLiteral("%1有%2个缺考标记(%3),不计分数和名次.")
                       .arg(a.subject)
                       .arg(total)
                       .arg(markers.join(QStringLiteral(","))));
    }
    if (!report.emptySubjects.isEmpty())
        out.append(
            QStringLiteral("本次没有成绩的学科:%1.").arg(report.emptySubjects.join(QStringLiteral(","))));
    if (!report.totalsDiffer.isEmpty())
        out.append(QStringLiteral("表中的总分与程序算出的不一样,保存程序算出的:%1.")
                       .arg(joinRows(report.totalsDiffer)));
    if (!report.digitsLost.isEmpty())
        out.append(
            QStringLiteral("这些编号在表格中是超过15位的数字,表格软件只保留了前15位,后面的数字已经丢失,"
                           "请在表格中改为文本格式重新输入:%1.")
                .arg(joinRows(report.digitsLost)));
    auto counted = [](const QList<std::pair<QString, qsizetype>> &list) {
        QStringList parts;
        for (const auto &[name, count] : list)
            parts.append(QStringLiteral("%1(%2人)").arg(oneLine(name)).arg(count));
        return parts.join(QStringLiteral(","));
    };
    if (!report.exams.isEmpty()) out.append(QStringLiteral("考试:%1.").arg(counted(report.exams)));
    if (!report.classes.isEmpty()) out.append(QStringLiteral("班级:%1.").arg(counted(report.classes)));
    if (report.firstRows.rowCount() > 0) {
        out.append(QStringLiteral("共%1名学生的成绩将要保存,前%2行是:")
                       .arg(report.rowCount)
                       .arg(report.firstRows.dataRowCount()));
        for (int r = 0; withRows && r < report.firstRows.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < report.firstRows.columnCount; ++c)
                cells.append(oneLine(report.firstRows.text(r, c)));
            out.append(cells.join(QLatin1Char('\t')));
        }
    }
    out += report.notes;
    return out;
}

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

// The numbers of a row after its scores: 总分 and 主总 (a given one is read there, and the
// program's own sum takes its place).
constexpr int totalSlots = 2;

// Reads the chosen sheets one after another into one table: the first rows are searched for the
// header, whose columns are taken by name; every later sheet must have the same columns (in any
// order); each row's cells are gathered until the next row starts.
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
        m_seekRow = 0;
        m_seen.clear();
        m_currentRow = -1;
        m_hasContent = false;
        m_notStudent.clear();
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
            if (m_seekRow > 0 && !seekRowDone()) return stopWith(m_stop);
            if (!m_headerDone) {
                // Nothing at all: an empty later sheet (Excel makes three) adds nothing.
                if (m_seen.isEmpty()) {
                    if (index == 0)
                        return stopWith(Notice::info(importtexts::emptySheet, importtexts::importTitle));
                    ++m_out.sheetsRead;
                    return true;
                }
                return stopWith(noHeaderFound());
            }
        }
        flushRow();
        fillMerges();
        ++m_out.sheetsRead;
        return true;
    }

    // The report's lists gathered over the sheets.
    void finishReport()
    {
        ImportReport &report = m_out.report;
        for (int k = 0; k < m_nonNumbers.size(); ++k) {
            const auto &texts = m_nonNumbers[k];
            if (texts.cells == 0) continue;
            ImportReport::NonNumbers n{m_table.subjects.value(k), texts.cells, texts.asNumber, {}};
            for (const QString &t : texts.order)
                n.texts.append({t, texts.counts.value(t)});
            report.nonNumbers.append(n);
        }
        for (int k = 0; k < m_absences.size(); ++k) {
            ImportReport::Absences a{m_table.subjects.value(k), {}};
            for (int m = 0; m < absence::markers().size() && m < int(m_absences[k].size()); ++m) {
                if (m_absences[k][size_t(m)] > 0)
                    a.markers.append({absence::markers()[m], m_absences[k][size_t(m)]});
            }
            if (!a.markers.isEmpty()) report.absences.append(a);
        }
        for (int k = 0; k < m_table.subjects.size(); ++k) {
            if (!m_table.subjectHasCells[size_t(k)]) report.emptySubjects.append(m_table.subjects[k]);
        }
    }

private:
    bool stopWith(const Notice &why)
    {
        m_out.stop = why;
        return false;
    }

    Notice noHeaderFound() const
    {
        return headerError(
            importtexts::noHeader.arg(oneLine(m_reader.sheetNames().value(m_sheet)))
                .arg(headerSearchRows)
                .arg(m_seen.isEmpty() ? importtexts::noRowsSeen : m_seen.join(QStringLiteral(";"))));
    }

    // A row above the data is complete: the header, or a row above it.
    bool seekRowDone()
    {
        if (m_seen.size() < quotedRows) m_seen.append(quotedRow(m_seekRow, m_header));
        if (!looksLikeHeader(m_header)) {
            if (m_index == 0) {
                ImportReport &report = m_out.report;
                report.rowsAbove.append({m_seekRow, oneLine(m_header.mid(1).join(QString()).left(40))});
                if (report.title.isEmpty()) {
                    for (int j = 1; j < m_header.size() && report.title.isEmpty(); ++j)
                        report.title = oneLine(m_header[j]).trimmed();
                }
            }
            return true;
        }
        return finishHeader();
    }

    // One cell of the sheet; false stops the reading.
    bool take(int row, int column, const WorkbookCell &cell)
    {
        if (m_out.cancelled) return false;
        if (!m_headerDone) {
            if (row != m_seekRow) {
                if (m_seekRow > 0 && !seekRowDone()) return false;
                if (!m_headerDone) {
                    if (row > headerSearchRows) {
                        m_stop = noHeaderFound();
                        return false;
                    }
                    m_seekRow = row;
                    m_header = HeaderRow(1);
                }
            }
            if (!m_headerDone) {
                if (column <= maxColumns) {
                    if (m_header.size() <= column) m_header.resize(column + 1);
                    m_header[column] = workbookCellText(cell);
                }
                return true;
            }
        }
        if (row != m_currentRow) {
            flushRow();
            m_currentRow = row;
        }
        const int code = m_map.code(column);
        if (code >= 0) {
            if (cell.kind == WorkbookCell::Kind::Uncomputed) {
                m_stop = Notice::info(importtexts::uncomputed.arg(row).arg(m_table.subjects[code]),
                                      importtexts::importTitle);
                return false;
            }
            const double v = scoreOfCell(cell);
            m_scores[size_t(code)] = v;
            m_hasContent = true;
            m_table.subjectHasCells[size_t(code)] = 1;
            if (cell.kind == WorkbookCell::Kind::Text) noteText(code, cell.text, v);
            if (m_index == 0 && row == m_headerRow + 1 && column == m_map.subjectColumns.value(0) &&
                (v == v ? std::fabs(v) <= 1e-7 : absence::codeOfNumber(v) == 0))
                m_out.notices.append(Notice::timed(importtexts::notScore, importtexts::importTitle, 2000));
        } else if (code >= baseCode(4)) {
            const int b = -1 - code;
            if (cell.kind == WorkbookCell::Kind::Text) {
                m_ids[b] = cell.text; // no second copy through workbookCellText()
                if (m_notStudent.isEmpty() && marksNoStudent(cell.text)) m_notStudent = cell.text;
            } else {
                m_ids[b] = workbookCellText(cell);
                // A 学号 saved as a number of more than 15 digits: the spreadsheet kept only 15.
                if (cell.digitsLost && m_index == 0 && m_out.report.digitsLost.size() < namedRowsLimit)
                    m_out.report.digitsLost.append(
                        {row, QStringLiteral("%1%2列:%3")
                                  .arg(expectedHeader[b], columnLetters(column), m_ids[b])});
            }
            m_hasContent = true;
        } else if (code == totalCode || code == mainTotalCode) {
            m_scores[size_t(m_subjectCount + (code == totalCode ? 0 : 1))] = scoreOfCell(cell);
            if (cell.kind == WorkbookCell::Kind::Text && m_notStudent.isEmpty() && marksNoStudent(cell.text))
                m_notStudent = cell.text;
        } else if (cell.kind == WorkbookCell::Kind::Text && m_notStudent.isEmpty() &&
                   marksNoStudent(cell.text)) {
            m_notStudent = cell.text;
        }
        return true;
    }

    // A score cell whose text is no number: an absence, or a text kept as a blank (or as the
    // number it starts with); counted by column, the first texts kept.
    void noteText(int subject, const QString &text, double v)
    {
        if (const int code = absence::codeOf(text)) {
            ++m_absences[subject][code - 1];
            return;
        }
        double ignored = 0;
        if (text.trimmed().isEmpty() || parseWholeNumber(foldFullWidth(text), &ignored)) return;
        TextCount &t = m_nonNumbers[subject];
        if (v == v) ++t.asNumber;
        ++t.cells;
        const auto it = t.counts.find(text);
        if (it != t.counts.end()) {
            ++*it;
        } else if (t.order.size() < namedTextsLimit) {
            t.order.append(text);
            t.counts.insert(text, 1);
        }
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
        m_table.sheetRows.reserve(size_t(rows));
        m_table.identifiers.reserve(rows * textsPerRow, qsizetype(charsPerRow * double(rows) * 1.05) + 1024);
    }

    // The header row is found: its columns are taken by name.
    bool finishHeader()
    {
        m_headerDone = true;
        m_headerRow = m_seekRow;
        ColumnMap map;
        m_stop = mapHeader(m_header, m_headerRow, &map);
        if (!m_stop.text.isEmpty()) return false;
        if (m_index == 0) {
            m_table.subjects = map.subjects;
            m_subjectCount = int(m_table.subjects.size());
            m_table.stride = m_subjectCount + totalSlots;
            m_table.subjectHasCells.assign(size_t(m_subjectCount), 0);
            m_table.givenTotal = map.totalColumn > 0;
            m_table.givenMainTotal = map.mainTotalColumn > 0;
            m_nonNumbers = QList<TextCount>(m_subjectCount);
            m_absences = QList<std::array<qsizetype, 16>>(m_subjectCount, std::array<qsizetype, 16>{});
            m_signature = map.signature();
            ImportReport &report = m_out.report;
            report.sheet = m_reader.sheetNames().value(m_sheet);
            report.headerRow = m_headerRow;
            // The blank rows above the header are named too, in row order.
            QList<ImportReport::Row> above;
            for (int row = 1, i = 0; row < m_headerRow; ++row) {
                if (i < report.rowsAbove.size() && report.rowsAbove[i].row == row)
                    above.append(report.rowsAbove[i++]);
                else
                    above.append({row, QStringLiteral("空行")});
            }
            report.rowsAbove = above;
            report.columns = map.described;
            m_out.noExamColumn = map.baseColumn[0] == 0;
            m_out.noClassColumn = map.baseColumn[1] == 0;
            m_out.examColumn = map.baseColumn[0];
            m_out.classColumn = map.baseColumn[1];
        } else {
            if (map.signature() != m_signature) {
                m_stop = headerError(importtexts::sheetHeaderDiffers.arg(m_sheet + 1)
                                         .arg(oneLine(m_reader.sheetNames().value(m_sheet))));
                return false;
            }
            // The same subjects in another order: each column goes to its subject.
            for (int i = 0; i < map.subjects.size(); ++i)
                map.codes[size_t(map.subjectColumns[i])] = int(m_table.subjects.indexOf(map.subjects[i]));
        }
        m_map = std::move(map);
        m_scores.assign(size_t(m_subjectCount + totalSlots), absence::blankNumber());
        return true;
    }

    void skip(const QString &why)
    {
        QList<ImportReport::Row> &skipped = m_out.report.skipped;
        if (skipped.size() >= namedRowsLimit) return;
        const QString sheet =
            m_index == 0 ? QString()
                         : QStringLiteral("工作表\"%1\"").arg(oneLine(m_reader.sheetNames().value(m_sheet)));
        skipped.append({m_currentRow, sheet + why});
    }

    void flushRow()
    {
        if (!m_hasContent && !m_notStudent.isEmpty()) {
            // A signature or note under the table (制表人:…) in a column that is no subject.
            skip(QStringLiteral("\"%1\"").arg(oneLine(m_notStudent).left(20)));
        } else if (m_hasContent) {
            if (!m_notStudent.isEmpty()) {
                skip(QStringLiteral("\"%1\"").arg(oneLine(m_notStudent).left(20)));
            } else if (m_ids[3].isEmpty() && m_ids[4].isEmpty()) {
                skip(QStringLiteral("没有姓名和考号"));
            } else {
                for (QString &id : m_ids)
                    m_table.identifiers.push_back(id);
                m_table.scores.insert(m_table.scores.end(), m_scores.begin(), m_scores.end());
                m_table.sheetRows.push_back(m_currentRow);
                ++m_table.rowCount;
            }
        }
        for (QString &id : m_ids)
            id.clear();
        std::fill(m_scores.begin(), m_scores.end(), absence::blankNumber());
        m_hasContent = false;
        m_notStudent.clear();
    }

    // The table row of sheet row `row` among this sheet's rows; -1 when it was not kept.
    qsizetype tableRowOf(int row) const
    {
        const auto begin = m_table.sheetRows.begin() + m_sheetFirstRow;
        const auto it = std::lower_bound(begin, m_table.sheetRows.end(), row);
        if (it == m_table.sheetRows.end() || *it != row) return -1;
        return qsizetype(it - m_table.sheetRows.begin());
    }

    // A merged range keeps its value in the top-left cell: every kept row of the range takes it
    // in every column of the range.
    void fillMerges()
    {
        const qsizetype stride = m_table.rowStride();
        for (const MergedRange &m : m_reader.mergedRanges()) {
            if (m.lastRow <= m_headerRow) continue;
            const qsizetype top = tableRowOf(m.firstRow);
            if (top < 0) continue;
            const int sourceCode = m_map.code(m.firstColumn);
            if (sourceCode == noCode || sourceCode <= leftOutCode) continue;
            const bool sourceIsText = sourceCode < 0;
            const QString text = sourceIsText ? m_table.identifiers[top * 5 + (-1 - sourceCode)] : QString();
            const double number =
                sourceIsText ? scoreOfText(text) : m_table.scores[size_t(top * stride + sourceCode)];
            for (int row = std::max(m.firstRow, m_headerRow + 1); row <= m.lastRow; ++row) {
                const qsizetype r = tableRowOf(row);
                if (r < 0) continue;
                for (int column = m.firstColumn; column <= m.lastColumn; ++column) {
                    if (row == m.firstRow && column == m.firstColumn) continue;
                    const int code = m_map.code(column);
                    if (code >= 0) {
                        m_table.scores[size_t(r * stride + code)] = number;
                        m_table.subjectHasCells[size_t(code)] = 1;
                    } else if (code >= baseCode(4)) {
                        m_table.identifiers.set(r * 5 + (-1 - code),
                                                sourceIsText ? text : numberText(number));
                    }
                }
            }
        }
    }

    struct TextCount
    {
        qsizetype cells = 0;
        qsizetype asNumber = 0; // read as the number the text starts with
        QStringList order;
        QHash<QString, qsizetype> counts;
    };

    WorkbookReader &m_reader;
    ReadOutcome &m_out;
    ImportTable &m_table;
    QString m_signature;
    int m_subjectCount = 0;
    Notice m_stop;
    QList<TextCount> m_nonNumbers;
    QList<std::array<qsizetype, 16>> m_absences; // per subject, per marker
    // The sheet being read.
    int m_index = 0;
    int m_sheet = 0;
    HeaderRow m_header; // the row looked at for the header
    int m_seekRow = 0;
    QStringList m_seen; // the first rows, as the refusal quotes them
    bool m_headerDone = false;
    int m_headerRow = 0;
    ColumnMap m_map;
    int m_currentRow = -1;
    QString m_ids[5];
    QString m_notStudent;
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
    table.sheetRows.resize(size_t(rows));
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
    if (!out.noExamColumn) trimTrailingRows(out.table);
    if (out.table.rowCount == 0) {
        out.stop = Notice::info(importtexts::emptySheet, importtexts::importTitle);
        return out;
    }
    tableReader.finishReport();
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

void fillColumn(ImportTable &table, int column, const QString &text)
{
    for (qsizetype r = 0; r < table.rowCount; ++r)
        table.identifiers.set(r * 5 + column, text);
}

void keepSubjects(ImportTable &table, const QList<int> &columns)
{
    const qsizetype S = table.subjects.size();
    if (columns.size() == S) return;
    QStringList subjects;
    std::vector<char> hasCells;
    for (int c : columns) {
        subjects.append(table.subjects[c]);
        hasCells.push_back(size_t(c) < table.subjectHasCells.size() ? table.subjectHasCells[size_t(c)] : 1);
    }
    // In place: the kept columns move left within each row, and rows move up; the room for the
    // totals (holding a given 总分 and 主总) moves with them.
    const qsizetype from = table.rowStride();
    const qsizetype to = columns.size() + (from - S);
    for (qsizetype r = 0; r < table.rowCount; ++r) {
        for (qsizetype j = 0; j < columns.size(); ++j)
            table.scores[size_t(r * to + j)] = table.scores[size_t(r * from + columns[j])];
        for (qsizetype j = columns.size(); j < to; ++j)
            table.scores[size_t(r * to + j)] = table.scores[size_t(r * from + S + (j - columns.size()))];
    }
    table.scores.resize(size_t(table.rowCount * to));
    table.subjects = subjects;
    table.subjectHasCells = std::move(hasCells);
    table.stride = to;
}

namespace {

// The rows of each exam of the import, when it has more than one; empty for one exam.
std::vector<std::vector<qsizetype>> rowsPerExam(const ImportTexts &ids, qsizetype rowCount)
{
    std::vector<std::vector<qsizetype>> groups;
    qsizetype r = 1;
    const QStringView first = rowCount > 0 ? ids.view(0) : QStringView();
    while (r < rowCount && ids.view(r * 5) == first)
        ++r;
    if (r >= rowCount) return groups;
    QHash<QStringView, qsizetype> groupOf;
    qsizetype current = -1;
    QStringView last;
    for (r = 0; r < rowCount; ++r) {
        const QStringView exam = ids.view(r * 5);
        if (current < 0 || exam != last) {
            const auto it = groupOf.constFind(exam);
            if (it == groupOf.constEnd()) {
                current = qsizetype(groups.size());
                groupOf.insert(exam, current);
                groups.emplace_back();
            } else {
                current = *it;
            }
            last = exam;
        }
        groups[size_t(current)].push_back(r);
    }
    return groups;
}

// A given 总分 (slot S) or 主总 (slot S+1) against the sums; the rows that differ are named.
void compareGivenTotals(const ImportTable &table, const QList<int> &mainSubjects, ImportReport *report)
{
    const bool total = table.givenTotal;
    const bool main = table.givenMainTotal && !mainSubjects.isEmpty();
    if (!report || (!total && !main)) return;
    const int S = int(table.subjects.size());
    const qsizetype stride = table.rowStride();
    for (qsizetype r = 0; r < table.rowCount; ++r) {
        const double *v = &table.scores[size_t(r * stride)];
        const double sum = sumOfScores(v, S);
        QStringList differ;
        if (total && v[S] == v[S] && !realEqual(roundTo(sum, 6), roundTo(v[S], 6)))
            differ.append(QStringLiteral("总分%1,算得%2").arg(numberText(v[S]), numberText(sum)));
        if (main) {
            const double m = sumOfMain(v, S, mainSubjects);
            if (v[S + 1] == v[S + 1] && !realEqual(roundTo(m, 6), roundTo(v[S + 1], 6)))
                differ.append(QStringLiteral("主总%1,算得%2").arg(numberText(v[S + 1]), numberText(m)));
        }
        if (differ.isEmpty() || report->totalsDiffer.size() >= namedRowsLimit) continue;
        const int row = size_t(r) < table.sheetRows.size() ? table.sheetRows[size_t(r)] : int(r) + 1;
        report->totalsDiffer.append({row, QStringLiteral("%1 %2").arg(oneLine(table.identifier(r, 4)),
                                                                      differ.join(QLatin1Char(',')))});
    }
}

} // namespace

RankedImport computeTotalsAndRanks(ImportTable &&table, const QList<int> &mainSubjects, ImportReport *report)
{
    compareGivenTotals(table, mainSubjects, report);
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
        v[S] = sumOfScores(v, S);
        if (withMain) v[S + 1] = sumOfMain(v, S, mainSubjects);
    }
    // Each exam of the import is ranked on its own: one sort per ranked column and exam. The
    // columns are independent, so two threads share them.
    const std::vector<std::vector<qsizetype>> exams = rowsPerExam(table.identifiers, R);
    out.ranks.resize(size_t(R * K));
    // Only scores are ranked: an absence keeps its code (negated) where the rank goes, a blank 0.
    auto rankColumns = [&out, &exams, R, K](int first, int step) {
        std::vector<double> column;
        std::vector<qsizetype> at;
        auto rankRows = [&](qsizetype count, const auto &rowOf, int k) {
            column.clear();
            at.clear();
            for (qsizetype i = 0; i < count; ++i) {
                const qsizetype r = rowOf(i);
                const double v = out.values[size_t(r * K + k)];
                if (v == v) {
                    column.push_back(v);
                    at.push_back(r);
                } else {
                    out.ranks[size_t(r * K + k)] = -absence::codeOfNumber(v);
                }
            }
            const std::vector<int> ranks = competitionRanks(column);
            for (size_t i = 0; i < at.size(); ++i)
                out.ranks[size_t(at[i] * K + k)] = ranks[i];
        };
        for (int k = first; k < K; k += step) {
            if (exams.empty()) {
                rankRows(
                    R, [](qsizetype i) { return i; }, k);
                continue;
            }
            for (const std::vector<qsizetype> &rows : exams)
                rankRows(
                    qsizetype(rows.size()), [&rows](qsizetype i) { return rows[size_t(i)]; }, k);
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
    out.emptySubjects.clear();
    for (int k = 0; k < S; ++k) {
        if (size_t(k) < table.subjectHasCells.size() && !table.subjectHasCells[size_t(k)])
            out.emptySubjects.append(k);
    }
    table.rowCount = 0;
    table.scores.clear();
    table.sheetRows.clear();
    table.stride = 0;
    return out;
}

void describeRanked(const RankedImport &rows, ImportReport &report, int firstRows)
{
    report.rowCount = rows.rowCount;
    report.exams.clear();
    report.classes.clear();
    // A sheet holds an exam's and a class's rows together: only a change of name is looked up.
    const auto count = [](QList<std::pair<QString, qsizetype>> &list, QHash<QStringView, qsizetype> &at,
                          QStringView name, QStringView &last, qsizetype &current) {
        if (current < 0 || name != last) {
            const auto it = at.constFind(name);
            if (it == at.constEnd()) {
                current = list.size();
                at.insert(name, current);
                list.append({name.toString(), 0});
            } else {
                current = *it;
            }
            last = name;
        }
        ++list[current].second;
    };
    QHash<QStringView, qsizetype> examAt, classAt;
    QStringView lastExam, lastClass;
    qsizetype exam = -1, cls = -1;
    for (qsizetype r = 0; r < rows.rowCount; ++r) {
        count(report.exams, examAt, rows.identifiers.view(r * 5), lastExam, exam);
        count(report.classes, classAt, rows.identifiers.view(r * 5 + 1), lastClass, cls);
    }
    CellTable grid = rankedGrid(rows, firstRows);
    report.firstRows = std::move(grid);
}

CellTable rankedGrid(const RankedImport &rows, qsizetype firstRows)
{
    QStringList header = expectedHeader;
    header.append(QStringLiteral("班名"));
    for (const QString &name : rows.rankedNames)
        header << name << layout::rankColumnName(name);
    CellTable grid(header);
    const int K = rows.rankedCount();
    const qsizetype count = firstRows < 0 ? rows.rowCount : std::min(firstRows, rows.rowCount);
    for (qsizetype r = 0; r < count; ++r) {
        QList<Cell> cells;
        cells.reserve(6 + 2 * K);
        for (int c = 0; c < 5; ++c)
            cells.append(rows.identifier(r, c));
        cells.append(QString());
        for (int k = 0; k < K; ++k) {
            if (rows.emptySubjects.contains(k)) { // stored without a score
                cells.append(Cell());
                cells.append(Cell());
                continue;
            }
            const double v = rows.value(r, k);
            if (v == v) {
                cells.append(v);
                cells.append(rows.rank(r, k));
            } else {
                const int code = absence::codeOfNumber(v);
                cells.append(code ? Cell(absence::markerText(code)) : Cell());
                cells.append(Cell());
            }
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
