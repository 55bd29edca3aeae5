// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/scorecounting.h"

#include "data/absence.h"
#include "data/changes.h"
#include "data/gradesettings.h"
#include "data/rights.h"
#include "data/scorelayout.h"

namespace marqivo {

// Both lookups are keyed by the lower-cased column name, so value(), absent(), rankColumn() and
// isRankColumn() find a column whatever the case of the name they are given.
ScoreCounting::ScoreCounting(const QList<Field> &fields, bool absentAsZero) : m_absentAsZero(absentAsZero)
{
    // Each index i that scoreRankPairs returns, searching from the table field of the first
    // subject, is taken as a score field whose rank column is field i + 1. The rank keeps its own
    // spelling as the map's value, so it can be quoted as it stands.
    for (int i : absence::scoreRankPairs(fields, layout::fieldOf(layout::FirstSubjectAt))) {
        m_rankOf.insert(fields[i].name.toLower(), fields[i + 1].name);
        m_ranks.insert(fields[i + 1].name.toLower(), true);
    }
}

QString ScoreCounting::value(const QString &column) const
{
    const QString score = quoteIdentifier(column);
    const QString rank = rankColumn(column);
    // With the setting off, or for a column that has no rank, the quoted column is returned as it
    // is, so a blank cell stays null.
    if (!m_absentAsZero || rank.isEmpty()) return score;
    // An absence is a null score whose rank is below 0. For example, if 语文's rank column is 语名,
    // the result is (case when "语文" is null and "语名"<0 then 0 else "语文" end).
    return QStringLiteral("(case when %1 is null and %2<0 then 0 else %1 end)")
        .arg(score, quoteIdentifier(rank));
}

QString ScoreCounting::absent(const QString &column) const
{
    const QString rank = rankColumn(column);
    // A column without a rank is never absent, so the constant keeps counts of absences valid for
    // any column.
    if (rank.isEmpty()) return QStringLiteral("0");
    return QStringLiteral("(case when %1 is null and %2<0 then 1 else 0 end)")
        .arg(quoteIdentifier(column), quoteIdentifier(rank));
}

Result<bool> absentAsZero(const GradeSettings &grade)
{
    const auto v = grade.value(settingsection::counting, countingtexts::absentAsZeroKey);
    if (!v) return v.failure();
    // Only the text "1", after trimming, turns the old counting on. Any other stored text leaves
    // it off.
    return v->trimmed() == QLatin1String("1");
}

Result<ScoreCounting> scoreCounting(ScoreStore &store)
{
    const auto fields = store.fields();
    if (!fields) return fields.failure();
    const auto asZero = absentAsZero(GradeSettings(store));
    if (!asZero.ok()) return asZero.failure();
    return ScoreCounting(*fields, *asZero);
}

Status saveAbsentAsZero(UserRole role, const GradeSettings &grade, bool on, Changes *changes)
{
    // The role is checked before anything is written.
    if (!mayChangeGrade(role)) return guestRefusedFailure();
    const IniValues values = {
        {countingtexts::absentAsZeroKey, on ? QStringLiteral("1") : QStringLiteral("0")}};
    if (Status written = grade.write({{settingsection::counting, values}}); !written)
        return fail(countingtexts::notWritten.arg(written.error()));
    // The settings change is announced only after the write succeeded.
    Changes::settings(changes);
    return {};
}

} // namespace marqivo
