// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/rowtotals.h"

#include "data/absence.h"
#include "data/rules.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace marqivo {

// Finds blanks and absences with v != v, which is true only for NaN, and skips them. The flag
// `any` separates a row with no score, which yields the blank NaN, from one whose scores add up to
// 0. For example, {80, NaN, 70} gives 150 and {NaN, NaN} gives blank.
double sumOfScores(const double *v, int S)
{
    double total = 0;
    bool any = false;
    for (int k = 0; k < S; ++k) {
        if (v[k] != v[k]) continue;
        total += v[k];
        any = true;
    }
    return any ? total : absence::blankNumber();
}

double sumOfMain(const double *v, int S, const QList<int> &mainSubjects)
{
    double total = 0;
    bool any = false;
    for (int p : mainSubjects) {
        // Positions outside 1..S are skipped before indexing, so they can never read past `v`.
        // With S = 2 and main subjects {1, 3}, only v[0] counts.
        if (p < 1 || p > S || v[p - 1] != v[p - 1]) continue;
        total += v[p - 1];
        any = true;
    }
    return any ? total : absence::blankNumber();
}

RowTotalsLayout rowTotalsLayout(const QList<Field> &fields, const QList<int> &mainSubjects)
{
    RowTotalsLayout out;
    QString mainColumn, mainRank;
    // Every Double field from the first subject on is a subject or one of the two totals. A Long
    // field right after a Double is taken as that Double's rank column, so a total without a Long
    // after it gets an empty rank.
    for (qsizetype i = layout::fieldOf(layout::FirstSubjectAt); i < fields.size(); ++i) {
        const Field &f = fields[i];
        if (f.type != FieldType::Double) continue;
        const QString rank =
            i + 1 < fields.size() && fields[i + 1].type == FieldType::Long ? fields[i + 1].name : QString();
        if (f.name == layout::totalColumn) {
            out.total = f.name;
            out.totalRank = rank;
        } else if (f.name == layout::mainTotalColumn) {
            mainColumn = f.name;
            mainRank = rank;
        } else {
            out.subjects.append(f.name);
        }
    }
    // Positions are checked against the subjects found, which leaves out the total columns.
    // Out-of-range positions and duplicates are dropped, and the list is sorted, so {3, 1, 3, 9}
    // over 4 subjects becomes {1, 3}.
    for (int p : mainSubjects)
        if (p >= 1 && p <= out.subjects.size() && !out.mainSubjects.contains(p)) out.mainSubjects.append(p);
    std::sort(out.mainSubjects.begin(), out.mainSubjects.end());
    // Without a main subject chosen 主总 cannot be told: it is left as it is.
    if (!mainColumn.isEmpty() && !out.mainSubjects.isEmpty()) {
        out.mainTotal = mainColumn;
        out.mainTotalRank = mainRank;
    }
    return out;
}

bool totalHolds(const QVariant &stored, double total)
{
    // A NULL total holds only when the computed one is NaN. Otherwise both values are rounded to 6
    // decimals and compared within 1e-7, so a stored 150.0000001 still holds for 150.
    if (stored.isNull()) return total != total;
    return total == total && realEqual(roundTo(stored.toDouble(), 6), roundTo(total, 6));
}

namespace {

QVariant totalValue(double v)
{
    // A NaN total is written as a NULL of Double type, never as a NaN value.
    return v == v ? QVariant(v) : QVariant(QMetaType(QMetaType::Double));
}

// A total's rank as it stays after its total was written: a marker goes (a total is never an
// absence), and so does the rank of a total that is no more; the exam's ranking gives the rest.
QVariant keptRank(const QVariant &stored, double total)
{
    // A negative stored rank counts as a marker and becomes NULL, as does the rank of a NaN total.
    // A rank of 3 beside a total of 150 is kept unchanged.
    if (total != total || (!stored.isNull() && stored.toLongLong() < 0))
        return QVariant(QMetaType(QMetaType::LongLong));
    return stored;
}

} // namespace

