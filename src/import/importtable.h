// SPDX-License-Identifier: GPL-3.0-or-later
// The import's work table: the chosen sheets of a score workbook read into memory. The header
// row is found below any title rows and its columns are taken by name (成绩名称, 班级, 学号,
// 考号, 姓名 anywhere, columns that are no subject left out, every other column a subject);
// rows that are no student are left out. Then the totals and ranks of every row, per exam, and
// the checks against what the grade already holds. What the reading found is kept in a report
// that both front ends show before anything is stored.
#pragma once

#include "data/celltable.h"
#include "data/importstore.h"
#include "data/notice.h"
#include "import/workbook.h"

#include <QStringList>
#include <vector>

namespace marqivo {

namespace importtexts {
inline const QString fileFilter =
    QStringLiteral("成绩表格 (*.xlsx *.xls *.ods *.csv);;Excel 文件 (*.xlsx *.xls);;CSV 文件 (*.csv)");
inline const QString dropRefused = QStringLiteral("拖入的文件不是电子表格Excel文件.");
inline const QString dropRefusedTitle = QStringLiteral("错误提示!");
inline const QString noSheet = QStringLiteral("没有选择工作表,无法导入.");
inline const QString allSheets = QStringLiteral("全部");
inline const QString pickerTitle = QStringLiteral("Excel多张工作表选择");
inline const QString pickerLabel = QStringLiteral("系统检测到该Excel 表格目前有多张工作表，请选择：");
inline const QString pickerNote =
    QStringLiteral("如果选择全部导入，请保持每个工作表的格式必须一样，否则无法正常导入；建议不要设置多个工作"
                   "表，尽量直接把除第一个工作表以外的"
                   "其余工作表复制粘贴到第一个工作表后面即可，以免出错。\n");
inline const QString reading = QStringLiteral("正在导入成绩数据,请稍候.......");
inline const QString computing = QStringLiteral("正在计算总分,请稍候.......");
inline const QString ranking = QStringLiteral("正在排名,请稍候.......");
inline const QString headerTitle = QStringLiteral("Excel表头设置出错");
inline const QString notScore = QStringLiteral("第6列好像不是分数吧?.");
inline const QString classesDiffer =
    QStringLiteral("本次导入的班级与以前不一样,缺考班级当次考试分析结果为0,建议新建数据库单独分析.");
inline const QString importTitle = QStringLiteral("操作提示!");
inline const QString warningTitle = QStringLiteral("操作提示");
// The program's own refusals of workbooks it cannot store soundly.
inline const QString noHeader = QStringLiteral("工作表\"%1\"的前%2行中没有找到表头:表头行应有姓名或考号,"
                                               "以及成绩名称、班级、学号、考号、姓名中的另外至少两列."
                                               "读到的前几行是:%3");
inline const QString noRowsSeen = QStringLiteral("(空)");
inline const QString emptySheet = QStringLiteral("Excel表格中没有成绩数据,无法导入.");
inline const QString noSubjects =
    QStringLiteral("第%1行的表头中除成绩名称、班级、学号、考号、姓名和不计分的列以外没有学科,无法导入.");
inline const QString tooManySubjects =
    QStringLiteral("Excel表格有%1个学科,一次最多导入10个学科,请分成几次导入或删减学科.");
inline const QString badSubject = QStringLiteral("第%1列(%2列)的学科名称\"%3\"不能使用:%4,请重新设置.");
inline const QString subjectRepeats = QStringLiteral("第%1列(%2列)的学科名称\"%3\"重复,请重新设置.");
inline const QString reservedSubject =
    QStringLiteral("第%1列(%2列)的学科名称\"%3\"与系统自动生成的\"%4\"列重名,请重新设置.");
inline const QString rankCollision = QStringLiteral(
    "第%1列(%2列)的学科\"%3\"与学科\"%4\"的第一个字相同,两科的名次列都会叫\"%5\",请把其中一科改名后再导入.");
inline const QString headerLineBreak =
    QStringLiteral("第%1列(%2列)的表头含有换行符,表头和学科名称只能写在一行里,请重新设置.");
inline const QString sheetHeaderDiffers =
    QStringLiteral("第%1张工作表\"%2\"的表头与第一张工作表不一样,无法全部导入.");
inline const QString uncomputed =
    QStringLiteral("第%1行%2是公式,没有计算结果:请在表格软件中打开并保存后再导入.");
inline const QString columnRepeats =
    QStringLiteral("第%1行第%2列(%3列)的\"%4\"与第%5列(%6列)都是%7列,请删去其中一列后再导入.");
inline const QString noExam = QStringLiteral("工作表中没有成绩名称列,需要给出本次考试的名称才能导入.");
inline const QString noClass = QStringLiteral("工作表中没有班级列,需要给出这些学生的班级才能导入.");
inline const QString examGiven =
    QStringLiteral("工作表中有成绩名称列(第%1列),考试名称取自该列,不能另外给出.");
inline const QString classGiven = QStringLiteral("工作表中有班级列(第%1列),班级取自该列,不能另外给出.");
inline const QString badGivenName = QStringLiteral("给出的%1\"%2\"不能使用:不能为空,也不能含有换行符.");
inline const QString severalSheets =
    QStringLiteral("工作簿有%1张工作表:%2.请选择要导入的工作表(序号1到%1,或\"全部\").");
} // namespace importtexts

// What a header cell means, once its blanks are removed and synonyms read as the column they
// name (考试名称 -> 成绩名称, 班别 -> 班级, 准考证号 -> 考号, 学生姓名 -> 姓名, …).
enum class HeaderRole {
    Empty,
    Exam,
    Class,
    Number,
    Candidate,
    Name,
    LeftOut,   // no subject: 性别, 序号, 备注, ranks, grades
    Total,     // a given 总分, compared with the program's own
    MainTotal, // a given 主总
    Subject,
};
// The header text without any blank (full-width and inner blanks included).
QString headerKey(const QString &text);
HeaderRole headerRole(const QString &key);
// True for a cell text that marks a row that is no student (平均分, 合计, 最高分, 制表人, …).
bool marksNoStudent(QStringView text);

// What the reading found, and later what the import will store: one value both front ends show
// (the preview before storing, and `import --dry-run`).
struct ImportReport
{
    struct Column
    {
        int column = 0; // 1-based
        QString header;
        enum Role { Base, Subject, LeftOut } role = LeftOut;
        QString why; // base: the column it is; left out: why
    };
    struct Row
    {
        int row = 0; // 1-based, in its sheet
        QString why;
    };
    struct NonNumbers
    {
        QString subject;
        qsizetype cells = 0;
        qsizetype asNumber = 0; // of them, texts that start with a number, kept as that number
        QList<std::pair<QString, qsizetype>> texts; // the first distinct texts with their counts
    };
    struct Absences
    {
        QString subject;
        QList<std::pair<QString, qsizetype>> markers; // each marker found with its count
    };
    QString sheet;                                // the first sheet read
    int headerRow = 0;                            // 1-based
    QList<Row> rowsAbove;                         // titles and blank rows above the header
    QString title;                                // the first text above the header (an exam name proposed)
    QList<Column> columns;                        // of the first sheet, in column order
    QList<Row> skipped;                           // rows that are no student
    QList<NonNumbers> nonNumbers;                 // per subject with cells that are no number
    QList<Absences> absences;                     // per subject with absent students (缺考, …)
    QList<Row> totalsDiffer;                      // a given 总分 or 主总 that differs from the sum
    QList<Row> digitsLost;                        // identifiers saved as numbers of over 15 digits
    QList<std::pair<QString, qsizetype>> exams;   // with their row counts, in order of appearance
    QList<std::pair<QString, qsizetype>> classes; // the same
    QStringList emptySubjects;                    // subjects without any score in this import
    CellTable firstRows;                          // the first rows as they will be stored
    QStringList notes;                            // from storing (ranks recomputed over the whole exam)
    qsizetype rowCount = 0;                       // rows to store
};
// The report as lines of text, as both front ends show it; without `withRows` the first rows are
// left out (a window shows them as a table of their own).
QStringList reportLines(const ImportReport &report, bool withRows = true);

// The rows of the workbook: five identifying texts and the subjects' scores per row.
struct ImportTable
{
    QStringList subjects; // the subject headers from column 6 on
    qsizetype rowCount = 0;
    ImportTexts identifiers;    // 5 per row: 成绩名称, 班级, 学号, 考号, 姓名 as read
    std::vector<double> scores; // `stride` per row, the subjects first: each cell's number, or a blank or an
                                // absence as absence::blankNumber() and absentNumber() keep them
    // Numbers per row; 0: one per subject. The reader leaves room for the totals, so that they
    // are added where the scores lie instead of in a second copy of every score.
    qsizetype stride = 0;

