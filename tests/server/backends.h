// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the tests that run on both kinds of grade, a file and a grade on the tests'
// PostgreSQL server (pgcluster.sh): a new grade of the test's kind, opened.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include "../common/testgrade.h"
#include "data/importstore.h"
#include "data/storeengine.h"
#include "import/importtable.h"

namespace marqivo::testing {

enum class Engine { File, Server };

inline std::string engineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::File ? "File" : "Server";
}

// The connection string of the tests' cluster, as the CTest fixture wrote it.
inline QString testServer()
{
    QFile f(QStringLiteral(MARQIVO_TEST_SERVER_FILE));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

// A server grade's name with quotes and Chinese text, unique per test.
inline QString uniqueGradeName(const QString &stem = QStringLiteral("一年级\"测'试"))
{
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// A location of the given kind in `dir` or on the test server; nothing is made there yet.
inline GradeLocation locationFor(Engine engine, const QTemporaryDir &dir,
                                 const QString &stem = QStringLiteral("一年级"))
{
    if (engine == Engine::File) return GradeLocation::file(dir.filePath(stem + QStringLiteral(".mdb")));
    return GradeLocation::serverGrade(testServer(), uniqueGradeName(stem + QStringLiteral("\"'")));
}

// Drops the server grades a test made, whatever happened.
struct Cleanup
{
    QList<GradeLocation> grades;
    ~Cleanup()
    {
        for (const GradeLocation &g : grades)
            if (g.onServer()) (void)dropPostgresGrade(g);
    }
};

class OnBoth : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Server)
            ASSERT_FALSE(testServer().isEmpty())
                << "no test server: run through ctest (fixture server_cluster)";
        where = locationFor(GetParam(), dir);
        cleanup.grades << where;
        const Status made = ScoreStore::createGrade(where, QStringLiteral("60917"));
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
        const Status opened = store.open(where);
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    }

    QStringList names()
    {
        QStringList out;
        for (const Field &f : store.fields().valueOr({}))
            out << f.name;
        return out;
    }

    QTemporaryDir dir;
    GradeLocation where;
    Cleanup cleanup;
    ScoreStore store;
};

// An import's rows after totals and ranks; `mainSubjects` (1-based) make 主总.
inline RankedImport ranked(const QStringList &subjects, const QList<QStringList> &people,
                           const QList<QList<double>> &scores, const QList<int> &mainSubjects = {})
{
    ImportTable t;
    t.subjects = subjects;
    for (qsizetype i = 0; i < people.size(); ++i) {
        for (const QString &id : people[i])
            t.identifiers.push_back(id);
        for (double v : scores[i])
            t.scores.push_back(v);
        ++t.rowCount;
    }
    return computeTotalsAndRanks(std::move(t), mainSubjects);
}

} // namespace marqivo::testing
