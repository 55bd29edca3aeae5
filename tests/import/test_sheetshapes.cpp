// SPDX-License-Identifier: GPL-3.0-or-later
// Score sheets as schools keep them: title rows above the header, synonyms and blanks in the
// headers, columns in any order, columns that are no subject, average and signature rows, empty
// subject columns, several exams in one sheet, one exam imported class by class, sheets without
// an exam or class column, the dry run, and the refusals that name their cell.
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "../common/clirun.h"
#include "../data/storefixture.h"
#include "data/absence.h"
#include "data/config.h"
#include "data/importstore.h"
#include "data/scoreload.h"
#include "import/importpipeline.h"
#include "importfixtures.h"

using namespace marqivo;
using namespace marqivo::test;

namespace {

// Builds a cell spec that the workbook writer and ScriptedReader take as a number. For example,
// n(90) gives "n:90" and n(1001) gives "n:1001". A spec without the "n:" prefix is stored as text.
QString n(double v)
{
    return QStringLiteral("n:") + QString::number(v);
}

// Writes the sheets to a fresh .xlsx and reads it back as the import would, taking sheet "1"
// unless another choice is given. If the workbook cannot be opened, the EXPECT records the error
// and a default ReadOutcome is returned, so the caller's ASSERT on r.ok stops the test.
ReadOutcome readRows(const QString &path, const QList<SheetSpec> &sheets,
                     const QString &choice = QStringLiteral("1"))
{
    writeXlsx(path, sheets);
    QString error;
    auto reader = openWorkbook(path, &error);
    EXPECT_TRUE(reader) << error.toStdString();
    return reader ? readImportTable(*reader, choice) : ReadOutcome{};
}

// Collects the headers of the report's columns that have the given role, keeping their order in
// the report, so a test can compare them with one QStringList.
QStringList columnsWith(const ImportReport &report, ImportReport::Column::Role role)
{
    QStringList out;
    for (const ImportReport::Column &c : report.columns)
        if (c.role == role) out.append(c.header);
    return out;
}

// Every shape is read into the same rows: 张三 and 李四 of 1班 in 期末, their 语文 and 数学.
TEST(SheetShapes, HeaderFoundAndColumnsTakenByName)
{
    QTemporaryDir dir;
    const QString exam = QStringLiteral("期末");
    const QString cls = QStringLiteral("1班");
    // headerRow is the 1-based sheet row of the header. leftOut lists the headers the report marks
    // LeftOut, in column order. skipped counts the data rows the report names as not imported.
    // examColumn says whether the sheet has an exam column at all.
    const struct
    {
        const char *what;
        Rows rows;
        int headerRow;
        QStringList leftOut;
        int skipped;
        bool examColumn;
    } cases[] = {
        {"template",
         {header({QStringLiteral("语文"), QStringLiteral("数学")}),
          {exam, cls, QStringLiteral("1"), n(1001), QStringLiteral("张三"), n(90), n(80)},
          {exam, cls, QStringLiteral("2"), n(1002), QStringLiteral("李四"), n(70), n(60)}},
         1,
         {},
         0,
         true},
        {"title and blank rows above a header with synonyms and blanks",
         {{QStringLiteral("2024学年第一学期期末考试成绩表")},
          {},
          {QStringLiteral("考试名称"), QStringLiteral("班级 "), QStringLiteral("学 号"),
           QStringLiteral("准考证号"), QStringLiteral("姓  名"), QStringLiteral("语\u3000文"),
           QStringLiteral("数学")},
          {exam, cls, QStringLiteral("1"), n(1001), QStringLiteral("张三"), n(90), n(80)},
          {exam, cls, QStringLiteral("2"), n(1002), QStringLiteral("李四"), n(70), n(60)}},
         3,
         {},
         0,
         true},
        {"columns in any order, left-out columns, an average and a signature row",
         {{QStringLiteral("序号"), QStringLiteral("学生姓名"), QStringLiteral("性别"), QStringLiteral("语文"),
           QStringLiteral("班别"), QStringLiteral("考号"), QStringLiteral("考试"), QStringLiteral("数学"),
           QStringLiteral("总分"), QStringLiteral("班次"), QStringLiteral("年级排名"),
           QStringLiteral("备注")},
          {n(1), QStringLiteral("张三"), QStringLiteral("男"), n(90), cls, n(1001), exam, n(80), n(170), n(1),
           n(1), QStringLiteral("转入")},
          {n(2), QStringLiteral("李四"), QStringLiteral("女"), n(70), cls, n(1002), exam, n(60), n(130), n(2),
           n(2)},
          {QString(), QStringLiteral("平均分"), QString(), n(80), QString(), QString(), QString(), n(70),
           n(150)},
          {QStringLiteral("制表人:王老师")}},
         1,
         {QStringLiteral("序号"), QStringLiteral("性别"), QStringLiteral("总分"), QStringLiteral("班次"),
          QStringLiteral("年级排名"), QStringLiteral("备注")},
         2,
         true},
        {"no exam column",
         {{QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("语文"),
           QStringLiteral("数学")},
          {cls, QStringLiteral("1"), QStringLiteral("张三"), n(90), n(80)},
          {cls, QStringLiteral("2"), QStringLiteral("李四"), n(70), n(60)},
          {cls, QString(), QString(), n(1), n(1)}},
         1,
         {},
         1,
         false},
    };
    // Numbers the workbook files so that each case writes its own .xlsx in the shared temporary
    // directory.
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReadOutcome r =
            readRows(dir.filePath(QStringLiteral("s%1.xlsx").arg(i++)), {{QStringLiteral("S"), c.rows}});
        // Each case must give exactly the two subjects and two pupils. The 平均分 and 制表人 rows of the
        // third case, and the third case's class-only row, are counted in skipped instead.
        ASSERT_TRUE(r.ok) << r.stop.text.toStdString();
        EXPECT_EQ(r.table.subjects, (QStringList{QStringLiteral("语文"), QStringLiteral("数学")}));
        ASSERT_EQ(r.table.rowCount, 2);
        EXPECT_EQ(r.report.headerRow, c.headerRow);
        // Every row above the header is kept for the report. For example, a header in row 3 leaves
        // the title row and the blank row, so 2 rows.
        EXPECT_EQ(r.report.rowsAbove.size(), c.headerRow - 1); // titles and blank rows
        EXPECT_EQ(columnsWith(r.report, ImportReport::Column::LeftOut), c.leftOut);
        EXPECT_EQ(r.report.skipped.size(), c.skipped);
        EXPECT_EQ(r.noExamColumn, !c.examColumn);
        // Without an exam column, column 0 of the table is empty. Filling it with the exam lets
        // the identifier checks below hold for every case. Identifier columns are 0 exam, 1 class
        // and 4 name.
        if (!c.examColumn) fillColumn(r.table, 0, exam);
        EXPECT_EQ(r.table.identifier(1, 0), exam);
        EXPECT_EQ(r.table.identifier(1, 1), cls);
        EXPECT_EQ(r.table.identifier(1, 4), QStringLiteral("李四"));
        // score(row, subject) indexes the subjects in the order of r.table.subjects, so (0, 0) is
        // 张三's 语文 and (1, 1) is 李四's 数学.
        EXPECT_EQ(r.table.score(0, 0), 90);
        EXPECT_EQ(r.table.score(1, 1), 60);
    }
}

