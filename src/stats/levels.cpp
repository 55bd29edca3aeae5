// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/levels.h"

#include "data/changes.h"
#include "data/gradesettings.h"
#include "data/rights.h"

#include <QSet>
#include <cmath>

namespace marqivo {

namespace {

// These are the words before the colon in a rule's text form, as read by parseLevelRule and
// written by levelRuleText.
const QString shareName = QStringLiteral("share");
const QString positionName = QStringLiteral("position");

// "A=85,B=70,C=60,D" into letters and limits; false when it is not of that form.
bool parseLevels(const QString &text, LevelRule &rule)
{
    // Only the form is checked here: order, ranges and letters are left to levelRuleProblem.
    // "A=85,B=70,C=60,D" gives letters A, B, C, D and limits 85, 70, 60.
    rule.letters.clear();
    rule.limits.clear();
    const QStringList parts = text.split(QLatin1Char(','));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const bool last = i == parts.size() - 1;
        // Every part but the last must hold '=' and the last must not, so "A,B=70" fails at its
        // first part and "A=85,B=70" fails at its last.
        if (last != (eq < 0)) return false;
        if (last) {
            rule.letters << part;
            break;
        }
        double limit = 0;
        // The text after '=' must parse as a number and be finite.
        if (!parseWholeNumber(part.mid(eq + 1), &limit) || !std::isfinite(limit)) return false;
        rule.letters << part.left(eq).trimmed();
        rule.limits << limit;
    }
    return true;
}

// This is the inverse of parseLevels: letters without a limit are written bare.
QString levelsText(const LevelRule &rule)
{
    QStringList parts;
    for (qsizetype i = 0; i < rule.letters.size(); ++i)
        parts << (i < rule.limits.size() ? rule.letters[i] + QLatin1Char('=') + numberText(rule.limits[i])
                                         : rule.letters[i]);
    return parts.join(QLatin1Char(','));
}

} // namespace

QString levelRuleProblem(const LevelRule &rule)
{
    // Letters may not contain ',', '=' or ':' because those separate the parts of the text form
    // "kind:letter=limit,…".
    if (rule.letters.size() < 2) return leveltexts::tooFew;
    if (rule.limits.size() != rule.letters.size() - 1) return leveltexts::badLetter;
    QSet<QString> seen;
    for (const QString &letter : rule.letters) {
        if (letter.isEmpty() || letter.contains(QLatin1Char(',')) || letter.contains(QLatin1Char('=')) ||
            letter.contains(QLatin1Char(':')) || seen.contains(letter))
            return leveltexts::badLetter;
        seen.insert(letter);
    }
    if (rule.kind == LevelKind::ByShare) {
        for (qsizetype i = 0; i < rule.limits.size(); ++i) {
            const double l = rule.limits[i];
            // By share, each limit lies in (0, 100] and is strictly below the one before, so 85,
            // 70, 70 is refused.
            if (l <= 0 || l > 100 || (i > 0 && l >= rule.limits[i - 1])) return leveltexts::notDescending;
        }
    } else {
        double sum = 0;
        for (double l : rule.limits) {
            if (l <= 0) return leveltexts::overlapping;
            sum += l;
        }
        // By position, each part is positive and the parts sum to at most 100, with a small
        // tolerance for floating sums. For 20 + 30 + 30 = 80, the last letter takes the remaining
        // 20.
        if (sum > 100 + 1e-9) return leveltexts::overlapping;
    }
    return {};
}

Result<LevelRule> parseLevelRule(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    LevelRule rule;
    const QString kind = text.left(colon).trimmed();
    // The kind is the trimmed text before the first colon and must be exactly "share" or
    // "position".
    if (colon < 0 || (kind != shareName && kind != positionName) || !parseLevels(text.mid(colon + 1), rule))
        return fail(leveltexts::badRule.arg(text));
    rule.kind = kind == shareName ? LevelKind::ByShare : LevelKind::ByPosition;
    const QString problem = levelRuleProblem(rule);
    // Form errors quote the whole text, while an unusable rule quotes the reason instead.
    if (!problem.isEmpty()) return fail(leveltexts::badRule.arg(problem));
    return rule;
}

