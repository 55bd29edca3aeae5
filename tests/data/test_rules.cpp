// SPDX-License-Identifier: GPL-3.0-or-later
// The shared number and text rules.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "data/celltable.h"
#include "data/rules.h"
#include "data/scorelayout.h"

using namespace marqivo;

// The expected texts fit a limit of 13 significant digits. 0.1 + 0.2 reads 0.3, and 1/3 stops
// after thirteen 3s. The 13-digit whole number prints in full, while 1e20 goes to exponent form.
// Negative zero loses its sign.
TEST(Rules, NumberText)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {600, "600"},
        {255.5, "255.5"},
        {85.125, "85.125"},
        {0.1 + 0.2, "0.3"},
        {-0.0, "0"},
        {1234567890123.0, "1234567890123"},
        {1.0 / 3, "0.3333333333333"},
        {1e20, "1e+20"},
        {-12.5, "-12.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.value;
}

// Full-width digits, point, minus and space read as their ASCII forms. The leading number is taken
// and the rest ignored, so "  85.5分" gives 85.5 and "1e" gives 1. Text with no leading number,
// such as "缺考", "abc12", "-" or an empty string, gives 0.
TEST(Rules, TextToNumberFoldsFullWidthAndReadsLeadingNumber)
{
    const struct
    {
        const char *text;
        double value;
    } cases[] = {
        {"90", 90},  {"９０", 90}, {"８５．５", 85.5}, {"－３", -3}, {"　８８", 88}, {"  85.5分", 85.5},
        {"缺考", 0}, {"", 0},      {"+7", 7},          {".5", 0.5},  {"5.", 5},      {"1e2", 100},
        {"1e", 1},   {"-", 0},     {"abc12", 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(textToNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Unlike textToNumber, anything after the number fails; only surrounding spaces pass.
TEST(Rules, WholeNumberRejectsTrailingText)
{
    double v = 0;
    EXPECT_TRUE(parseWholeNumber(QStringLiteral(" 85.5 "), &v));
    EXPECT_DOUBLE_EQ(v, 85.5);
    EXPECT_TRUE(parseWholeNumber(QStringLiteral("９０"), &v));
    EXPECT_FALSE(parseWholeNumber(QStringLiteral("85分"), &v));
    EXPECT_FALSE(parseWholeNumber(QStringLiteral("缺考"), &v));
    EXPECT_FALSE(parseWholeNumber(QString(), &v));
}

// Halves round away from zero, so -85.125 becomes -85.13. 1.005, which is stored a little below
// 1.005, must still reach 1.01.
TEST(Rules, RoundingHalfUpOnMagnitude)
{
    const struct
    {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {0.125, 2, 0.13}, {85.125, 2, 85.13},    {-85.125, 2, -85.13}, {2.5, 0, 3}, {2.4999, 0, 2},
        {1.005, 2, 1.01}, {33.333333, 2, 33.33}, {66.666666, 1, 66.7}, {0, 2, 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(roundTo(c.value, c.decimals), c.expected) << c.value;
}

// Ties within 1e-7 share a rank, and the next rank skips past them: 98, 95, 95, 90 gives 1, 2, 2,
// 4. The tolerance is not transitive. In the chain case, 90 lies 1.5e-7 below 90.00000015 and so
// ranks 2, while each 90.00000008 ties with both and ranks 1.
TEST(Rules, CompetitionRanksWithTolerance)
{
    const struct
    {
        std::vector<double> values;
        std::vector<int> ranks;
    } cases[] = {
        {{98, 95, 95, 90}, {1, 2, 2, 4}},
        {{90, 95, 90, 98}, {3, 2, 3, 1}},
        {{90, 90.00000005}, {1, 1}},
        {{90, 90.0000002}, {2, 1}},
        {{}, {}},
        {{0, 0, 0}, {1, 1, 1}},
        {{90.00000015, 90.00000008, 90, 90.00000008}, {1, 1, 2, 1}},
        {{-0.0, 0.0, HUGE_VAL, -HUGE_VAL, 0.0}, {2, 2, 1, 5, 2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(competitionRanks(c.values), c.ranks);
}

// Many rows with many ties, chains of nearly equal values, signed zeros and infinities: each rank is
// 1 + the number of values greater by more than 1e-7, counted one by one.
TEST(Rules, CompetitionRanksMatchTheirDefinitionOnManyValues)
{
    // The fixed seed gives the same 3000 values on every run.
    std::mt19937 random(7);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
        // The four kinds give half-point ties from 0 to 150, chains near 90 in 4e-8 steps that
        // straddle the tolerance, integers scaled over many powers of two, and zeros, infinities
        // and huge values.
        switch (random() % 4) {
        case 0:
            values.push_back(double(random() % 301) / 2);
            break;
        case 1:
            values.push_back(90 + double(random() % 40) * 4e-8);
            break;
        case 2:
            values.push_back(std::ldexp(double(random()), -int(random() % 40)));
            break;
        default: {
            const double special[] = {0.0, -0.0, HUGE_VAL, -HUGE_VAL, 1e300, -1e300};
            values.push_back(special[random() % 6]);
        }
        }
    }
    const std::vector<int> ranks = competitionRanks(values);
    ASSERT_EQ(ranks.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        int expected = 1;
        for (double other : values)
            expected += other - values[i] > 1e-7;
        ASSERT_EQ(ranks[i], expected) << i << ": " << values[i];
    }
}

// The cases expect a Chinese subject to keep its first character, a Latin one its first two, and
// "P语" both of its characters, each followed by 名.
TEST(Rules, RankColumnNames)
{
    const struct
    {
        const char *subject;
        const char *rank;
    } cases[] = {
        {"语文", "语名"},    {"数学", "数名"}, {"总分", "总名"}, {"主总", "主名"},
        {"English", "En名"}, {"A", "A名"},     {"P语", "P语名"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layout::rankColumnName(QString::fromUtf8(c.subject)), QString::fromUtf8(c.rank));
}

// Only fields holding a quote or a comma are quoted, with inner quotes doubled; every line, the
// last included, ends in \n.
TEST(CellTable, CsvQuotesOnlyWhatNeedsIt)
{
    CellTable t(QStringList{QStringLiteral("姓名"), QStringLiteral("语文")});
    t.appendRow({QStringLiteral("张\"三"), 90.5});
    t.appendRow({QStringLiteral("李,四"), qlonglong(7)});
    EXPECT_EQ(QString::fromUtf8(toCsv(t)), QStringLiteral("姓名,语文\n\"张\"\"三\",90.5\n\"李,四\",7\n"));
}