TEST(SheetShapes, TheReportNamesWhatIsLeftOutAndWhatIsNoNumber)
{
    QTemporaryDir dir;
    // The title takes sheet row 1 and the header row 2. 甲 and 乙 are rows 3 and 4, and the 合计 row,
    // which has no 学号 or 考号, is row 5. 总分 is given in the sheet but is not a subject.
    ReadOutcome r = readRows(
        dir.filePath(QStringLiteral("r.xlsx")),
        {{QStringLiteral("S"),
          {{QStringLiteral("2024学年期中考试成绩表")},
           header({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("物理"),
                   QStringLiteral("英语"), QStringLiteral("总分")}),
           {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("1"), n(1), QStringLiteral("甲"),
            n(90), QStringLiteral("缺考"), QString(), n(80), n(999)},
           {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("2"), n(2), QStringLiteral("乙"),
            n(70), QStringLiteral("缺考"), QString(), QStringLiteral("作弊"), n(70)},
           {QStringLiteral("期中"), QStringLiteral("1班"), QString(), QString(), QStringLiteral("合计"),
            n(160)}}}});
    ASSERT_TRUE(r.ok) << r.stop.text.toStdString();
    // The empty 物理 hides nothing: every column is a subject, 物理 without a score.
    EXPECT_EQ(r.table.subjects, (QStringList{QStringLiteral("语文"), QStringLiteral("数学"),
                                             QStringLiteral("物理"), QStringLiteral("英语")}));
    EXPECT_EQ(r.report.title, QStringLiteral("2024学年期中考试成绩表"));
    EXPECT_EQ(r.report.emptySubjects, QStringList{QStringLiteral("物理")});
    // Only the 合计 row is skipped. Its sheet row number, 5, is what the report gives.
    ASSERT_EQ(r.report.skipped.size(), 1);
    EXPECT_EQ(r.report.skipped[0].row, 5);
    // Absences are counted by subject and marker, not taken for scores.
    EXPECT_TRUE(r.report.nonNumbers.isEmpty());
    ASSERT_EQ(r.report.absences.size(), 2);
    EXPECT_EQ(r.report.absences[0].subject, QStringLiteral("数学"));
    EXPECT_EQ(r.report.absences[0].markers,
              (QList<std::pair<QString, qsizetype>>{{QStringLiteral("缺考"), 2}}));
    EXPECT_EQ(r.report.absences[1].subject, QStringLiteral("英语"));
    EXPECT_EQ(r.report.absences[1].markers,
              (QList<std::pair<QString, qsizetype>>{{QStringLiteral("作弊"), 1}}));

    // The given 总分 is compared with the sum: 甲's 999 differs and is named, the sum is kept.
    ImportReport report = r.report;
    // The ranking works on a copy of the report, so the totals that differ are added there. For
    // example, 甲's 语文 90 plus 英语 80 gives 170, which differs from the given 999. 乙's 70 matches
    // the given 70 and is not named.
    RankedImport ranked = computeTotalsAndRanks(std::move(r.table), {}, &report);
    ASSERT_EQ(report.totalsDiffer.size(), 1);
    EXPECT_EQ(report.totalsDiffer[0].row, 3);
    EXPECT_TRUE(report.totalsDiffer[0].why.contains(QStringLiteral("总分999,算得170")))
        << report.totalsDiffer[0].why.toStdString();
    // Column 4 of the ranked values follows the four subjects and holds the computed total.
    EXPECT_EQ(ranked.value(0, 4), 170);
    // An absence has no rank: its marker's code stands where the rank goes.
    EXPECT_EQ(ranked.rank(0, 1), -absence::codeOf(QStringLiteral("缺考")));
    EXPECT_EQ(ranked.rank(1, 3), -absence::codeOf(QStringLiteral("作弊")));
    // 甲's total of 170 is above 乙's 70, so 甲 takes rank 1.
    EXPECT_EQ(ranked.rank(0, 4), 1);
    EXPECT_EQ(ranked.value(1, 4), 70); // 乙: 语文 70 only
    // Empty subjects are given by their index in the subject list: 物理 is index 2.
    EXPECT_EQ(ranked.emptySubjects, QList<int>{2});
    describeRanked(ranked, report);
    // The first rows as they will be stored: 物理 without a score, 总分 the sum.
    EXPECT_EQ(report.firstRows.text(1, 10), QString());
    EXPECT_EQ(report.firstRows.text(1, 11), QString());
    EXPECT_EQ(report.firstRows.text(1, 14), QStringLiteral("170"));
    // Each fragment stands for one part of the report text: the header row, the title row, the
    // empty 物理, the absence count for 数学, the skipped row 5 and the exam with its two pupils.
    const QString lines = reportLines(report).join(QLatin1Char('\n'));
    for (const QString &part :
         {QStringLiteral("表头在第2行"), QStringLiteral("第1行"), QStringLiteral("物理"),
          QStringLiteral("数学有2个缺考标记(缺考2人)"), QStringLiteral("第5行"), QStringLiteral("期中(2人)")})
        EXPECT_TRUE(lines.contains(part)) << part.toStdString() << "\n" << lines.toStdString();
}