Result<QHash<qint64, RowTotalValues>> storeRowTotals(ScoreStore &store, const RowTotalsLayout &totals,
                                                     const QList<qint64> &ids)
{
    QHash<qint64, RowTotalValues> out;
    if (!totals.any() || ids.isEmpty()) return out;
    // The columns read: the subjects, then each total with its rank (where it has one).
    QStringList written;
    const auto add = [&written](const QString &total, const QString &rank) {
        if (total.isEmpty()) return;
        // The order of `written` fixes three things at once: the tail of the select's columns, the
        // order in which `settle` consumes them, and the bind order of the update.
        written << total;
        if (!rank.isEmpty()) written << rank;
    };
    add(totals.total, totals.totalRank);
    add(totals.mainTotal, totals.mainTotalRank);
    QStringList read;
    for (const QString &name : totals.subjects + written)
        read << quoteIdentifier(name);
    QStringList assignments;
    for (const QString &name : written)
        assignments << quoteIdentifier(name) + QStringLiteral("=?");
    // Prepared once, then bound for each changed row: the written values first, the ID in the last
    // mark.
    QSqlQuery update(store.database());
    if (!update.prepare(QStringLiteral("update gy_cj set %1 where %2=?")
                            .arg(assignments.join(QLatin1Char(',')), layout::idColumn)))
        return sqlFailure(update.lastError());

    const int S = int(totals.subjects.size());
    const bool withTotal = !totals.total.isEmpty();
    const bool withMain = !totals.mainTotal.isEmpty();
    // Holds at least one element, so v.data() stays a valid pointer for a table with no subject
    // columns.
    std::vector<double> v(size_t(std::max(S, 1)));
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    constexpr qsizetype chunk = 64;
    qsizetype prepared = 0;
    // IDs are read in chunks of 64 through an IN list. The select is prepared again only when the
    // chunk size changes. For example, 150 IDs run as 64, 64 and 22 and are prepared twice.
    for (qsizetype from = 0; from < ids.size(); from += chunk) {
        const qsizetype count = std::min(chunk, ids.size() - from);
        if (count != prepared) {
            const QStringList marks(count, QStringLiteral("?"));
            if (!q.prepare(
                    QStringLiteral("select %1, %2 from gy_cj where %1 in (%3)")
                        .arg(layout::idColumn, read.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
                return sqlFailure(q.lastError());
            prepared = count;
        }
        for (qsizetype i = 0; i < count; ++i)
            q.bindValue(int(i), ids[from + i]);
        if (!q.exec()) return sqlFailure(q.lastError());
        struct Change
        {
            qint64 id;
            QVariantList values;
        };
        QList<Change> changes;
        // Column 0 is the ID, columns 1..S are the subjects, and the written total and rank
        // columns start at S + 1.
        while (q.next()) {
            for (int k = 0; k < S; ++k) {
                const QVariant score = q.value(k + 1);
                v[size_t(k)] = score.isNull() ? absence::blankNumber() : score.toDouble();
            }
            const RowTotalValues now{withTotal ? sumOfScores(v.data(), S) : absence::blankNumber(),
                                     withMain ? sumOfMain(v.data(), S, totals.mainSubjects)
                                              : absence::blankNumber()};
            const qint64 id = q.value(0).toLongLong();
            // Every row found is returned, changed or not. An ID with no row in gy_cj is simply
            // absent from the result.
            out.insert(id, now);
            QVariantList values;
            bool differs = false;
            int at = S + 1;
            const auto settle = [&](double total, bool ranked) {
                const QVariant stored = q.value(at++);
                differs = differs || !totalHolds(stored, total);
                values << totalValue(total);
                if (!ranked) return;
                const QVariant rank = q.value(at++);
                const QVariant kept = keptRank(rank, total);
                // `kept` is either the stored rank or NULL, so comparing their nullness is enough
                // to see a change.
                differs = differs || kept.isNull() != rank.isNull();
                values << kept;
            };
            if (withTotal) settle(now.total, !totals.totalRank.isEmpty());
            if (withMain) settle(now.mainTotal, !totals.mainTotalRank.isEmpty());
            // Updates are collected here and run only after this chunk's select has been stepped
            // to its end.
            if (differs) changes.append({id, values});
        }
        // A failed step ends the while loop just as the end of the rows does, so the error is
        // checked only here.
        if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
        for (const Change &c : changes) {
            for (int i = 0; i < c.values.size(); ++i)
                update.bindValue(i, c.values[i]);
            // The ID goes after the values, matching the single mark of the update's `where`.
            update.bindValue(int(c.values.size()), c.id);
            if (!update.exec()) return sqlFailure(update.lastError());
        }
    }
    return out;
}

} // namespace marqivo
