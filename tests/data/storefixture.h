// SPDX-License-Identifier: GPL-3.0-or-later
// The shared test grade as a GoogleTest fixture.
#pragma once

#include <gtest/gtest.h>

#include "../common/testgrade.h"

namespace marqivo::testing {

class GradeFixture : public ::testing::Test, public TestGrade
{
protected:
    void SetUp() override { ASSERT_TRUE(ok) << error.toStdString(); }

    // Adds 班名 and the subjects with their rank columns, as the first import does.
    void addSubjects(const QStringList &subjects) { ASSERT_TRUE(TestGrade::addSubjects(subjects)); }
    // exam, class, number, name, then one score per subject (ranks left empty).
    void addRow(const QString &exam, const QString &cls, const QString &number, const QString &name,
                const QVariantList &scores = {})
    {
        ASSERT_TRUE(addScores(exam, cls, number, name, scores)) << lastError().toStdString();
    }
};

} // namespace marqivo::testing