TEST(SheetShapes, RefusalsNameTheirCell)
{
    QTemporaryDir dir;
    // No header among the first rows: the refusal names what it looked for and what it saw.
    Rows noHeader{{QStringLiteral("2024学年成绩")}, {QStringLiteral("名单"), QStringLiteral("语文")}};
    ReadOutcome r = readRows(dir.filePath(QStringLiteral("a.xlsx")), {{QStringLiteral("成绩"), noHeader}});
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.stop.text.contains(QStringLiteral("姓名或考号"))) << r.stop.text.toStdString();
    EXPECT_TRUE(r.stop.text.contains(QStringLiteral("第2行:名单,语文"))) << r.stop.text.toStdString();
    // Two columns that are both 姓名.
    r = readRows(dir.filePath(QStringLiteral("b.xlsx")),
                 {{QStringLiteral("S"),
                   {{QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("学生姓名"),
                     QStringLiteral("考号"), QStringLiteral("语文")},
                    {QStringLiteral("1班"), QStringLiteral("甲"), QStringLiteral("甲"), n(1), n(1)}}}});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.stop.text, importtexts::columnRepeats.arg(1)
                               .arg(3)
                               .arg(QStringLiteral("C"), QStringLiteral("学生姓名"))
                               .arg(2)
                               .arg(QStringLiteral("B"), QStringLiteral("姓名")));
}

