// SPDX-License-Identifier: GPL-3.0-or-later
// How statistics count a subject: over the students who sat it. A blank cell (a subject not
// taken) never counts; an absence counts only where the grade's setting "缺考按0分计入统计" asks
// for the old counting, as a score of 0. The statements of every statistic take a subject's value
// and its absences from here.
#pragma once

#include "data/result.h"
#include "data/scorestore.h"

#include <QHash>

namespace marqivo {

class Changes;
class GradeSettings;
enum class UserRole;

namespace countingtexts {
inline const QString absentAsZeroKey = QStringLiteral("缺考按0分计入统计");
inline const QString notWritten = QStringLiteral("统计规则没有保存:%1");
} // namespace countingtexts

class ScoreCounting
{
public:
    ScoreCounting() = default;
    ScoreCounting(const QList<Field> &fields, bool absentAsZero);

    bool absentAsZero() const { return m_absentAsZero; }
    // The SQL of a score column's value as statistics count it (the column quoted; with the old
    // counting an absence reads 0).
    QString value(const QString &column) const;
    // SQL that is 1 for an absence in a score column and 0 otherwise.
    QString absent(const QString &column) const;
    // The rank column after a score column; empty when it has none.
    QString rankColumn(const QString &column) const { return m_rankOf.value(column.toLower()); }
    // True for a rank column: its values below 1 are absences, never ranks.
    bool isRankColumn(const QString &column) const { return m_ranks.contains(column.toLower()); }

private:
    bool m_absentAsZero = false;
    QHash<QString, QString> m_rankOf; // score column (lower case) -> its rank column
    QHash<QString, bool> m_ranks;     // rank columns (lower case)
};

// The grade's counting: its columns and its setting.
Result<ScoreCounting> scoreCounting(ScoreStore &store);
// The setting alone ("1" kept for the old counting; default off).
Result<bool> absentAsZero(const GradeSettings &grade);
// Sets it (an administrator's change); announced to `changes` as a settings change.
Status saveAbsentAsZero(UserRole role, const GradeSettings &grade, bool on, Changes *changes);

} // namespace marqivo
