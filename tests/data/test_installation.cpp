// SPDX-License-Identifier: GPL-3.0-or-later
// Where the grades live: the executable's folder for a build, demo or portable copy, the user's
// data folder for an installed program or a folder the user cannot write, --dir over both; and
// the first start of a user data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/installation.h"
#include "data/scorestore.h"
#include "ops/login.h"

using namespace marqivo;

namespace {

// Each test works in a fresh QTemporaryDir, so every folder and file below it goes away
// afterwards; userData() is only a path there, and no test makes it up front.
class ProgramDirectories : public ::testing::Test
{
protected:
    // Without a valid root, every path below would be relative to an unusable folder, so the test
    // stops before it touches anything.
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // A folder below the temporary root, made with its parents.
    QString folder(const QString &relative)
    {
        const QString path = QDir(root.path()).filePath(relative);
        // mkpath also succeeds when the folder already exists, so a folder can be asked for twice,
        // as the per-case loop below does; EXPECT is used because ASSERT cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // An ASSERT here only leaves this helper: the test is marked failed but carries on with
        // the file unwritten.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Kept apart from the executable's folders, so a test can check that it was never made.
    QString userData() const { return QDir(root.path()).filePath(QStringLiteral("home/data/ZemviaMarqivo")); }

    QTemporaryDir root;
};

// Five cases: a usr/bin next to usr/share/zemviamarqivo counts as an installation and gets the
// user data folder; a build folder, or a bin with no share beside it, keeps the executable's
// folder; a given folder wins over both.
TEST_F(ProgramDirectories, ChoiceByTheExecutablesFolder)
{
    const QString build = folder(QStringLiteral("build/src/cli"));
    const QString installedBin = folder(QStringLiteral("usr/bin"));
    folder(QStringLiteral("usr/share/zemviamarqivo"));
    writeFile(QDir(root.path()).filePath(QStringLiteral("usr/share/zemviamarqivo/成绩导入模板.xlsx")),
              "template");
    // A portable copy in a folder called bin, but without the installation's share folder.
    const QString portableBin = folder(QStringLiteral("stick/bin"));
    // Never created: the Given kind comes from the argument alone, and the check at the end shows
    // nothing made it.
    const QString given = QDir(root.path()).filePath(QStringLiteral("given"));

    const struct
    {
        const char *what;
        QString given, executable;
        ProgramDirectoryKind kind;
        QString path;
    } cases[] = {
        {"build folder", {}, build, ProgramDirectoryKind::BesideExecutable, build},
        {"installed", {}, installedBin, ProgramDirectoryKind::UserData, userData()},
        {"bin without share", {}, portableBin, ProgramDirectoryKind::BesideExecutable, portableBin},
        {"--dir over a build", given, build, ProgramDirectoryKind::Given, given},
        {"--dir over an installation", given, installedBin, ProgramDirectoryKind::Given, given},
    };
    for (const auto &c : cases) {
        const ProgramDirectory d = locateProgramDirectory(c.given, c.executable, userData());
        EXPECT_EQ(d.kind, c.kind) << c.what;
        // Paths are compared with a trailing slash added, which lets later tests append a file
        // name straight to d.path.
        EXPECT_EQ(d.path, withTrailingSlash(c.path)) << c.what;
    }
    // Even though the data path is the user's folder, the template is taken from the
    // installation's share folder.
    EXPECT_EQ(locateProgramDirectory({}, installedBin, userData()).templateSource,
              QDir(root.path()).filePath(QStringLiteral("usr/share/zemviamarqivo/成绩导入模板.xlsx")));
    EXPECT_EQ(installedDataDirectory(installedBin),
              QDir(root.path()).filePath(QStringLiteral("usr/share/zemviamarqivo")));
    // A build folder has no usr/share/zemviamarqivo beside it, so no installed data folder is
    // found and the result is empty.
    EXPECT_EQ(installedDataDirectory(build), QString());
    // Deciding makes nothing.
    EXPECT_FALSE(QFileInfo::exists(userData()));
    EXPECT_FALSE(QFileInfo::exists(given));
}

// A folder the user cannot write behaves like an installation for the data path, but its own
// template is still the one copied into the new user data folder.
TEST_F(ProgramDirectories, ReadOnlyExecutableFolderUsesTheUserDataFolder)
{
    const QString portable = folder(QStringLiteral("readonly"));
    writeFile(QDir(portable).filePath(QStringLiteral("成绩导入模板.xlsx")), "portable template");
    ASSERT_TRUE(QFile::setPermissions(portable, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    QFile probe(QDir(portable).filePath(QStringLiteral("probe")));
    // The permissions do not hold back a user who may write anywhere, so a probe file tells
    // whether the read-only case can be tested at all.
    const bool stillWritable = probe.open(QIODevice::WriteOnly);
    probe.remove();
    if (stillWritable) {
        // Write permission comes back before skipping, so QTemporaryDir can still remove the
        // folder.
        QFile::setPermissions(portable,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP()
            << "this user writes into any folder (an administrator); the installed-package test runs "
               "this case as an ordinary user";
    }
    const ProgramDirectory d = locateProgramDirectory({}, portable, userData());
    EXPECT_EQ(d.kind, ProgramDirectoryKind::UserData);
    EXPECT_EQ(d.path, withTrailingSlash(userData()));
    EXPECT_EQ(d.templateSource, QDir(portable).filePath(QStringLiteral("成绩导入模板.xlsx")));
    const PreparedDirectory p = prepareProgramDirectory(d);
    EXPECT_TRUE(p.ok) << p.notice.text.toStdString();
    QFile copy(QDir(userData()).filePath(QStringLiteral("成绩导入模板.xlsx")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("portable template"));
    // Restores write permission so the temporary root and the template inside it can be deleted.
    QFile::setPermissions(portable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The first start makes the folder, copies the template and seeds one empty grade, 一年级.mdb, that
// opens with the admin account and holds zero rows.
TEST_F(ProgramDirectories, FirstStartMakesTheFolderWithTemplateAndAnEmptyGrade)
{
    const QString bin = folder(QStringLiteral("usr/bin"));
    folder(QStringLiteral("usr/share/zemviamarqivo"));
    writeFile(QDir(root.path()).filePath(QStringLiteral("usr/share/zemviamarqivo/成绩导入模板.xlsx")),
              "template");
    const ProgramDirectory d = locateProgramDirectory({}, bin, userData());

    const PreparedDirectory first = prepareProgramDirectory(d);
    ASSERT_TRUE(first.ok) << first.notice.text.toStdString();
    EXPECT_TRUE(first.created);
    EXPECT_EQ(listGradeDatabases(d.path), QStringList{QStringLiteral("一年级.mdb")});
    EXPECT_TRUE(QFileInfo(d.path + QStringLiteral("成绩导入模板.xlsx")).isFile());
    {
        ScoreStore store;
        ASSERT_TRUE(store.open(d.path + QStringLiteral("一年级.mdb")));
        // The result is ok() when the check could run, and value() is true when the password
        // matches.
        const auto login = checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917"));
        ASSERT_TRUE(login.ok()) << login.error().toStdString();
        EXPECT_TRUE(login.value());
        const auto rows = store.rowCount();
        ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
        EXPECT_EQ(rows.value(), 0);
    }

    // Later starts leave the folder as the user keeps it: a removed template stays removed.
    ASSERT_TRUE(QFile::remove(d.path + QStringLiteral("成绩导入模板.xlsx")));
    // The folder exists now, so created is false and the removed template is not put back.
    const PreparedDirectory again = prepareProgramDirectory(d);
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.created);
    EXPECT_FALSE(QFileInfo::exists(d.path + QStringLiteral("成绩导入模板.xlsx")));
}

// A first grade is seeded only when the folder is empty or holds just the template; a
// configuration file or any grade of the user's stops it.
TEST_F(ProgramDirectories, WhichFoldersGetAFirstGrade)
{
    const QString bin = folder(QStringLiteral("usr/bin"));
    folder(QStringLiteral("usr/share/zemviamarqivo"));
    const struct
    {
        const char *what;
        const char *existing; // a file already in the user data folder, or nullptr for none
        bool seeded;
    } cases[] = {
        {"an earlier first start stopped after the template", "成绩导入模板.xlsx", true},
        {"an empty folder", nullptr, true},
        {"the configuration without grades", "Lssj.ini", false},
        {"a grade of the user's", "七年级.mdb", false},
    };
    for (const auto &c : cases) {
        // Each case starts from an empty user data folder, whatever the last case left there.
        QDir(userData()).removeRecursively();
        folder(QStringLiteral("home/data/ZemviaMarqivo"));
        if (c.existing) writeFile(QDir(userData()).filePath(QString::fromUtf8(c.existing)), "x");
        const PreparedDirectory p = prepareProgramDirectory(locateProgramDirectory({}, bin, userData()));
        EXPECT_TRUE(p.ok) << c.what;
        EXPECT_EQ(p.created, c.seeded) << c.what;
        EXPECT_EQ(QFileInfo::exists(QDir(userData()).filePath(QStringLiteral("一年级.mdb"))), c.seeded)
            << c.what;
    }
}

// Both a given folder and the executable's folder report ok with created false; neither folder
// gets a grade, and neither the given folder nor the user data folder is made.
TEST_F(ProgramDirectories, GivenAndExecutableFoldersAreNeverSeeded)
{
    const QString build = folder(QStringLiteral("build"));
    const QString given = QDir(root.path()).filePath(QStringLiteral("elsewhere"));
    for (const ProgramDirectory &d :
         {locateProgramDirectory(given, build, userData()), locateProgramDirectory({}, build, userData())}) {
        const PreparedDirectory p = prepareProgramDirectory(d);
        EXPECT_TRUE(p.ok);
        EXPECT_FALSE(p.created);
    }
    EXPECT_FALSE(QFileInfo::exists(given));
    EXPECT_TRUE(listGradeDatabases(build).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(userData()));
}

// A regular file at afile blocks mkpath for afile/ZemviaMarqivo; the notice starts with a fixed
// text and names the blocked path with native separators.
TEST_F(ProgramDirectories, AFolderThatCannotBeMadeIsReported)
{
    const QString bin = folder(QStringLiteral("usr/bin"));
    folder(QStringLiteral("usr/share/zemviamarqivo"));
    // A file where a parent folder would have to be: no user can make the folder.
    const QString blocked = QDir(root.path()).filePath(QStringLiteral("afile"));
    writeFile(blocked, "x");
    const PreparedDirectory p =
        prepareProgramDirectory(locateProgramDirectory({}, bin, blocked + QStringLiteral("/ZemviaMarqivo")));
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.notice.text.startsWith(QStringLiteral("无法建立数据目录"))) << p.notice.text.toStdString();
    EXPECT_TRUE(p.notice.text.contains(QDir::toNativeSeparators(blocked))) << p.notice.text.toStdString();

    // With no user data path at all, an installed executable has nowhere to keep grades, and the
    // fixed noDataFolder text is reported.
    const PreparedDirectory none = prepareProgramDirectory(locateProgramDirectory({}, bin, QString()));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.notice.text, installtexts::noDataFolder);
}

// Helper lookup: a copy beside the executable wins over usr/libexec/zemviamarqivo next to the bin
// folder, and an unknown name gives an empty string.
TEST_F(ProgramDirectories, HelperProgramsBesideTheExecutableOrInTheInstallation)
{
    const QString bin = folder(QStringLiteral("usr/bin"));
    const QString helpers = folder(QStringLiteral("usr/libexec/zemviamarqivo"));
#ifdef Q_OS_WIN
    // On Windows the helper's file name carries the .exe suffix; elsewhere it has none.
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    const QString helper = QDir(helpers).filePath(QStringLiteral("marqivo-helper") + suffix);
    writeFile(helper, "#!/bin/sh\n");
    // Adds the owner's execute bit and keeps the permissions the file already has.
    ASSERT_TRUE(QFile::setPermissions(helper, QFile::permissions(helper) | QFileDevice::ExeOwner));
    EXPECT_EQ(helperProgramPath(QStringLiteral("marqivo-helper"), bin), helper);

    const QString beside = QDir(bin).filePath(QStringLiteral("marqivo-helper") + suffix);
    writeFile(beside, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(beside, QFile::permissions(beside) | QFileDevice::ExeOwner));
    EXPECT_EQ(helperProgramPath(QStringLiteral("marqivo-helper"), bin), beside);
    EXPECT_EQ(helperProgramPath(QStringLiteral("marqivo-missing"), bin), QString());

    // A test or benchmark inside a build tree finds the helpers the tree built.
    const QString tree = folder(QStringLiteral("build"));
    // CMakeCache.txt marks build as the top of a build tree, so a caller in build/tests/import
    // finds build/helpers.
    writeFile(QDir(tree).filePath(QStringLiteral("CMakeCache.txt")), "");
    const QString built =
        QDir(folder(QStringLiteral("build/helpers"))).filePath(QStringLiteral("marqivo-helper") + suffix);
    writeFile(built, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(built, QFile::permissions(built) | QFileDevice::ExeOwner));
    EXPECT_EQ(
        helperProgramPath(QStringLiteral("marqivo-helper"), folder(QStringLiteral("build/tests/import"))),
        built);
    // A bin folder with no helper beside it, no libexec folder and no build-tree marker finds
    // nothing.
    EXPECT_EQ(helperProgramPath(QStringLiteral("marqivo-helper"), folder(QStringLiteral("elsewhere/bin"))),
              QString());
}

} // namespace