// A sheet as a reader delivers it, with its merged ranges: "n:90" a number (as an .xlsx writes
// it), "f:SUM(…)" a formula saved without its result, anything else text.
class ScriptedReader final : public WorkbookReader
{
public:
    // Serves one sheet named "S" from specs held in memory. The merged ranges are handed over only
    // when readSheet runs.
    ScriptedReader(const Rows &rows, std::vector<MergedRange> merges)
        : m_rows(rows), m_given(std::move(merges))
    {
    }
    int sheetCount() const override { return 1; }
    QStringList sheetNames() const override { return {QStringLiteral("S")}; }
    // Gives each non-empty spec to the sink with 1-based row and column, so a row's first spec is
    // column 1. Empty specs deliver no cell, as a blank cell in a file would. When the sink
    // returns false, reading stops early but still counts as a successful read. The sheet index is
    // ignored.
    bool readSheet(int, const CellSink &sink, const ReadProgress &) override
    {
        // The merges are set at the start of every read, so the reader sees the same ranges each
        // time the sheet is read again.
        m_merges = m_given;
        for (int r = 0; r < m_rows.size(); ++r) {
            for (int c = 0; c < m_rows[r].size(); ++c) {
                const QString &spec = m_rows[r][c];
                if (spec.isEmpty()) continue;
                WorkbookCell cell;
                if (spec.startsWith(QLatin1String("n:"))) {
                    const QByteArray literal = spec.mid(2).toLatin1();
                    // Both the parsed double and the literal digits go to the cell. This is what
                    // lets a long 考号 keep digits that a double cannot hold.
                    setNumberCell(cell, literal.toDouble(), literal.toStdString());
                } else if (spec.startsWith(QLatin1String("f:"))) {
                    // A formula without a result becomes an Uncomputed cell, and its formula text
                    // stays in cell.text.
                    cell.kind = WorkbookCell::Kind::Uncomputed;
                    cell.text = spec.mid(2);
                } else {
                    cell.text = spec;
                }
                if (!sink(r + 1, c + 1, cell)) return true;
            }
        }
        return true;
    }

private:
    Rows m_rows;
    std::vector<MergedRange> m_given;
};

TEST(SheetShapes, MergedCellsCarryTheirValueAndFormulasWithoutResultAreRefused)
{
    const QStringList h = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("考号"),
                           QStringLiteral("姓名"),     QStringLiteral("语文"), QStringLiteral("英语")};
    // A merged title over the header's width, and the exam and class merged down their rows.
    ScriptedReader merged(
        {{QStringLiteral("期中考试成绩表")},
         h,
         {QStringLiteral("期中"), QStringLiteral("1班"), n(1), QStringLiteral("甲"), n(90), n(80)},
         {QString(), QString(), n(2), QStringLiteral("乙"), n(70), n(60)},
         {QString(), QStringLiteral("2班"), n(3), QStringLiteral("丙"), n(50), n(40)}},
        {{1, 1, 1, 6}, {3, 1, 5, 1}, {3, 2, 4, 2}});
    ReadOutcome r = readImportTable(merged, QStringLiteral("1"));
    ASSERT_TRUE(r.ok) << r.stop.text.toStdString();
    ASSERT_EQ(r.table.rowCount, 3);
    EXPECT_EQ(r.report.headerRow, 2);
    for (qsizetype row = 0; row < 3; ++row)
        EXPECT_EQ(r.table.identifier(row, 0), QStringLiteral("期中"));
    EXPECT_EQ(r.table.identifier(1, 1), QStringLiteral("1班"));
    EXPECT_EQ(r.table.identifier(2, 1), QStringLiteral("2班"));

    // 乙's 英语 in sheet row 3 is a formula saved without its result. The whole read is refused, and
    // the refusal names the row and the subject.
    ScriptedReader formula(
        {h,
         {QStringLiteral("期中"), QStringLiteral("1班"), n(1), QStringLiteral("甲"), n(90), n(80)},
         {QStringLiteral("期中"), QStringLiteral("1班"), n(2), QStringLiteral("乙"), n(70),
          QStringLiteral("f:SUM(G3:H3)")}},
        {});
    r = readImportTable(formula, QStringLiteral("1"));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.stop.text, QStringLiteral("第3行英语是公式,没有计算结果:请在表格软件中打开并保存后再导入."));
}

