// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "data/rules.h"

using namespace marqivo;

TEST(NumberText, Basic) { EXPECT_EQ(numberText(255.5), QStringLiteral("255.5")); }
