// SPDX-License-Identifier: GPL-3.0-or-later
// Clean refusals: a damaged grade is refused before the first write of a run (and only then),
// the account list needs an administrator and shows names only, and a settings save that cannot
// be written ends the command with its message and exit status 1.
#include "storefixture.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include "../common/damage.h"
#include "../common/fulldisk.h"
#include "data/config.h"
#include "data/inifile.h"
#include "data/notice.h"
#include "data/passwords.h"
#include "ops/login.h"

using namespace marqivo;
using marqivo::testing::GradeFixture;

namespace {

struct CliRun
{
    int exit = -1;
    QString out, err;
};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Refusals : public GradeFixture
{
protected:
    CliRun cli(const QStringList &args, qint64 fileSizeLimit = -1)
    {
        QProcess p;
        if (fileSizeLimit >= 0) marqivo::testing::FullDisk::limitChild(p, fileSizeLimit);
        p.start(QStringLiteral(MARQIVO_CLI), QStringList{QStringLiteral("--dir"), programDir} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    const QStringList admin = {QStringLiteral("--db"),       QStringLiteral("一年级.mdb"),
                               QStringLiteral("--user"),     QStringLiteral("admin"),
                               QStringLiteral("--password"), QStringLiteral("60917")};

    void damage()
    {
        store.close();
        ASSERT_TRUE(marqivo::testing::damageScoreTable(path));
        const Status opened = store.open(path);
        ASSERT_TRUE(opened) << opened.error().toStdString();
    }
};

} // namespace

TEST_F(Refusals, DamagedGradeIsRefusedBeforeTheFirstWrite)
{
    EXPECT_EQ(integrityRefusal(store), QString());
    ASSERT_TRUE(store.setStoredPassword(QStringLiteral("admin"), md5Hex(QStringLiteral("60917"))));
    damage();
    const QString damaged = logintexts::damagedDatabase.arg(QStringLiteral("一年级.mdb"));

    const auto writing =
        checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917"), LoginUse::Writing);
    EXPECT_FALSE(writing.ok());
    EXPECT_EQ(writing.error(), damaged);
    // Nothing was written: the old digest was not upgraded.
    const auto stored = store.storedPassword(QStringLiteral("admin"));
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_TRUE(isLegacyDigest(**stored));
    // A wrong password is still told as such, before any check of the file.
    const auto wrong = checkLogin(store, QStringLiteral("admin"), QStringLiteral("x"), LoginUse::Writing);
    EXPECT_TRUE(wrong.ok() && !wrong.value());
    const auto reading =
        checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917"), LoginUse::Reading);
    EXPECT_TRUE(reading.ok() && reading.value());
    store.close();

    const QByteArray before = bytesOf(path);
    const QString ini = configPath(programDir);
    const QList<QStringList> writers = {
        {QStringLiteral("delete"), QStringLiteral("--exam"), QStringLiteral("期中")},
        {QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("teacher"),
         QStringLiteral("1234")},
        {QStringLiteral("full-marks"), QStringLiteral("--set"), QStringLiteral("100")},
        {QStringLiteral("login")},
    };
    for (const QStringList &w : writers) {
        SCOPED_TRACE(w.join(' ').toStdString());
        const CliRun r = cli(w + admin);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, damaged + QLatin1Char('\n'));
    }
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_FALSE(QFileInfo::exists(ini));
    // Reading needs no check.
    const CliRun list = cli(QStringList{QStringLiteral("accounts"), QStringLiteral("list")} + admin);
    EXPECT_EQ(list.exit, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, QStringLiteral("admin\n"));
}

TEST_F(Refusals, AccountListNeedsAnAdministratorAndShowsNamesOnly)
{
    ASSERT_TRUE(store.addAccount(QStringLiteral("王老师"), hashPassword(QStringLiteral("secret"))));
    CliRun r = cli({QStringLiteral("accounts"), QStringLiteral("--db"), QStringLiteral("一年级.mdb"),
                    QStringLiteral("list")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, texts::guestRefused + QLatin1Char('\n'));
    r = cli(QStringList{QStringLiteral("accounts"), QStringLiteral("list")} + admin);
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, QStringLiteral("admin\n王老师\n"));
}

// A full-mark save that cannot be written: exit 1 with the reason, Lssj.ini exactly as it was.
TEST_F(Refusals, FullMarkSaveThatCannotBeWrittenEndsWithExitOne)
{
    addSubjects({QStringLiteral("语文"), QStringLiteral("数学")});
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("1"), QStringLiteral("张三"),
           {90, 80});
    store.close();
    QByteArray before = "[一年级.mdb满分值]\n1=100\n2=100\n";
    for (int i = 0; i < 400; ++i)
        before += "; " + QByteArray(30, '-') + "\n";
    {
        QFile f(configPath(programDir));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // Writes past 8 KB fail in the command's process, as on a disk with that much room left.
    const CliRun r = cli(
        QStringList{QStringLiteral("full-marks"), QStringLiteral("--set"), QStringLiteral("150,120")} + admin,
        8192);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("满分值没有保存.设置无法保存到文件Lssj.ini:")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("原来的设置没有改变.\n")));
    EXPECT_EQ(bytesOf(configPath(programDir)), before);
    // Out of range: refused before anything is written.
    const CliRun range =
        cli(QStringList{QStringLiteral("full-marks"), QStringLiteral("--set"), QStringLiteral("150,20000")} +
            admin);
    EXPECT_EQ(range.exit, 1);
    EXPECT_EQ(range.err, QStringLiteral("数学的满分值\"20000\"超出了范围,满分值应在0到10000之间.\n"));
    EXPECT_EQ(bytesOf(configPath(programDir)), before);
}