// A 考号 saved as a number keeps every digit the file holds; one of more than 15 digits that the
// spreadsheet already cut is named in the report.
TEST(SheetShapes, LongIdentifiersKeepTheirDigitsOrAreNamed)
{
    // The first 考号 is an 18-digit literal, which a double cannot hold exactly; its text is kept.
    // The second is already in exponent form, so its digits are gone. It must not be shown in
    // exponent form and is reported for sheet row 3, column C.
    ScriptedReader ids({{QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("考号"),
                         QStringLiteral("姓名"), QStringLiteral("语文")},
                        {QStringLiteral("期中"), QStringLiteral("1班"),
                         QStringLiteral("n:202401010101010101"), QStringLiteral("甲"), n(90)},
                        {QStringLiteral("期中"), QStringLiteral("1班"),
                         QStringLiteral("n:2.02401010101010E+17"), QStringLiteral("乙"), n(80)}},
                       {});
    const ReadOutcome r = readImportTable(ids, QStringLiteral("1"));
    ASSERT_TRUE(r.ok) << r.stop.text.toStdString();
    EXPECT_EQ(r.table.identifier(0, 3), QStringLiteral("202401010101010101"));
    EXPECT_FALSE(r.table.identifier(1, 3).contains(QLatin1Char('e'), Qt::CaseInsensitive));
    ASSERT_EQ(r.report.digitsLost.size(), 1);
    EXPECT_EQ(r.report.digitsLost[0].row, 3);
    const QString lines = reportLines(r.report).join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("第3行(考号C列:"))) << lines.toStdString();
}

// ---- the whole import ----------------------------------------------------------------------

std::function<FullMarkAnswer(const FullMarkRequest &)> hundreds()
{
    // Stands in for the full-marks dialog: every box of the proposed form is set to 100 and saved.
    // A request that carries a refusal text gets a default-constructed answer instead.
    return [](const FullMarkRequest &request) {
        if (!request.refusal.text.isEmpty()) return FullMarkAnswer{};
        FullMarkForm form = request.form;
        for (QString &box : form.boxes)
            box = QStringLiteral("100");
        return FullMarkAnswer{FullMarkAnswer::Action::Save, form};
    };
}

// Builds a data row in the shape the tests pair with header(...): exam, class, a 学号 of "01", the
// candidate number as the 考号, the name, then one number cell per score.
QStringList pupil(const QString &exam, const QString &cls, const QString &name, int candidate,
                  const QList<double> &scores)
{
    QStringList row{exam, cls, QStringLiteral("01"), n(candidate), name};
    for (double s : scores)
        row.append(n(s));
    return row;
}

class WholeImport : public marqivo::testing::GradeFixture
{
protected:
    // Imports as an administrator into the fixture's database at path, so no role check stands in
    // the way of storing.
    ImportOptions options(const QString &workbook) const
    {
        ImportOptions o;
        o.role = UserRole::Administrator;
        o.workbookPath = workbook;
        o.databasePath = path;
        return o;
    }
    QString book(const QString &name, const Rows &rows)
    {
        // Writes the workbook into the fixture's program directory under the given name, and
        // returns its path for ImportOptions.
        const QString p = programDir + name + QStringLiteral(".xlsx");
        writeXlsx(p, rows);
        return p;
    }
    ImportOutcome import(const ImportOptions &o)
    {
        // Only the full-marks callback is set. Whatever else the import would need to ask has no
        // callback, as SheetWithoutExamOrClassColumnAndTheDryRun shows for the missing exam.
        ImportCallbacks c;
        c.chooseFullMarks = hundreds();
        return runImport(o, c);
    }
    // 姓名 -> (语文 rank, 总分 rank) of exam `exam`, as stored.
    QHash<QString, std::pair<int, int>> ranks(const QString &exam)
    {
        // Reads the stored 语名 and 总名 of one exam, keyed by 姓名. A name stored twice keeps the last
        // row the query returns.
        QHash<QString, std::pair<int, int>> out;
        QSqlQuery q(store.database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("select 姓名, 语名, 总名 from gy_cj where 成绩名称='%1'").arg(exam)));
        while (q.next())
            out.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toInt()});
        return out;
    }
    // The whole stored table as CSV. Comparing it before and after an import shows whether
    // anything was written.
    QByteArray scores() { return toCsv(store.loadAll()->table); }
    QByteArray settings() const
    {
        // A missing config file reads as "(none)". Comparing before and after therefore also
        // catches a file that the import creates.
        QFile f(configPath(programDir));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
};

