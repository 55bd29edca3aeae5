// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/statsqueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace marqivo {

namespace {

// Runs a prepared read; the reason in the user's words when it fails.
Status run(QSqlQuery &q, const QString &statement, const QVariantList &values)
{
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        return fail(describeSqlError(q.lastError()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return fail(describeSqlError(q.lastError()));
    return {};
}

std::optional<double> realOf(const QVariant &v)
{
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

// A score as the grid shows it and the band count reads it back.
double scoreOf(const QVariant &v)
{
    if (v.isNull()) return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : textToNumber(v.toString());
}

} // namespace

Result<RateCounts> threeRateCounts(ScoreStore &store, const QStringList &subjects,
                                          const QList<RateThresholds> &thresholds, const QString &exam)
{
    // One pass over the rows: three conditional counts per subject, grouped by class.
    QStringList sums;
    QVariantList values;
    for (qsizetype k = 0; k < subjects.size(); ++k) {
        const QString c = quoteIdentifier(subjects[k]);
        const RateThresholds t = k < thresholds.size() ? thresholds[k] : RateThresholds{};
        sums << QStringLiteral("sum(case when %1>=? then 1 else 0 end)").arg(c)
             << QStringLiteral("sum(case when %1>=? then 1 else 0 end)").arg(c)
             << QStringLiteral("sum(case when %1<? then 1 else 0 end)").arg(c);
        values << t.excellent << t.pass << t.low;
    }
    QString statement = QStringLiteral("select 班级");
    for (const QString &s : sums)
        statement += QStringLiteral(", ") + s;
    statement += QStringLiteral(" from gy_cj");
    if (!exam.isEmpty()) {
        statement += QStringLiteral(" where 成绩名称=?");
        values << exam;
    }
    statement += QStringLiteral(" group by 班级");

    QSqlQuery q(store.database());
    if (Status s = run(q, statement, values); !s) return s.failure();
    RateCounts out;
    const int n = int(sums.size());
    while (q.next()) {
        QList<int> counts;
        counts.reserve(n);
        for (int i = 0; i < n; ++i)
            counts.append(q.value(i + 1).toInt());
        out.insert(q.value(0).toString(), counts);
    }
    return out;
}

Result<QList<ClassAverages>> classAverages(ScoreStore &store, const QStringList &subjects,
                                                  const QString &exam)
{
    QString statement = QStringLiteral("select 班级");
    for (const QString &s : subjects)
        statement += QStringLiteral(", avg(%1)").arg(quoteIdentifier(s));
    statement += QStringLiteral(" from gy_cj");
    QVariantList values;
    if (!exam.isEmpty()) {
        statement += QStringLiteral(" where 成绩名称=?");
        values << exam;
    }
    statement += QStringLiteral(" group by 班级 order by min(ID)");

    QSqlQuery q(store.database());
    if (Status s = run(q, statement, values); !s) return s.failure();
    QList<ClassAverages> out;
    while (q.next()) {
        ClassAverages c{q.value(0).toString(), {}};
        for (qsizetype k = 0; k < subjects.size(); ++k)
            c.averages.append(realOf(q.value(int(k) + 1)));
        out.append(std::move(c));
    }
    return out;
}

Result<QList<ClassAverages>> classAveragesRanked(ScoreStore &store, const QString &subject,
                                                        const QString &exam)
{
    const QString c = quoteIdentifier(subject);
    // The order is made here, not by the engine: the engines disagree on where a class without
    // any score (an empty average) goes; it goes last, as it always has.
    const QString statement = QStringLiteral("select 班级, avg(%1) as aa from gy_cj where 成绩名称=? group "
                                             "by 班级 order by min(ID)")
                                  .arg(c);
    QSqlQuery q(store.database());
    if (Status s = run(q, statement, {exam}); !s) return s.failure();
    QList<ClassAverages> out;
    while (q.next())
        out.append({q.value(0).toString(), {realOf(q.value(1))}});
    std::stable_sort(out.begin(), out.end(), [](const ClassAverages &a, const ClassAverages &b) {
        const std::optional<double> &x = a.averages.first(), &y = b.averages.first();
        if (!y) return bool(x);
        return x && *x > *y;
    });
    return out;
}

Result<QList<QList<std::optional<double>>>>
extremeAggregates(ScoreStore &store, const QStringList &subjects, const ExtremeFilter &filter)
{
    static const char *const functions[aggregateCount] = {"COUNT", "SUM", "avg", "MAX", "MIN"};
    QStringList columns;
    for (const char *f : functions)
        for (const QString &s : subjects)
            columns << QStringLiteral("%1(%2)").arg(QLatin1String(f), quoteIdentifier(s));
    QList<QList<std::optional<double>>> out(aggregateCount);
    if (subjects.isEmpty()) return out;

    QStringList conditions;
    QVariantList values;
    if (!filter.exam.isEmpty()) {
        conditions << QStringLiteral("成绩名称=?");
        values << filter.exam;
    }
    if (!filter.className.isEmpty()) {
        conditions << QStringLiteral("班级=?");
        values << filter.className;
    }
    if (!filter.student.isEmpty()) {
        conditions << QStringLiteral("姓名=?");
        values << filter.student;
    }
    QString statement =
        QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from gy_cj");
    if (!conditions.isEmpty())
        statement += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));

    QSqlQuery q(store.database());
    if (Status s = run(q, statement, values); !s) return s.failure();
    const int n = int(subjects.size());
    const bool any = q.next();
    for (int a = 0; a < aggregateCount; ++a)
        for (int k = 0; k < n; ++k)
            out[a].append(any ? realOf(q.value(a * n + k)) : std::nullopt);
    return out;
}

Result<QList<QList<double>>> selectionScores(ScoreStore &store, const QStringList &subjects,
                                             const Selection &selection)
{
    QStringList columns;
    for (const QString &s : subjects)
        columns << quoteIdentifier(s);
    // The rows the grid's selection load gives; only the counted columns are read.
    QString where;
    QVariantList values;
    switch (selection.level) {
    case NodeLevel::Grade:
        where = QStringLiteral("成绩名称=?");
        values << selection.exam;
        break;
    case NodeLevel::Class:
        where = QStringLiteral("成绩名称=? and 班级=?");
        values << selection.exam << selection.className;
        break;
    case NodeLevel::Student:
        where = QStringLiteral("班级=? and 姓名=?");
        values << selection.className << selection.student;
        break;
    }
    const QString statement =
        QStringLiteral("select %1 from gy_cj where %2")
            .arg(columns.isEmpty() ? QStringLiteral("ID") : columns.join(QLatin1Char(',')), where);
    QSqlQuery q(store.database());
    if (Status s = run(q, statement, values); !s) return s.failure();
    QList<QList<double>> out;
    const int n = int(subjects.size());
    while (q.next()) {
        QList<double> row;
        row.reserve(n);
        for (int k = 0; k < n; ++k)
            row.append(scoreOf(q.value(k)));
        out.append(std::move(row));
    }
    if (q.lastError().type() != QSqlError::NoError) return fail(describeSqlError(q.lastError()));
    return out;
}

Result<QList<StudentRankRow>> studentRankRows(ScoreStore &store, const QStringList &columns,
                                                     const QString &student, const QString &className)
{
    QString statement = QStringLiteral("select 成绩名称");
    for (const QString &c : columns)
        statement += QStringLiteral(", ") + quoteIdentifier(c);
    statement += QStringLiteral(" from gy_cj where 姓名=? and 班级=? order by ID");
    QSqlQuery q(store.database());
    if (Status s = run(q, statement, {student, className}); !s) return s.failure();
    QList<StudentRankRow> out;
    while (q.next()) {
        StudentRankRow row{q.value(0).toString(), {}};
        for (qsizetype k = 0; k < columns.size(); ++k)
            row.values.append(q.value(int(k) + 1));
        out.append(std::move(row));
    }
    return out;
}

} // namespace marqivo
