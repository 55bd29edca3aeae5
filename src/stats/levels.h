// SPDX-License-Identifier: GPL-3.0-or-later
// Levels (等级) in place of scores and ranks: a grade's level rule, kept with its full marks in
// the grade's settings (gradesettings.h), and the level of every student in every subject, 总分 and 主总 of
// an exam. Either by share of the subject's full mark (A ≥ 85 %, B ≥ 70 %, C ≥ 60 %, D below) or by position
// in the grade (A the top 20 %, B the next 30 %, C the next 30 %, D the rest).
#pragma once

#include "data/gradelocation.h"
#include "data/result.h"
#include "data/rules.h"
#include "data/session.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace marqivo {

class Changes;

class GradeSettings;

namespace leveltexts {
inline const QString sectionSuffix = QStringLiteral("等级规则");
inline const QString kindKey = QStringLiteral("方式");
inline const QString levelsKey = QStringLiteral("等级");
inline const QString byShareWord = QStringLiteral("满分比例");
inline const QString byPositionWord = QStringLiteral("年级名次");
inline const QString noFullMark = QStringLiteral("%1没有满分值,不评定等级.");
inline const QString badRule =
    QStringLiteral("等级规则写法不对:%1.例如 share:A=85,B=70,C=60,D 或 position:A=20,B=30,C=30,D.");
inline const QString notDescending = QStringLiteral("各等级的下限必须从高到低排列,并在0到100之间");
inline const QString overlapping = QStringLiteral("各等级所占比例必须大于0,合计不能超过100");
inline const QString badLetter = QStringLiteral("等级名称不能为空,不能重复,也不能含有逗号、等号或冒号");
inline const QString tooFew = QStringLiteral("至少要有两个等级");
inline const QString notWritten = QStringLiteral("等级规则没有保存:%1");
} // namespace leveltexts

enum class LevelKind { ByShare, ByPosition };

struct LevelRule
{
    LevelKind kind = LevelKind::ByShare;
    // One letter per level, best first; the last one takes everything below the others.
    QStringList letters = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("D")};
    // One number per letter but the last, in percent: by share, the lowest share of the full mark
    // that still earns the letter (descending); by position, the part of the grade the letter
    // takes after the letters above it (the parts add up to 100 at most).
    QList<double> limits = {85, 70, 60};

    static LevelRule byShare() { return {}; }
    static LevelRule byPosition() { return {LevelKind::ByPosition, byShare().letters, {20, 30, 30}}; }
    bool operator==(const LevelRule &) const = default;
};

// "share:A=85,B=70,C=60,D" or "position:A=20,B=30,C=30,D"; the reason when the text or its limits
// are wrong.
Result<LevelRule> parseLevelRule(const QString &text);
QString levelRuleText(const LevelRule &rule);
// The reason a rule cannot be used (limits that do not descend, parts that overlap, letters);
// empty when it can.
QString levelRuleProblem(const LevelRule &rule);

QString levelSection(const QString &databaseFileName); // a file grade's section in Lssj.ini: D + "等级规则"
// The grade's rule; the default (by share) when none is stored or the stored one is unusable.
Result<LevelRule> loadLevelRule(const GradeSettings &grade);
// Refuses a guest and an unusable rule, and writes nothing then; a rule written is announced to
// `changes`.
Status saveLevelRule(UserRole role, const GradeLocation &grade, const LevelRule &rule,
                     Changes *changes = nullptr);

// The levels of one column of an exam's scores (a subject, 总分 or 主总), one per value; no level
// for a missing score. By share, a full mark of 0 or less gives no level at all. By position the
// values are the whole grade's: a student earns the first letter whose cumulative part of the
// grade holds his competition rank, so tied students at a boundary all earn the better letter.
QList<std::optional<QString>> columnLevels(const LevelRule &rule, const QList<std::optional<double>> &values,
                                           double fullMark);

} // namespace marqivo