    std::vector<int> sheetRows;        // the workbook row of each row (1-based, in its sheet)
    bool givenTotal = false;           // a 总分 column was read into the slot after the subjects
    bool givenMainTotal = false;       // a 主总 column into the one after that
    std::vector<char> subjectHasCells; // per subject: at least one cell was read

    qsizetype rowStride() const { return stride > 0 ? stride : subjects.size(); }
    QString identifier(qsizetype row, int column) const { return identifiers[row * 5 + column]; }
    double score(qsizetype row, int subject) const { return scores[size_t(row * rowStride() + subject)]; }
};

struct ReadOutcome
{
    bool ok = false;
    bool cancelled = false;
    ImportTable table;
    Notices notices; // shown while the import goes on (the 6th-column notice)
    Notice stop;     // why the import stops (when !ok)
    int sheetsRead = 0;
    ImportReport report;
    bool noExamColumn = false;  // the exam names are to be given (fillColumn)
    bool noClassColumn = false; // the class as well
    int examColumn = 0;         // 1-based, when there is one
    int classColumn = 0;
};

// Reads the sheets of `sheetChoice` ("1" … "n" or "全部"). `progress` gets (done, total);
// `cancelled` is asked as often and stops the reading.
ReadOutcome readImportTable(WorkbookReader &reader, const QString &sheetChoice,
                            const ReadProgress &progress = {}, const std::function<bool()> &cancelled = {});

// Gives every row the same text in identifying column `column` (0 成绩名称, 1 班级).
void fillColumn(ImportTable &table, int column, const QString &text);

// Keeps only the subjects at `columns` (0-based, increasing), with their scores.
void keepSubjects(ImportTable &table, const QList<int> &columns);

// The sheet picker's items: "1" … "n", then "全部".
QStringList sheetChoices(int sheetCount);

// Totals (总分, and 主总 over `mainSubjects`, 1-based positions) and competition ranks of every
// ranked column within each exam (成绩名称) of the import; one sort per column and exam. The
// table's identifiers move into the result. A given 总分 or 主总 that differs from the sum is
// named in `report` (the sum is kept).
RankedImport computeTotalsAndRanks(ImportTable &&table, const QList<int> &mainSubjects,
                                   ImportReport *report = nullptr);

// The exams, classes and first rows of the ranked import, into the report.
void describeRanked(const RankedImport &rows, ImportReport &report, int firstRows = 5);

// The work grid as the score grid would show it after the ranks: 成绩名称 … 姓名, 班名, then
// each ranked column followed by its rank column.
CellTable rankedGrid(const RankedImport &rows, qsizetype firstRows = -1);

// The classes of the import in order of first appearance.
QStringList importClassList(const RankedImport &rows);

// The warnings given before storing: subjects (by position, 总分 and 主总 included) and classes
// that differ from the grade's SubjectList and ClassList when those are not empty.
Notices consistencyWarnings(const QStringList &subjectList, const QStringList &classList,
                            const RankedImport &rows);

// True for a path the drop handler takes: extension exactly ".xls", ".xlsx" or ".csv".
bool isDroppableWorkbook(const QString &path);

} // namespace marqivo
