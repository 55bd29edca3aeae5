// SPDX-License-Identifier: GPL-3.0-or-later
// The layout of the score table gy_cj, named once. A row holds ID, the five identifying
// columns (成绩名称, 班级, 学号, 考号, 姓名), 班名 (the class rank), then per ranked column (the
// subjects, 总分 and, with main subjects, 主总) a Double value column followed by its Long rank
// column. Grids show the row without ID, so grid column c is field c + 1 of the table.
#pragma once

#include <QString>
#include <QStringList>

namespace marqivo::layout {

inline const QString idColumn = QStringLiteral("ID");
inline const QString examColumn = QStringLiteral("成绩名称");
inline const QString classColumn = QStringLiteral("班级");
inline const QString numberColumn = QStringLiteral("学号");
inline const QString candidateColumn = QStringLiteral("考号");
inline const QString nameColumn = QStringLiteral("姓名");
inline const QString classRankColumn = QStringLiteral("班名");
inline const QString totalColumn = QStringLiteral("总分");
inline const QString mainTotalColumn = QStringLiteral("主总");

// Grid columns (gy_cj without ID).
enum GridColumn : int {
    ExamAt = 0,
    ClassAt = 1,
    NumberAt = 2,
    CandidateAt = 3,
    NameAt = 4,
    ClassRankAt = 5,
    FirstSubjectAt = 6,
};
// The identifying columns 成绩名称 … 姓名, in order.
inline constexpr int identityCount = 5;
// Columns of a new grade's table: ID and the identifying columns.
inline constexpr int baseFieldCount = 1 + identityCount;
// The table's field index of a grid column.
inline constexpr int fieldOf(int gridColumn)
{
    return gridColumn + 1;
}
// The grid columns of the i-th ranked column (0-based) and of its rank.
inline constexpr int scoreAt(int i)
{
    return FirstSubjectAt + 2 * i;
}
inline constexpr int rankAt(int i)
{
    return scoreAt(i) + 1;
}
// True for a grid column at or after the first subject.
inline constexpr bool isScoreArea(int gridColumn)
{
    return gridColumn >= FirstSubjectAt;
}

// ID, 成绩名称, 班级, 学号, 考号, 姓名: the columns of a new grade's table.
const QStringList &baseColumns();
// 成绩名称, 班级, 学号, 考号, 姓名.
const QStringList &identityColumns();
// Names a workbook subject may not take: the base columns and 班名 (compared ignoring case).
const QStringList &reservedNames();
bool isReservedName(const QString &name);

// The first character of a name as rank headers use it: one CJK character, or two ASCII ones.
QString firstCharacter(const QString &name);
// The rank column that follows a subject: its first character followed by "名".
QString rankColumnName(const QString &subject);

} // namespace marqivo::layout
