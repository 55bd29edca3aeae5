// SPDX-License-Identifier: GPL-3.0-or-later
// What the analysis views share: their words, and how their figures become cells (at most two
// decimals, rounded half up on the magnitude exactly as the averages are).
#pragma once

#include "data/rules.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace marqivo {

namespace analysistexts {
inline const QString pageCaption = QStringLiteral("学情分析");
inline const QString gradeRow = QStringLiteral("年级");
inline const QString noExam = QStringLiteral("请先选择考试名称.");
inline const QString unknownExam = QStringLiteral("考试%1不存在,请检查考试名称.");
inline const QString noFromExam = QStringLiteral("请选择要对比的前一次考试.");
inline const QString sameExams = QStringLiteral("进退步要比较两次不同的考试,请选择另一次考试.");
inline const QString unknownSubject = QStringLiteral("科目%1不存在,请检查科目名称.");
inline const QString unknownClass = QStringLiteral("班级%1不存在,请检查班级名称.");
inline const QString noLine = QStringLiteral("请给出分数线或名次(前N名).");
inline const QString bothLines = QStringLiteral("分数线和名次只能给出其中一个.");
inline const QString noMargin = QStringLiteral("请给出临界幅度.");
inline const QString negativeMargin = QStringLiteral("临界幅度不能为负数.");
inline const QString badLine = QStringLiteral("分数线必须是数字:%1");
inline const QString badMargin = QStringLiteral("临界幅度必须是数字:%1");
inline const QString badTop = QStringLiteral("名次必须是正整数:%1");
inline const QString topTooLarge = QStringLiteral("这次考试只有%1名学生有成绩,名次不能超过%1.");
inline const QString badBands = QStringLiteral("名次段必须是用逗号分开的正整数(例如 10,50,100,200):%1");
inline const QString onlyOneExam = QStringLiteral("有%1名学生只参加了%2,%3名学生只参加了%4,未列入进退步.");
inline const QString singleExam = QStringLiteral("该学生只有一次考试的成绩,无法比较进退步.");
inline const QString unknownStudent = QStringLiteral("班级%1中没有学生%2.");
inline const QString noticeTitle = QStringLiteral("操作提示");
} // namespace analysistexts

// A figure as the views show it: rounded half up to two decimals.
inline Cell figureCell(double value)
{
    return Cell(roundTo(value, 2));
}
// A share in percent with its sign, rounded the same way ("12.5%"); the grid's sort reads the number.
inline Cell percentCell(double value)
{
    return Cell(numberText(roundTo(value, 2)) + QStringLiteral("%"));
}
inline Cell countCell(qint64 value)
{
    return Cell(qlonglong(value));
}

// Classes in ClassList order, then any class of the rows ClassList does not know (in order of
// first appearance), so no row is ever dropped from a view.
inline QStringList orderedClasses(const QStringList &classList, const QStringList &rowClasses)
{
    QStringList out = classList;
    QSet<QString> known(classList.begin(), classList.end());
    for (const QString &c : rowClasses)
        if (!known.contains(c)) {
            known.insert(c);
            out.append(c);
        }
    return out;
}

// Position of each class in an ordered list, for sorting by class.
inline QHash<QString, int> classPositions(const QStringList &classes)
{
    QHash<QString, int> at;
    for (qsizetype i = 0; i < classes.size(); ++i)
        at.insert(classes[i], int(i));
    return at;
}

} // namespace marqivo