TEST_F(WholeImport, ExamsOfOneSheetAreRankedApartAndDuplicatesTakeNoPart)
{
    const QString exam1 = QStringLiteral("期中"), exam2 = QStringLiteral("期末");
    const QString c1 = QStringLiteral("1班");
    // Both exams share one sheet and class. 期中 ranks 甲 90 over 乙 80. 期末 ranks 乙 60 over 甲 50. The
    // second 期末 row for 甲 repeats a pupil already in that exam.
    const ImportOutcome outcome = import(options(
        book(QStringLiteral("两次"), {header({QStringLiteral("语文"), QStringLiteral("数学")}),
                                      pupil(exam1, c1, QStringLiteral("甲"), 1, {90, 90}),
                                      pupil(exam2, c1, QStringLiteral("甲"), 1, {50, 50}),
                                      pupil(exam1, c1, QStringLiteral("乙"), 2, {80, 80}),
                                      pupil(exam2, c1, QStringLiteral("乙"), 2, {60, 60}),
                                      // 甲 again in 期末, better: not stored, and no part in the ranks.
                                      pupil(exam2, c1, QStringLiteral("甲"), 1, {99, 99})})));
    ASSERT_TRUE(outcome.stored) << outcome.stop.text.toStdString();
    // Five data rows, but the repeated 甲 in 期末 is not stored, so four rows remain.
    EXPECT_EQ(outcome.storedRows, 4);
    const auto first = ranks(exam1), second = ranks(exam2);
    EXPECT_EQ(first.value(QStringLiteral("甲")), std::make_pair(1, 1));
    EXPECT_EQ(first.value(QStringLiteral("乙")), std::make_pair(2, 2));
    EXPECT_EQ(second.value(QStringLiteral("乙")), std::make_pair(1, 1));
    EXPECT_EQ(second.value(QStringLiteral("甲")), std::make_pair(2, 2));
    EXPECT_TRUE(outcome.notes.isEmpty());
}

