// SPDX-License-Identifier: GPL-3.0-or-later
// The kind a failure carries, from the operation that produces it: the front ends decide what to
// do by it (ask for a password, say a print was cancelled, offer another name), never by the text.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "../common/damage.h"
#include "../common/testgrade.h"
#include "ops/login.h"
#include "output/freeprint.h"
#include "output/reportrenderer.h"
#include "stats/levels.h"

using namespace marqivo;
using marqivo::testing::TestGrade;

namespace {

// Turns a Result into a Status so that an operation returning a value, such as checkLogin, fits
// the same run signature as the others. A successful result gives a default Status, which the loop
// then rejects with ASSERT_FALSE.
template <typename T> Status statusOf(const Result<T> &r)
{
    return r.ok() ? Status() : Status(r.failure());
}

// Names each kind so that a mismatch in EXPECT_STREQ prints both kinds as words rather than as
// numbers. Any value outside the listed enumerators comes out as "?".
const char *nameOf(FailureKind kind)
{
    switch (kind) {
    case FailureKind::General:
        return "General";
    case FailureKind::WrongPassword:
        return "WrongPassword";
    case FailureKind::PasswordNeeded:
        return "PasswordNeeded";
    case FailureKind::ExistsAlready:
        return "ExistsAlready";
    case FailureKind::Busy:
        return "Busy";
    case FailureKind::Damaged:
        return "Damaged";
    case FailureKind::GuestRefused:
        return "GuestRefused";
    case FailureKind::Cancelled:
        return "Cancelled";
    }
    return "?";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Counts as written only if the file opens and every byte goes out; a short write is a
    // failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

ReportTable twoPageReport()
{
    // 45 data rows at 20 rows per page span more than one page, which the cancellation case needs
    // for its callback to be reached.
    CellTable source(QStringList{QStringLiteral("姓名"), QStringLiteral("语文")});
    for (int r = 1; r <= 45; ++r)
        source.appendRow({QStringLiteral("学生%1").arg(r), 80 + r % 20});
    PrintOptions o;
    o.rowsPerPage = QStringLiteral("20");
    return *buildReport(source, {0, 1}, o).table;
}

} // namespace

TEST(FailureKinds, EachOperationReportsItsKind)
{
    struct Case
    {
        const char *what;
        std::function<Status(TestGrade &)> run;
        FailureKind kind;
    };
    // Each case gets a fresh TestGrade made inside the loop, so a case that closes, damages or
    // locks its grade leaves the next one untouched.
    const Case cases[] = {
        {"creating a grade where one exists",
         [](TestGrade &g) { return ScoreStore::createGradeDatabase(g.path, QStringLiteral("1")); },
         FailureKind::ExistsAlready},
        {"a backup onto a file that exists",
         [](TestGrade &g) {
             const QString target = g.programDir + QStringLiteral("备份.mdb");
             // The target exists before the backup, so the store must refuse it rather than
             // overwrite it.
             EXPECT_TRUE(writeFile(target, "older"));
             return g.store.backupTo(target);
         },
         FailureKind::ExistsAlready},
        {"opening a file that is no grade database",
         [](TestGrade &g) {
             const QString other = g.programDir + QStringLiteral("二年级.mdb");
             // 4096 bytes of 'x' make a file that exists and opens but holds no grade database.
             EXPECT_TRUE(writeFile(other, QByteArray(4096, 'x')));
             ScoreStore store;
             return store.open(other);
         },
         FailureKind::Damaged},
        {"a login for writing on a damaged grade",
         [](TestGrade &g) {
             // The file is damaged while no handle holds it, then reopened. The open must still
             // succeed, so the damage is found by the login for writing and not by the open.
             g.store.close();
             EXPECT_TRUE(marqivo::testing::damageScoreTable(g.path));
             EXPECT_TRUE(g.store.open(g.path));
             return statusOf(
                 checkLogin(g.store, QStringLiteral("admin"), QStringLiteral("60917"), LoginUse::Writing));
         },
         FailureKind::Damaged},
        {"a guest saving the level rule",
         [](TestGrade &g) { return saveLevelRule(UserRole::Guest, g.where(), LevelRule::byPosition()); },
         FailureKind::GuestRefused},
        {"a write while another program holds the grade",
         [](TestGrade &g) {
             ScoreStore other;
             EXPECT_TRUE(other.open(g.path));
             // A second connection holds an exclusive transaction, so the delete through g.store
             // meets a busy database. The rollback releases the lock before the status is
             // returned.
             EXPECT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
             const Status s = g.store.exec(QStringLiteral("delete from gy_cj"));
             EXPECT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
             return s;
         },
         FailureKind::Busy},
        {"a PDF stopped after its first page",
         [](TestGrade &g) {
             // The progress callback returns false on every call, which stops the PDF after its
             // first page.
             return writeReportPdf(twoPageReport(), g.programDir + QStringLiteral("报表.pdf"),
                                   [](int, int) { return false; });
         },
         FailureKind::Cancelled},
        {"a subject name that cannot be a column",
         [](TestGrade &) { return checkSubjectName(QStringLiteral("语文(1)")); }, FailureKind::General},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestGrade g;
        ASSERT_TRUE(g.ok) << g.error.toStdString();
        const Status s = c.run(g);
        // Every case must fail. Its kind is compared by name for readable output and then checked
        // through failed(), and the message must not be empty.
        ASSERT_FALSE(s.ok());
        EXPECT_STREQ(nameOf(s.kind()), nameOf(c.kind)) << s.error().toStdString();
        EXPECT_TRUE(s.failed(c.kind));
        EXPECT_FALSE(s.error().isEmpty());
    }
}
