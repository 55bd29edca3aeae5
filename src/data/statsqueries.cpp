// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/statsqueries.h"

#include "data/rowscan.h"
#include "data/scorecounting.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <vector>

namespace marqivo {

namespace {

// Runs a prepared read; the reason in the user's words when it fails.
Status run(QSqlQuery &q, const QString &statement, const QVariantList &values)
{
    // Forward-only is set before prepare so the driver need not keep rows already read; every
    // caller reads its rows once in order.
    q.setForwardOnly(true);
    if (!q.prepare(statement)) return sqlFailure(q.lastError());
    // Bound by position, in the order of the '?' marks in the statement.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) return sqlFailure(q.lastError());
    return {};
}

std::optional<double> realOf(const QVariant &v)
{
    // NULL and a value that does not convert to a number both give no value, so avg over no scores
    // shows as empty.
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

// A score as the grid shows it and the band count reads it back; NaN for no score.
double scoreOf(const QVariant &v)
{
    // A cell that is not a number is read through textToNumber, as the grid reads it, rather than
    // being dropped.
    if (v.isNull()) return std::numeric_limits<double>::quiet_NaN();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : textToNumber(v.toString());
}

} // namespace

namespace {

// The engine's own grouped counts: for cells that are not numbers, whose comparisons only the
// engine decides.
Result<RateCounts> groupedRateCounts(ScoreStore &store, const ScoreCounting &counting,
                                     const QStringList &subjects, const QList<RateThresholds> &thresholds,
                                     const QString &exam)
{
    QStringList sums;
    QVariantList values;
    // Five sums per subject, in the layout rateCountsPerSubject gives: at or above excellent, at
    // or above pass, below low, scores present and not absent, absences. Only the first three
    // carry a '?', so three values per subject.
    for (qsizetype k = 0; k < subjects.size(); ++k) {
        const QString c = counting.value(subjects[k]);
        // Subjects beyond the thresholds list get default-constructed thresholds.
        const RateThresholds t = k < thresholds.size() ? thresholds[k] : RateThresholds{};
        sums << QStringLiteral("sum(case when %1>=? then 1 else 0 end)").arg(c)
             << QStringLiteral("sum(case when %1>=? then 1 else 0 end)").arg(c)
             << QStringLiteral("sum(case when %1<? then 1 else 0 end)").arg(c)
             << QStringLiteral("sum(case when %1 is not null and %2=0 then 1 else 0 end)")
                    .arg(c, counting.absent(subjects[k]))
             << QStringLiteral("sum(%1)").arg(counting.absent(subjects[k]));
        values << t.excellent << t.pass << t.low;
    }
    QString statement = QStringLiteral("select 班级");
    for (const QString &s : sums)
        statement += QStringLiteral(", ") + s;
    statement += QStringLiteral(" from gy_cj");
    if (!exam.isEmpty()) {
        statement += QStringLiteral(" where 成绩名称=?");
        // The exam goes after every threshold value because its '?' comes after those of the
        // select list.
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
        // Column 0 is the class; the sums start at column 1.
        for (int i = 0; i < n; ++i)
            counts.append(q.value(i + 1).toInt());
        // A NULL class reads as the empty text, and insert replaces an earlier group of that name,
        // so the later of the two groups keeps its counts.
        out.insert(q.value(0).toString(), counts);
    }
    return out;
}

} // namespace

// Rows of one class after another share their group: a class is looked up only where it changes.
// NULL and the empty text are separate groups, as the engine groups them.
class ClassGroups
{
public:
    // The group of a row's class, made on first sight; `first` is the row's ID where known.
    int groupOf(QStringView cls)
    {
        // Rows of one class in a row return the cached group here without a hash lookup; the null
        // flag is compared too, since a null and an empty view compare equal.
        if (m_current >= 0 && cls.isNull() == m_currentNull && cls == m_currentName) return m_current;
        const QString name = cls.toString();
        // A separate table for NULL keeps NULL and "" apart as two groups.
        auto &index = cls.isNull() ? m_nullIndex : m_index;
        auto it = index.constFind(name);
        if (it == index.constEnd()) {
            // Groups are numbered 0, 1, 2… in order of first sight; callers grow their per-group
            // data exactly when a returned number equals its size.
            it = index.insert(name, int(m_names.size()));
            m_names.append(name);
            m_isNull.append(cls.isNull());
        }
        m_current = *it;
        m_currentName = name;
        m_currentNull = cls.isNull();
        return m_current;
    }
    int size() const { return int(m_names.size()); }
    const QString &name(int g) const { return m_names[g]; }
    bool isNull(int g) const { return m_isNull[g]; }

private:
    QHash<QString, int> m_index, m_nullIndex;
    QStringList m_names;
    QList<bool> m_isNull;
    int m_current = -1;
    QString m_currentName;
    bool m_currentNull = false;
};

Result<RateCounts> threeRateCounts(ScoreStore &store, const QStringList &subjects,
                                   const QList<RateThresholds> &thresholds, const QString &exam)
{
    const auto counting = scoreCounting(store);
    if (!counting) return counting.failure();
    // One pass over the rows of the exam (or of every exam), five counts per subject and class.
    const int n = int(subjects.size());
    // Column 0 is the class text; then n counted values and n absence flags, read as numbers
    // v[0..n-1] and v[n..2n-1].
    RowQuery query{QStringLiteral("班级"), {}, {}};
    for (const QString &s : subjects)
        query.columns += QStringLiteral(", ") + counting->value(s);
    for (const QString &s : subjects)
        query.columns += QStringLiteral(", ") + counting->absent(s);
    if (!exam.isEmpty()) {
        query.where = QStringLiteral("成绩名称=?");
        query.values << exam;
    }
    // Thresholds copied into a vector of n, default thresholds where the list is shorter.
    std::vector<RateThresholds> t(static_cast<size_t>(n));
    for (int k = 0; k < n && k < thresholds.size(); ++k)
        t[size_t(k)] = thresholds[k];
    ClassGroups groups;
    std::vector<std::vector<int>> counts;
    const auto scanned = scanRows(store, query, 1, 2 * n, [&](const QStringView *texts, const double *v) {
        const int g = groups.groupOf(texts[0]);
        // A new group gets five zeroed counts per subject.
        if (g == int(counts.size())) counts.emplace_back(size_t(rateCountsPerSubject * n), 0);
        int *c = counts[size_t(g)].data();
        // A NULL (NaN) is none of the three and not counted, as the comparisons in SQL give.
        for (int k = 0; k < n; ++k, c += rateCountsPerSubject) {
            // Every comparison with NaN is false, so a missing score adds 0 to each count.
            // Example: score 85 with excellent 90, pass 60, low 40 adds 0, 1, 0, and 1 to the
            // fourth count when not absent.
            c[0] += v[k] >= t[size_t(k)].excellent;
            c[1] += v[k] >= t[size_t(k)].pass;
            c[2] += v[k] < t[size_t(k)].low;
            // An absence flag is taken as set when above 0.5, so 1 counts and 0 does not.
            const bool absent = v[n + k] > 0.5;
            c[3] += v[k] == v[k] && !absent;
            c[4] += absent;
        }
    });
    if (!scanned.ok()) return scanned.failure();
    // When the scan yields false rather than an error, the engine's grouped statement gives the
    // same counts instead.
    if (!*scanned) return groupedRateCounts(store, *counting, subjects, thresholds, exam);
    RateCounts out;
    // A class stored both as NULL and as the empty text reads as one name: the empty text's
    // counts, as the grouped statement's later group always gave.
    for (int g = 0; g < groups.size(); ++g) {
        // Whichever of NULL and "" comes first, the empty text's counts end up in the result: an
        // earlier NULL entry is overwritten, a later one skipped.
        if (groups.isNull(g) && out.contains(groups.name(g))) continue;
        out.insert(groups.name(g), QList<int>(counts[size_t(g)].begin(), counts[size_t(g)].end()));
    }
    return out;
}

Result<QHash<QString, int>> examClassSizes(ScoreStore &store, const QString &exam, int examCount)
{
    QSqlQuery q(store.database());
    if (!exam.isEmpty()) {
        // Distinct names, so a student with two rows in the exam counts once.
        if (Status s = run(q,
                           QStringLiteral("select 班级, count(distinct 姓名) from gy_cj where 成绩名称=? "
                                          "group by 班级"),
                           {exam});
            !s)
            return s.failure();
        QHash<QString, int> out;
        while (q.next())
            out.insert(q.value(0).toString(), q.value(1).toInt());
        // next() also ends on a read failure; checked so a partial result is not returned as
        // complete.
        if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
        return out;
    }
    // Every exam: the sum of the class's size in each exam over the number of exams, rounded down.
    if (Status s = run(
            q, QStringLiteral("select 班级, count(distinct 姓名) from gy_cj group by 班级, 成绩名称"), {});
        !s)
        return s.failure();
    // Example: class A with 40 names in one exam and 42 in another, examCount 2, gives 82 / 2 =
    // 41. The sum covers only exams where the class has rows, but is divided by the caller's
    // examCount; 0 leaves the sum whole.
    QHash<QString, qint64> sums;
    while (q.next())
        sums[q.value(0).toString()] += q.value(1).toLongLong();
    if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    QHash<QString, int> out;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        out.insert(it.key(), examCount > 0 ? int(it.value() / examCount) : int(it.value()));
    return out;
}

namespace {

Result<QList<ClassAverages>> groupedAverages(ScoreStore &store, const ScoreCounting &counting,
                                             const QStringList &subjects, const QString &exam)
{
    // Three columns per subject: average, number of scores and number of absences, read at 3k+1,
    // 3k+2 and 3k+3; classes in order of their first row.
    QString statement = QStringLiteral("select 班级");
    for (const QString &s : subjects)
        statement +=
            QStringLiteral(", avg(%1), count(%1), sum(%2)").arg(counting.value(s), counting.absent(s));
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
        ClassAverages c{q.value(0).toString(), {}, {}, {}};
        for (int k = 0; k < int(subjects.size()); ++k) {
            c.averages.append(realOf(q.value(3 * k + 1)));
            const int absent = q.value(3 * k + 3).toInt();
            // Those who sat: an absence counted as 0 is among the counted scores.
            c.sat.append(q.value(3 * k + 2).toInt() - (counting.absentAsZero() ? absent : 0));
            c.absent.append(absent);
        }
        out.append(std::move(c));
    }
    return out;
}

} // namespace

Result<QList<ClassAverages>> classAverages(ScoreStore &store, const QStringList &subjects,
                                           const QString &exam)
{
    const auto counting = scoreCounting(store);
    if (!counting) return counting.failure();
    // One pass: per class and subject the sum, the number of scores and of absences; classes in
    // order of their first row.
    const int n = int(subjects.size());
    // ID is read as a number at v[0], so scores sit at v[1..n] and absence flags at v[n+1..2n].
    RowQuery query{QStringLiteral("班级, ID"), {}, {}};
    for (const QString &s : subjects)
        query.columns += QStringLiteral(", ") + counting->value(s);
    for (const QString &s : subjects)
        query.columns += QStringLiteral(", ") + counting->absent(s);
    if (!exam.isEmpty()) {
        query.where = QStringLiteral("成绩名称=?");
        query.values << exam;
    }
    struct Sums
    {
        double firstId;
        std::vector<double> sum;
        std::vector<qint64> count;
        std::vector<qint64> absent;
    };
    ClassGroups groups;
    std::vector<Sums> sums;
    const auto scanned = scanRows(store, query, 1, 2 * n + 1, [&](const QStringView *texts, const double *v) {
        const int g = groups.groupOf(texts[0]);
        if (g == int(sums.size()))
            sums.push_back({v[0], std::vector<double>(size_t(n)), std::vector<qint64>(size_t(n)),
                            std::vector<qint64>(size_t(n))});
        Sums &c = sums[size_t(g)];
        c.firstId = std::min(c.firstId, v[0]);
        for (int k = 0; k < n; ++k) {
            c.absent[size_t(k)] += v[n + k + 1] > 0.5;
            // NaN (no score) adds to neither sum nor count, as avg and count skip NULL in SQL.
            if (v[k + 1] != v[k + 1]) continue;
            c.sum[size_t(k)] += v[k + 1];
            ++c.count[size_t(k)];
        }
    });
    if (!scanned.ok()) return scanned.failure();
    if (!*scanned) return groupedAverages(store, *counting, subjects, exam);
    // Sorting groups by their smallest ID gives the same order as the grouped statement's `order
    // by min(ID)`.
    std::vector<int> order(size_t(groups.size()));
    for (int g = 0; g < groups.size(); ++g)
        order[size_t(g)] = g;
    std::sort(order.begin(), order.end(),
              [&sums](int a, int b) { return sums[size_t(a)].firstId < sums[size_t(b)].firstId; });
    QList<ClassAverages> out;
    for (int g : order) {
        ClassAverages c{groups.name(g), {}, {}, {}};
        const Sums &s = sums[size_t(g)];
        for (int k = 0; k < n; ++k) {
            // A subject without any score in the class has no average rather than 0.
            c.averages.append(s.count[size_t(k)] > 0
                                  ? std::optional<double>(s.sum[size_t(k)] / double(s.count[size_t(k)]))
                                  : std::nullopt);
            const int absent = int(s.absent[size_t(k)]);
            // Those who sat: an absence counted as 0 is among the counted scores.
            c.sat.append(int(s.count[size_t(k)]) - (counting->absentAsZero() ? absent : 0));
            c.absent.append(absent);
        }
        out.append(std::move(c));
    }
    return out;
}

Result<QList<ClassAverages>> classAveragesRanked(ScoreStore &store, const QString &subject,
                                                 const QString &exam)
{
    const auto counting = scoreCounting(store);
    if (!counting) return counting.failure();
    const QString c = counting->value(subject);
    // The order is made here, not by the engine: the engines disagree on where a class without
    // any score (an empty average) goes; it goes last, as it always has.
    const QString statement = QStringLiteral("select 班级, avg(%1) as aa from gy_cj where 成绩名称=? group "
                                             "by 班级 order by min(ID)")
                                  .arg(c);
    QSqlQuery q(store.database());
    if (Status s = run(q, statement, {exam}); !s) return s.failure();
    QList<ClassAverages> out;
    while (q.next())
        out.append({q.value(0).toString(), {realOf(q.value(1))}, {}, {}});
    // Higher average first, no average last. Example: A 80, B none, C 90 gives C, A, B; two
    // classes without an average keep their first-row order.
    std::stable_sort(out.begin(), out.end(), [](const ClassAverages &a, const ClassAverages &b) {
        const std::optional<double> &x = a.averages.first(), &y = b.averages.first();
        if (!y) return bool(x);
        return x && *x > *y;
    });
    return out;
}

namespace {

// The columns over the rows of the filter.
RowQuery extremeQuery(const QStringList &columns, const ExtremeFilter &filter)
{
    // Where stays empty when no filter field is set, so every row is read.
    RowQuery query{columns.join(QLatin1Char(',')), {}, {}};
    QStringList conditions;
    if (!filter.exam.isEmpty()) {
        conditions << QStringLiteral("成绩名称=?");
        query.values << filter.exam;
    }
    if (!filter.className.isEmpty()) {
        conditions << QStringLiteral("班级=?");
        query.values << filter.className;
    }
    if (!filter.student.isEmpty()) {
        conditions << QStringLiteral("姓名=?");
        query.values << filter.student;
    }
    query.where = conditions.join(QStringLiteral(" and "));
    return query;
}

Result<QList<QList<std::optional<double>>>> engineAggregates(ScoreStore &store, const ScoreCounting &counting,
                                                             const QStringList &subjects,
                                                             const ExtremeFilter &filter)
{
    // The order must match the Aggregate indexes that out is read by; the last SUM is taken over
    // the absence expression, the others over the counted value.
    static const char *const functions[aggregateCount] = {"COUNT", "SUM", "avg", "MAX", "MIN", "SUM"};
    QStringList columns;
    for (int a = 0; a < aggregateCount; ++a)
        for (const QString &s : subjects)
            columns << QStringLiteral("%1(%2)").arg(QLatin1String(functions[a]), a == int(Aggregate::Absent)
                                                                                     ? counting.absent(s)
                                                                                     : counting.value(s));
    // Six lists, empty when there are no subjects, so no statement is built without columns.
    QList<QList<std::optional<double>>> out(aggregateCount);
    if (subjects.isEmpty()) return out;

    const RowQuery query = extremeQuery(columns, filter);
    QSqlQuery q(store.database());
    if (Status s = run(q, rowStatement(query), query.values); !s) return s.failure();
    const int n = int(subjects.size());
    // Without group by the statement gives one row; if none comes back every entry is empty.
    const bool any = q.next();
    for (int a = 0; a < aggregateCount; ++a)
        for (int k = 0; k < n; ++k)
            out[a].append(any ? realOf(q.value(a * n + k)) : std::nullopt);
    return out;
}

} // namespace

Result<QList<QList<std::optional<double>>>> extremeAggregates(ScoreStore &store, const QStringList &subjects,
                                                              const ExtremeFilter &filter)
{
    // Six empty lists, one per aggregate, without a query when there are no subjects.
    QList<QList<std::optional<double>>> out(aggregateCount);
    if (subjects.isEmpty()) return out;
    const auto counting = scoreCounting(store);
    if (!counting) return counting.failure();
    QStringList columns;
    for (const QString &s : subjects)
        columns << counting->value(s);
    for (const QString &s : subjects)
        columns << counting->absent(s);
    const RowQuery query = extremeQuery(columns, filter);

    // One pass: count, sum, largest and smallest of each subject; the average is the sum over
    // the count, as the engines compute it.
    const int n = int(subjects.size());
    std::vector<qint64> count(size_t(n), 0), absent(size_t(n), 0);
    std::vector<double> sum(size_t(n), 0), most(size_t(n), 0), least(size_t(n), 0);
    const auto scanned = scanRows(store, query, 0, 2 * n, [&](const QStringView *, const double *v) {
        for (size_t k = 0; k < size_t(n); ++k) {
            // Absences are counted for every row, whether or not the score is there.
            absent[k] += v[size_t(n) + k] > 0.5;
            if (v[k] != v[k]) continue;
            // The first score seeds sum, largest and smallest, so the zero they start from never
            // wins a max or min, for example with negative scores.
            if (count[k]++ == 0) {
                sum[k] = most[k] = least[k] = v[k];
                continue;
            }
            sum[k] += v[k];
            most[k] = std::max(most[k], v[k]);
            least[k] = std::min(least[k], v[k]);
        }
    });
    if (!scanned.ok()) return scanned.failure();
    if (!*scanned) return engineAggregates(store, *counting, subjects, filter);
    // Count and absences are always numbers (0 when none); sum, average, max and min are empty for
    // a subject without any score, as the engine's aggregates give NULL.
    for (size_t k = 0; k < size_t(n); ++k) {
        const bool any = count[k] > 0;
        out[int(Aggregate::Count)].append(double(count[k]));
        out[int(Aggregate::Sum)].append(any ? std::optional<double>(sum[k]) : std::nullopt);
        out[int(Aggregate::Average)].append(any ? std::optional<double>(sum[k] / double(count[k]))
                                                : std::nullopt);
        out[int(Aggregate::Max)].append(any ? std::optional<double>(most[k]) : std::nullopt);
        out[int(Aggregate::Min)].append(any ? std::optional<double>(least[k]) : std::nullopt);
        out[int(Aggregate::Absent)].append(double(absent[k]));
    }
    return out;
}

Result<SelectionScores> selectionScores(ScoreStore &store, const QStringList &subjects,
                                        const Selection &selection)
{
    const auto counting = scoreCounting(store);
    if (!counting) return counting.failure();
    QStringList columns;
    for (const QString &s : subjects)
        columns << counting->value(s);
    for (const QString &s : subjects)
        columns << counting->absent(s);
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
    // A student is read across every exam, filtered by class and name only.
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
    SelectionScores out;
    const int n = int(subjects.size());
    out.absent = QList<int>(n, 0);
    out.sat = QList<int>(n, 0);
    while (q.next()) {
        QList<double> row;
        row.reserve(n);
        for (int k = 0; k < n; ++k) {
            row.append(scoreOf(q.value(k)));
            // A row counts as sat only when not absent and its score reads as a number (NaN is the
            // one value not equal to itself).
            const bool absent = q.value(n + k).toInt() != 0;
            out.absent[k] += absent;
            out.sat[k] += !absent && row.last() == row.last();
        }
        out.rows.append(std::move(row));
    }
    // Checked after the loop because next() also returns false on a read failure.
    if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    return out;
}

Result<QList<StudentRankRow>> studentRankRows(ScoreStore &store, const QStringList &columns,
                                              const QString &student, const QString &className)
{
    // One row per exam of the student, in ID order; column names are quoted and the values kept as
    // stored, not converted to numbers.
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
