// SPDX-License-Identifier: GPL-3.0-or-later
// A grade database in a temporary program directory, with a helper to add score rows.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/scorestore.h"

namespace marqivo::testing {

class GradeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        programDir = dir.path() + QLatin1Char('/');
        path = programDir + QStringLiteral("一年级.mdb");
        QString error;
        ASSERT_TRUE(ScoreStore::createGradeDatabase(path, QStringLiteral("60917"), &error)) << error.toStdString();
        ASSERT_TRUE(store.open(path)) << store.lastError().toStdString();
    }

    // Adds 班名 and the subjects with their rank columns, as the first import does.
    void addSubjects(const QStringList &subjects)
    {
        ASSERT_TRUE(store.addColumn(QStringLiteral("班名"), FieldType::Text));
        for (const QString &s : subjects) {
            ASSERT_TRUE(store.addColumn(s, FieldType::Double));
            ASSERT_TRUE(store.addColumn(s.left(1) + QStringLiteral("名"), FieldType::Long));
        }
    }

    // exam, class, number, candidate, name, then one score per subject (ranks left empty).
    void addRow(const QString &exam, const QString &cls, const QString &number, const QString &name,
                const QList<QVariant> &scores = {})
    {
        const QList<Field> fields = store.fields();
        QStringList names = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                             QStringLiteral("考号"), QStringLiteral("姓名")};
        QVariantList values = {exam, cls, number, QStringLiteral("K") + number, name};
        int k = 0;
        for (qsizetype i = 7; i < fields.size() && k < scores.size(); i += 2, ++k) {
            names.append(quoteIdentifier(fields[i].name));
            values.append(scores[k]);
        }
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks.append(QStringLiteral("?"));
        ASSERT_TRUE(store.exec(QStringLiteral("insert into gy_cj (%1) values (%2)").arg(names.join(','), marks.join(',')), values))
            << store.lastError().toStdString();
    }

    QTemporaryDir dir;
    QString programDir;
    QString path;
    ScoreStore store;
};

} // namespace marqivo::testing
