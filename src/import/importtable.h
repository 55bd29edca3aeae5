// SPDX-License-Identifier: GPL-3.0-or-later
// The import's work table: the chosen sheets of a score workbook read into memory, header
// checked against the template (成绩名称, 班级, 学号, 考号, 姓名, then the subjects), then the
// totals and ranks of every row, and the checks against what the grade already holds.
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
inline const QString headerWrong = QStringLiteral("第%1列应该是%2,而不是%3,请重新设置.");
inline const QString notScore = QStringLiteral("第6列好像不是分数吧?.");
inline const QString classesDiffer =
    QStringLiteral("本次导入的班级与以前不一样,缺考班级当次考试分析结果为0,建议新建数据库单独分析.");
inline const QString importTitle = QStringLiteral("操作提示!");
inline const QString warningTitle = QStringLiteral("操作提示");
// The program's own refusals of workbooks it cannot store soundly.
inline const QString noHeader =
    QStringLiteral("第1行应该是表头:成绩名称,班级,学号,考号,姓名,然后是各学科,请重新设置.");
inline const QString emptySheet = QStringLiteral("Excel表格中没有成绩数据,无法导入.");
inline const QString noSubjects = QStringLiteral("Excel表格从第6列(F列)起应该是学科,目前没有学科,无法导入.");
inline const QString tooManySubjects =
    QStringLiteral("Excel表格有%1个学科,一次最多导入10个学科,请分成几次导入或删减学科.");
inline const QString headerGap =
    QStringLiteral("第%1列(%2列)的表头为空,学科必须从第6列起连续排列,请重新设置.");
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
} // namespace importtexts

// The rows of the workbook: five identifying texts and the subjects' scores per row.
struct ImportTable
{
    QStringList subjects; // the subject headers from column 6 on
    qsizetype rowCount = 0;
    ImportTexts identifiers; // 5 per row: 成绩名称, 班级, 学号, 考号, 姓名 as read
    std::vector<double>
        scores; // `stride` per row, the subjects first: each cell's number (0 when empty or text)
    // Numbers per row; 0: one per subject. The reader leaves room for the totals, so that they
    // are added where the scores lie instead of in a second copy of every score.
    qsizetype stride = 0;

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
};

// Reads the sheets of `sheetChoice` ("1" … "n" or "全部"). `progress` gets (done, total);
// `cancelled` is asked as often and stops the reading.
ReadOutcome readImportTable(WorkbookReader &reader, const QString &sheetChoice,
                            const ReadProgress &progress = {}, const std::function<bool()> &cancelled = {});

// Keeps only the subjects at `columns` (0-based, increasing), with their scores.
void keepSubjects(ImportTable &table, const QList<int> &columns);

// The sheet picker's items: "1" … "n", then "全部".
QStringList sheetChoices(int sheetCount);

// Totals (总分, and 主总 over `mainSubjects`, 1-based positions) and competition ranks of every
// ranked column; one sort per column. The table's identifiers move into the result.
RankedImport computeTotalsAndRanks(ImportTable &&table, const QList<int> &mainSubjects);

// The work grid as the score grid would show it after the ranks: 成绩名称 … 姓名, 班名, then
// each ranked column followed by its rank column.
CellTable rankedGrid(const RankedImport &rows);

// The classes of the import in order of first appearance.
QStringList importClassList(const RankedImport &rows);

// The warnings given before storing: subjects (by position, 总分 and 主总 included) and classes
// that differ from the grade's SubjectList and ClassList when those are not empty.
Notices consistencyWarnings(const QStringList &subjectList, const QStringList &classList,
                            const RankedImport &rows);

// True for a path the drop handler takes: extension exactly ".xls", ".xlsx" or ".csv".
bool isDroppableWorkbook(const QString &path);

} // namespace marqivo