QString levelRuleText(const LevelRule &rule)
{
    return (rule.kind == LevelKind::ByShare ? shareName : positionName) + QLatin1Char(':') + levelsText(rule);
}

QString levelSection(const QString &databaseFileName)
{
    return databaseFileName + settingsection::levelRule;
}

Result<LevelRule> loadLevelRule(const GradeSettings &grade)
{
    const auto stored = grade.read(settingsection::levelRule);
    if (!stored) return stored.failure();
    QString kind;
    QString levels;
    // If a key appears twice, the later value wins.
    for (const auto &[key, value] : *stored) {
        if (key == leveltexts::kindKey) kind = value;
        if (key == leveltexts::levelsKey) levels = value;
    }
    // A missing or unknown kind falls back to the by-share default. A known kind with no levels
    // gives that kind's default.
    if (kind.isEmpty()) return LevelRule::byShare();
    LevelRule rule;
    if (kind != leveltexts::byShareWord && kind != leveltexts::byPositionWord) return LevelRule::byShare();
    rule.kind = kind == leveltexts::byShareWord ? LevelKind::ByShare : LevelKind::ByPosition;
    if (levels.isEmpty())
        return rule.kind == LevelKind::ByShare ? LevelRule::byShare() : LevelRule::byPosition();
    // A rule edited by hand into something unusable must not give wrong levels.
    if (!parseLevels(levels, rule) || !levelRuleProblem(rule).isEmpty()) return LevelRule::byShare();
    return rule;
}

Status saveLevelRule(UserRole role, const GradeLocation &grade, const LevelRule &rule, Changes *changes)
{
    // The role is checked, then the rule, before anything is written.
    if (!mayChangeGrade(role)) return guestRefusedFailure();
    const QString problem = levelRuleProblem(rule);
    if (!problem.isEmpty()) return fail(leveltexts::badRule.arg(problem));
    const IniValues values = {{leveltexts::kindKey, rule.kind == LevelKind::ByShare
                                                        ? leveltexts::byShareWord
                                                        : leveltexts::byPositionWord},
                              {leveltexts::levelsKey, levelsText(rule)}};
    if (Status written = GradeSettings(grade).write({{settingsection::levelRule, values}}); !written)
        return fail(leveltexts::notWritten.arg(written.error()));
    // Changes are announced only after the write succeeded.
    Changes::settings(changes);
    return {};
}

QList<std::optional<QString>> columnLevels(const LevelRule &rule, const QList<std::optional<double>> &values,
                                           double fullMark)
{
    QList<std::optional<QString>> levels(values.size());
    // An empty rule gives every value no level.
    if (rule.letters.isEmpty()) return levels;
    if (rule.kind == LevelKind::ByShare) {
        // Written as !(fullMark > 0), this also refuses NaN.
        if (!(fullMark > 0)) return levels;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!values[i]) continue;
            qsizetype k = 0;
            // Exactly 85 % of the full mark is an A: the limit is compared with the usual tolerance.
            while (k < rule.limits.size() && *values[i] < fullMark * rule.limits[k] / 100.0 - 1e-7)
                ++k;
            levels[i] = rule.letters[k];
        }
        return levels;
    }
    // Ranks cover only the present scores, and n counts only them, so missing scores neither take
    // a place nor shrink anyone's share.
    std::vector<double> present;
    for (const auto &v : values)
        if (v) present.push_back(*v);
    const std::vector<int> ranks = competitionRanks(present);
    const double n = double(present.size());
    std::size_t p = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i]) continue;
        // Ranks are consumed in the order of `present`, which follows the order of `values`.
        const int rank = ranks[p++];
        qsizetype k = 0;
        double cumulative = 0;
        for (; k < rule.limits.size(); ++k) {
            cumulative += rule.limits[k];
            // With 10 scores and parts 20, 30, 30, ranks up to 2 earn A, up to 5 B, up to 8 C, and
            // the rest D. Ranks 1, 2, 2, 4 give both rank-2 students A.
            if (rank <= n * cumulative / 100.0 + 1e-9) break;
        }
        levels[i] = rule.letters[k];
    }
    return levels;
}

} // namespace marqivo
