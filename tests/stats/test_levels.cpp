// SPDX-License-Identifier: GPL-3.0-or-later
// Level rules: both rules at their limits, ties at a position boundary, a subject without a full
// mark, the rule's text and its checks, and its place in Lssj.ini.
#include <gtest/gtest.h>

#include "../common/testgrade.h"
#include "data/gradesettings.h"
#include "stats/levels.h"

#include <QFile>

using namespace marqivo;

namespace {

QStringList levelsOf(const LevelRule &rule, const QList<std::optional<double>> &values, double full)
{
    QStringList out;
    for (const auto &l : columnLevels(rule, values, full))
        out << (l ? *l : QStringLiteral("-"));
    return out;
}

} // namespace

TEST(Levels, ByShareMeetsEachLimitExactly)
{
    struct Case
    {
        double full;
        double value;
        const char *level;
    };
    const Case cases[] = {
        {100, 100, "A"},   {100, 85, "A"},   {100, 84.9, "B"},       {100, 70, "B"},    {100, 69.99, "C"},
        {100, 60, "C"},    {100, 59.5, "D"}, {100, 0, "D"},          {150, 127.5, "A"}, // exactly 85 % of 150
        {150, 127.4, "B"}, {120, 72, "C"},   {120, 71.9999999, "C"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(levelsOf(LevelRule::byShare(), {c.value}, c.full), QStringList{QString::fromUtf8(c.level)})
            << c.value << " of " << c.full;
}

TEST(Levels, NoFullMarkOrNoScoreGivesNoLevel)
{
    EXPECT_EQ(levelsOf(LevelRule::byShare(), {90.0, 50.0}, 0), (QStringList{"-", "-"}));
    EXPECT_EQ(levelsOf(LevelRule::byShare(), {90.0, std::nullopt}, 100), (QStringList{"A", "-"}));
    // By position a missing score neither gets a level nor counts in the grade.
    EXPECT_EQ(levelsOf(LevelRule::byPosition(), {std::nullopt, 90.0, 80.0, 70.0, 60.0, 50.0}, 0),
              (QStringList{"-", "A", "B", "C", "C", "D"}));
}

TEST(Levels, ByPositionTiesAtABoundaryAllEarnTheBetterLevel)
{
    // Ten students: A takes ranks up to 2, B up to 5, C up to 8.
    const QList<std::optional<double>> values = {100.0, 95.0, 95.0, 90.0, 80.0, 80.0, 70.0, 60.0, 50.0, 40.0};
    EXPECT_EQ(levelsOf(LevelRule::byPosition(), values, 0),
              (QStringList{"A", "A", "A", "B", "B", "B", "C", "C", "D", "D"}));
    // Ties within 1e-7 are ties; three at the top share rank 1.
    const QList<std::optional<double>> top = {88.0, 88.00000001, 88.0, 70.0, 60.0,
                                              60.0, 50.0,        40.0, 30.0, 20.0};
    EXPECT_EQ(levelsOf(LevelRule::byPosition(), top, 0),
              (QStringList{"A", "A", "A", "B", "B", "B", "C", "C", "D", "D"}));
    // Letters and parts of the grade are the rule's own.
    LevelRule halves{LevelKind::ByPosition, {QStringLiteral("优"), QStringLiteral("良")}, {50}};
    EXPECT_EQ(levelsOf(halves, {1.0, 2.0, 3.0, 4.0}, 0), (QStringList{"良", "良", "优", "优"}));
}

TEST(Levels, RuleTextIsCheckedBeforeUse)
{
    struct Good
    {
        const char *text;
        LevelRule rule;
    };
    const Good good[] = {
        {"share:A=85,B=70,C=60,D", LevelRule::byShare()},
        {"position:A=20,B=30,C=30,D", LevelRule::byPosition()},
        {"share:优秀=90,合格=60,待合格", {LevelKind::ByShare, {"优秀", "合格", "待合格"}, {90, 60}}},
        {"position:A=50,B=50,C", {LevelKind::ByPosition, {"A", "B", "C"}, {50, 50}}},
    };
    for (const Good &g : good) {
        const auto rule = parseLevelRule(QString::fromUtf8(g.text));
        ASSERT_TRUE(rule) << g.text << rule.error().toStdString();
        EXPECT_EQ(*rule, g.rule) << g.text;
        EXPECT_EQ(levelRuleText(*rule), QString::fromUtf8(g.text));
    }
    const char *bad[] = {
        "share:A=70,B=85,C=60,D",    // limits rise
        "share:A=85,B=85,D",         // equal limits overlap
        "share:A=120,B",             // above the full mark
        "share:A=0,B",               // nothing below
        "position:A=50,B=30,C=30,D", // parts exceed the grade
        "position:A=0,B",
        "share:A=85,A=70,D", // a letter twice
        "share:A",           // one level
        "share:A=85,B=70",   // no lowest level
        "rank:A=20,B",
        "share:A=x,B",
        "",
    };
    for (const char *text : bad) {
        const auto rule = parseLevelRule(QString::fromUtf8(text));
        EXPECT_FALSE(rule) << text;
        EXPECT_FALSE(rule.error().isEmpty());
    }
}

TEST(Levels, RuleLivesInLssjIniBesideTheFullMarksPerGrade)
{
    marqivo::testing::TestGrade grade;
    ASSERT_TRUE(grade.ok);
    const QString dir = grade.programDir;
    const GradeLocation where = GradeLocation::file(dir + grade.databaseName);
    EXPECT_EQ(*loadLevelRule(GradeSettings(where)), LevelRule::byShare());

    // A refused rule writes nothing at all.
    const LevelRule rising{LevelKind::ByShare, {"A", "B", "C"}, {60, 80}};
    EXPECT_FALSE(saveLevelRule(UserRole::Administrator, where, rising));
    EXPECT_FALSE(QFile::exists(configPath(dir)));

    ASSERT_TRUE(grade.setFullMarks({"100", "150"}));
    ASSERT_TRUE(saveLevelRule(UserRole::Administrator, where, LevelRule::byPosition()));
    EXPECT_EQ(*loadLevelRule(GradeSettings(where)), LevelRule::byPosition());
    EXPECT_EQ(*loadLevelRule(GradeSettings(GradeLocation::file(dir + QStringLiteral("二年级.mdb")))),
              LevelRule::byShare());
    const IniFile ini(configPath(dir));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb等级规则"), QStringLiteral("方式")),
              QStringLiteral("年级名次"));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb等级规则"), QStringLiteral("等级")),
              QStringLiteral("A=20,B=30,C=30,D"));
    EXPECT_EQ(ini.value(fullMarkSection(grade.databaseName), QStringLiteral("2")), QStringLiteral("150"));

    // A rule edited by hand into overlapping parts is not used.
    ASSERT_TRUE(IniFile(configPath(dir))
                    .setValue(levelSection(grade.databaseName), QStringLiteral("等级"),
                              QStringLiteral("A=80,B=30,D")));
    EXPECT_EQ(*loadLevelRule(GradeSettings(where)), LevelRule::byShare());
}