TEST_F(WholeImport, ClassByClassImportRanksTheWholeExamAgain)
{
    const QString exam = QStringLiteral("期中考试");
    const QStringList h = header({QStringLiteral("语文"), QStringLiteral("数学")});
    // First import: 1班 with 甲 at 70 and 乙 at 60 in each subject.
    ImportOutcome outcome = import(options(book(
        QStringLiteral("一班"), {h, pupil(exam, QStringLiteral("1班"), QStringLiteral("甲"), 1, {70, 70}),
                                 pupil(exam, QStringLiteral("1班"), QStringLiteral("乙"), 2, {60, 60})})));
    ASSERT_TRUE(outcome.stored) << outcome.stop.text.toStdString();
    // A class rank written into the store between the two imports must survive the second one.
    ASSERT_TRUE(store.exec(QStringLiteral("update gy_cj set 班名='2' where 姓名='甲'")));
    // Second import: 2班 with 丙 at 90 and 丁 at 65. The grade ranks are computed over all four
    // pupils. By 语文 the order is 丙 90, 甲 70, 丁 65, 乙 60. By total it is 丙 180, 甲 140, 丁 130, 乙
    // 120.
    outcome = import(options(book(QStringLiteral("二班"),
                                  {h, pupil(exam, QStringLiteral("2班"), QStringLiteral("丙"), 3, {90, 90}),
                                   pupil(exam, QStringLiteral("2班"), QStringLiteral("丁"), 4, {65, 65})})));
    ASSERT_TRUE(outcome.stored) << outcome.stop.text.toStdString();
    EXPECT_EQ(outcome.notes, QStringList{QStringLiteral("已按期中考试的全部4名学生重新计算年级名次.")});
    const auto r = ranks(exam);
    EXPECT_EQ(r.value(QStringLiteral("丙")).first, 1);
    EXPECT_EQ(r.value(QStringLiteral("甲")).first, 2);
    EXPECT_EQ(r.value(QStringLiteral("丁")).second, 3);
    EXPECT_EQ(r.value(QStringLiteral("乙")).second, 4);
    // The class rank stored meanwhile stays.
    QSqlQuery q(store.database());
    ASSERT_TRUE(q.exec(QStringLiteral("select 班名 from gy_cj where 姓名='甲'")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2"));
}

TEST_F(WholeImport, EmptySubjectIsStoredWithoutScoresAndHidesNothing)
{
    const QString exam = QStringLiteral("期中");
    // 物理 has no score for either pupil, so it is an empty subject. It must still be stored as a
    // column, not dropped.
    const ImportOutcome outcome = import(
        options(book(QStringLiteral("空列"), {header({QStringLiteral("语文"), QStringLiteral("数学"),
                                                      QStringLiteral("物理"), QStringLiteral("英语")}),
                                              {exam, QStringLiteral("1班"), QStringLiteral("1"), n(1),
                                               QStringLiteral("甲"), n(90), n(80), QString(), n(70)},
                                              {exam, QStringLiteral("1班"), QStringLiteral("2"), n(2),
                                               QStringLiteral("乙"), n(60), n(50), QString(), n(40)}})));
    ASSERT_TRUE(outcome.stored) << outcome.stop.text.toStdString();
    QSqlQuery q(store.database());
    ASSERT_TRUE(q.exec(QStringLiteral("select 物理, 物名, 英语, 总分 from gy_cj where 姓名='甲'")) &&
                q.next());
    // The empty subject's score and its rank are both stored as NULL, not as 0.
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(q.value(2).toDouble(), 70);
    // The total adds only the scores that exist: 90 + 80 + 70 = 240.
    EXPECT_EQ(q.value(3).toDouble(), 240);
    const auto view = loadFullView(store);
    ASSERT_TRUE(view.ok());
    // The empty 物理 keeps its place in the subject list, between 数学 and 英语.
    EXPECT_EQ(view->subjectList,
              (QStringList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("物理"),
                           QStringLiteral("英语"), QStringLiteral("总分")}));
}

TEST_F(WholeImport, SheetWithoutExamOrClassColumnAndTheDryRun)
{
    // The sheet has neither an exam nor a class column. Only the title above the header hints at
    // the exam.
    const QString workbook = book(
        QStringLiteral("三年级一班"),
        {{QStringLiteral("2024学年期末考试成绩表")},
         {QStringLiteral("学号"), QStringLiteral("考号"), QStringLiteral("姓名"), QStringLiteral("语文")},
         {QStringLiteral("1"), n(1), QStringLiteral("甲"), n(90)},
         {QStringLiteral("2"), n(2), QStringLiteral("乙"), n(80)}});
    // Taken before any import, so the dry run below can be checked to have stored nothing.
    const QByteArray before = scores();
    // Nobody to ask: the import says what is missing.
    ImportOutcome outcome = import(options(workbook));
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(outcome.stop.text, importtexts::noExam);
    // Asked: the title above the header is proposed as the exam.
    ImportCallbacks c;
    c.chooseFullMarks = hundreds();
    NamesRequest asked;
    // Records the request and accepts the proposed exam with class 1班. For the third field of
    // NamesAnswer, false is passed.
    c.askNames = [&asked](const NamesRequest &request) {
        asked = request;
        return NamesAnswer{request.proposedExam, QStringLiteral("1班"), false};
    };
    ImportOptions dry = options(workbook);
    dry.dryRun = true;
    const QByteArray settingsBefore = settings();
    outcome = runImport(dry, c);
    // A dry run must leave the settings file exactly as it was, including when there is no file.
    EXPECT_EQ(settings(), settingsBefore);
    EXPECT_TRUE(outcome.dryRun);
    EXPECT_FALSE(outcome.stored);
    EXPECT_TRUE(asked.exam && asked.className);
    // The proposal is the title row without its trailing 成绩表: "2024学年期末考试成绩表" gives "2024学年期末考试".
    EXPECT_EQ(asked.proposedExam, QStringLiteral("2024学年期末考试"));
    EXPECT_EQ(outcome.report.exams,
              (QList<std::pair<QString, qsizetype>>{{QStringLiteral("2024学年期末考试"), 2}}));
    ASSERT_EQ(outcome.report.firstRows.dataRowCount(), 2);
    // The class given in the answer already shows in the preview's first data row, although the
    // sheet has no class column.
    EXPECT_EQ(outcome.report.firstRows.text(1, 1), QStringLiteral("1班"));
    EXPECT_EQ(scores(), before);
    // Given ahead, as the command line does; given for a sheet that has the column, refused.
    ImportOptions given = options(workbook);
    given.examName = QStringLiteral("期末");
    given.className = QStringLiteral("2班");
    outcome = import(given);
    ASSERT_TRUE(outcome.stored) << outcome.stop.text.toStdString();
    EXPECT_EQ(ranks(QStringLiteral("期末")).size(), 2);
    const QString withExam =
        book(QStringLiteral("有考试列"),
             {header({QStringLiteral("语文")}),
              pupil(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("甲"), 1, {90})});
    // The next workbook has its own exam column, so an exam name given ahead is refused as a bad
    // option. The class is cleared so that only the exam triggers the refusal.
    given.workbookPath = withExam;
    given.className = QString();
    outcome = import(given);
    EXPECT_TRUE(outcome.badOption);
    EXPECT_EQ(outcome.stop.text, importtexts::examGiven.arg(1));
}

// ---- the command line ----------------------------------------------------------------------

using marqivo::testing::CliRun;

// Every command runs against the test's own program directory, given by --dir ahead of the other
// arguments.
CliRun cli(const QString &program, const QStringList &args)
{
    return marqivo::testing::runCli(QStringList{QStringLiteral("--dir"), program} + args);
}

// The database, user and password passed to the import commands below.
const QStringList account = {QStringLiteral("--db"),  QStringLiteral("一年级.mdb"), QStringLiteral("--user"),
                             QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("60917")};

TEST(SheetCommands, DryRunExamOptionAndSeveralSheets)
{
    QTemporaryDir dir;
    const QString program = dir.path();
    ASSERT_EQ(cli(program, {QStringLiteral("new-database"), QStringLiteral("一年级")}).exit, 0);
    const QString book = dir.filePath(QStringLiteral("一班.xlsx"));
    // The 平均分 header is not counted as a subject here: the report counts only 1 pupil. Sheet row 3
    // has no 考号 and 平均分 in the name column, so it is the row reported as not imported.
    writeXlsx(book, Rows{{QStringLiteral("班级"), QStringLiteral("考号"), QStringLiteral("姓名"),
                          QStringLiteral("语文"), QStringLiteral("平均分")},
                         {QStringLiteral("1班"), n(1), QStringLiteral("甲"), n(90), n(90)},
                         {QStringLiteral("1班"), QString(), QStringLiteral("平均分"), n(90)}});
    const QStringList marks = {QStringLiteral("--full-marks"), QStringLiteral("100")};
    CliRun r = cli(program, QStringList{QStringLiteral("import"), book, QStringLiteral("--exam"),
                                        QStringLiteral("期中"), QStringLiteral("--dry-run")} +
                                marks + account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("考试:期中(1人)."))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("没有导入的行(1行):第3行"))) << r.err.toStdString();
    // After a dry run, show prints only its header line, so the dry run stored no rows.
    CliRun shown =
        cli(program, {QStringLiteral("show"), QStringLiteral("--db"), QStringLiteral("一年级.mdb")});
    EXPECT_EQ(shown.out.count(QLatin1Char('\n')), 1) << shown.out.toStdString(); // the header only

    // --class for a sheet with a 班级 column is a usage error.
    r = cli(program, QStringList{QStringLiteral("import"), book, QStringLiteral("--exam"),
                                 QStringLiteral("期中"), QStringLiteral("--class"), QStringLiteral("1班")} +
                         marks + account);
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.contains(importtexts::classGiven.arg(1))) << r.err.toStdString();

    r = cli(program,
            QStringList{QStringLiteral("import"), book, QStringLiteral("--exam"), QStringLiteral("期中")} +
                marks + account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("成绩保存成功,共1条记录.\n"))) << r.err.toStdString();
    // The report the window previews is printed before the store's own lines.
    EXPECT_LT(r.err.indexOf(QStringLiteral("考试:期中(1人).")),
              r.err.indexOf(QStringLiteral("成绩数据导入完毕")));
    // Without this, a missing report line would give an index of -1 and pass the EXPECT_LT above.
    EXPECT_GE(r.err.indexOf(QStringLiteral("考试:期中(1人).")), 0);

    const QString two = dir.filePath(QStringLiteral("两张.xlsx"));
    // With two sheets and no sheet chosen, the import stops with exit code 1 and lists the sheets
    // by number and name.
    writeXlsx(two, {{QStringLiteral("一班"), Rows{header()}}, {QStringLiteral("二班"), Rows{header()}}});
    r = cli(program, QStringList{QStringLiteral("import"), two} + account);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.trimmed(),
              importtexts::severalSheets.arg(2).arg(QStringLiteral("1.\"一班\",2.\"二班\"")));
}

} // namespace
