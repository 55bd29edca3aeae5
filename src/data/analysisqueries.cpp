// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/analysisqueries.h"

#include "data/rules.h"
#include "data/scorecounting.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>

namespace marqivo {

namespace {

// Turns a read value into a double, NaN for NULL or anything that is not a number, so callers test
// cells with hasNumber (v == v).
double numberOf(const QVariant &v)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return none;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // A typed but null variant also counts as no number.
        return v.isNull() ? none : v.toDouble();
    default: {
        // Text left in a score column by an older edit counts only when it is a whole number.
        double d = 0;
        return !v.isNull() && parseWholeNumber(v.toString(), &d) ? d : none;
    }
    }
}

// Builds one select over gy_cj with the four identifying columns first and one expression per
// asked column after, binds `bound` in order for the ? marks of `condition`, and keeps only rows
// whose exam is in `exams`.
Result<ExamRowSet> readRows(ScoreStore &store, const QString &condition, const QVariantList &bound,
                            const QStringList &exams, const QStringList &columns)
{
    // A failure here is returned before any SQL runs.
    const auto counting = scoreCounting(store);
    if (!counting) return counting.failure();
    // Scores as the grade counts them; a rank column's absence code is no rank.
    QString statement = QStringLiteral("select 成绩名称, 班级, 学号, 姓名");
    // Each asked column adds one expression, so column c of a result row sits at index 4 + c.
    for (const QString &c : columns)
        statement += QStringLiteral(", ") +
                     (counting->isRankColumn(c)
                          ? QStringLiteral("(case when %1<0 then null else %1 end)").arg(quoteIdentifier(c))
                          : counting->value(c));
    // `condition` is SQL text with ? marks whose values come only through `bound`; order by ID
    // keeps the rows in insertion order.
    statement += QStringLiteral(" from gy_cj where ") + condition + QStringLiteral(" order by ID");

    QSqlQuery q(store.database());
    // Forward-only, since the rows are read once in order.
    q.setForwardOnly(true);
    if (!q.prepare(statement)) return sqlFailure(q.lastError());
    for (const QVariant &v : bound)
        q.addBindValue(v);
    if (!q.exec()) return sqlFailure(q.lastError());

    QHash<QString, int> examIndex;
    for (qsizetype i = 0; i < exams.size(); ++i)
        examIndex.insert(exams[i], int(i));
    ExamRowSet out;
    out.exams = exams;
    out.columns = columns;
    const int n = int(columns.size());
    while (q.next()) {
        const auto at = examIndex.constFind(q.value(0).toString());
        // Rows of an exam not listed are dropped; readClassRows selects every exam of the class
        // and relies on this filter.
        if (at == examIndex.constEnd()) continue;
        out.exam.push_back(*at);
        out.classes.append(q.value(1).toString());
        out.numbers.append(q.value(2).toString());
        out.names.append(q.value(3).toString());
        for (int c = 0; c < n; ++c)
            out.values.push_back(numberOf(q.value(4 + c)));
    }
    // next() also returns false on a read failure, so the error is checked after the loop.
    if (q.lastError().isValid()) return sqlFailure(q.lastError());
    return out;
}

} // namespace

Result<ExamRowSet> readExamRows(ScoreStore &store, const QStringList &exams, const QStringList &columns)
{
    // No exams: an empty set with the asked columns, without touching the database.
    if (exams.isEmpty()) return ExamRowSet{{}, columns, {}, {}, {}, {}, {}};
    QStringList marks;
    QVariantList bound;
    for (const QString &e : exams) {
        marks << QStringLiteral("?");
        bound << e;
    }
    // One exam compares with =, more build an IN list with one ? per exam; two exams give 成绩名称 in
    // (?,?) with both names bound in order.
    const QString condition = exams.size() == 1
                                  ? QStringLiteral("成绩名称=?")
                                  : QStringLiteral("成绩名称 in (%1)").arg(marks.join(QLatin1Char(',')));
    return readRows(store, condition, bound, exams, columns);
}

Result<ExamRowSet> readClassRows(ScoreStore &store, const QString &className, const QStringList &exams,
                                 const QStringList &columns)
{
    // The class condition matches every exam of the class; readRows then keeps only the exams
    // listed.
    return readRows(store, QStringLiteral("班级=?"), {className}, exams, columns);
}

} // namespace marqivo
