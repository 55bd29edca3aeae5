// SPDX-License-Identifier: GPL-3.0-or-later
// Logins, accounts, new databases and backups.
#include "storefixture.h"

#include <QDir>
#include <QCryptographicHash>
#include <QFile>

#include "data/login.h"
#include "data/maintenance.h"
#include "data/passwords.h"

using namespace marqivo;
using marqivo::testing::GradeFixture;

TEST_F(GradeFixture, LoginTrimsBlanksAroundThePasswordOnly)
{
    EXPECT_TRUE(checkLogin(store, QStringLiteral("admin"), QStringLiteral(" 60917 ")).valueOr(false));
    EXPECT_FALSE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("609 17")).valueOr(false));
    EXPECT_FALSE(checkLogin(store, QStringLiteral("Admin"), QStringLiteral("60917")).valueOr(false));
    EXPECT_FALSE(checkLogin(store, QStringLiteral("ad'min"), QStringLiteral("60917")).valueOr(false));
    EXPECT_TRUE(hasPassword(store, QStringLiteral("admin"), QStringLiteral("60917")));
}

TEST_F(GradeFixture, LegacyDigestIsAcceptedAndUpgraded)
{
    ASSERT_TRUE(store.setStoredPassword(QStringLiteral("admin"), md5Hex(QStringLiteral("60917"))));
    EXPECT_FALSE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("wrong")).valueOr(false));
    EXPECT_TRUE(isLegacyDigest(store.storedPassword(QStringLiteral("admin"))->value()));
    EXPECT_TRUE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917")).valueOr(false));
    const QString upgraded = store.storedPassword(QStringLiteral("admin"))->value();
    EXPECT_FALSE(isLegacyDigest(upgraded));
    EXPECT_TRUE(upgraded.startsWith(QStringLiteral("$argon2")));
    EXPECT_TRUE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917")).valueOr(false));
}

TEST(Passwords, Md5OfTheGbkBytes)
{
    EXPECT_EQ(md5Hex(QStringLiteral("60917")),
              QString::fromLatin1(QCryptographicHash::hash("60917", QCryptographicHash::Md5).toHex()));
    // 密码 in the GBK code page is C3DC C2EB.
    EXPECT_EQ(md5Hex(QStringLiteral("密码")),
              QString::fromLatin1(QCryptographicHash::hash("\xC3\xDC\xC2\xEB", QCryptographicHash::Md5).toHex()));
    EXPECT_TRUE(verifyPassword(hashPassword(QStringLiteral("a b")), QStringLiteral("a b")));
    EXPECT_FALSE(verifyPassword(hashPassword(QStringLiteral("a b")), QStringLiteral("ab")));
    EXPECT_FALSE(verifyPassword(QString(), QString()));
}

TEST_F(GradeFixture, AccountCommandsAndTheirMessages)
{
    const struct { const char *name; const char *password; const char *text; const char *title; } adds[] = {
        {"", "x", "名称不能为空!", "提示信息!"},
        {"teacher", "", "密码不能为空!", "提示信息!"},
        {"admin", "x", "用户名不能重复!", "操作错误!"},
    };
    for (const auto &c : adds) {
        const AccountOutcome r = addAccountChecked(store, QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.notice.text, QString::fromUtf8(c.text));
        EXPECT_EQ(r.notice.title, QString::fromUtf8(c.title));
    }
    EXPECT_TRUE(addAccountChecked(store, QStringLiteral("Admin"), QStringLiteral("p")).ok); // case differs: allowed
    EXPECT_TRUE(addAccountChecked(store, QStringLiteral("O'Brien"), QStringLiteral(" pw ")).ok);
    EXPECT_FALSE(checkLogin(store, QStringLiteral("O'Brien"), QStringLiteral(" pw ")).valueOr(false)); // the login trims, the add does not
    EXPECT_TRUE(changePasswordChecked(store, QStringLiteral("O'Brien"), QStringLiteral("pw")).ok);
    EXPECT_TRUE(checkLogin(store, QStringLiteral("O'Brien"), QStringLiteral("pw")).valueOr(false));
    EXPECT_EQ(changePasswordChecked(store, QStringLiteral("nobody"), QStringLiteral("pw")).notice.text, QStringLiteral("修改失败."));
    EXPECT_EQ(changePasswordChecked(store, QStringLiteral("Admin"), QString()).notice.text, QStringLiteral("密码不能为空."));

    EXPECT_EQ(deleteAccountChecked(store, QStringLiteral("admin"), QStringLiteral("admin")).notice.text,
              QStringLiteral("不能删除当前登录的用户."));
    EXPECT_TRUE(deleteAccountChecked(store, QStringLiteral("O'Brien"), QStringLiteral("admin")).ok);
    EXPECT_TRUE(deleteAccountChecked(store, QStringLiteral("Admin"), QStringLiteral("admin")).ok);
    EXPECT_TRUE(deleteAccountChecked(store, QStringLiteral("nobody"), QStringLiteral("admin")).notice.text == QStringLiteral("删除失败."));
    const AccountOutcome last = deleteAccountChecked(store, QStringLiteral("admin"), QString());
    EXPECT_FALSE(last.ok);
    EXPECT_TRUE(last.notice.text.contains(QStringLiteral("最后一个用户")));
    EXPECT_EQ(store.accounts()->size(), 1);
}

TEST_F(GradeFixture, NewDatabaseNames)
{
    const struct { const char *name; bool ok; const char *text; } cases[] = {
        {"二年级", true, "新建数据库成功,请重新登录软件.登录的时候选择刚刚建立的数据库登录. "},
        {"一年级", false, "数据库一年级.mdb已经存在,请换一个名称."},
        {"", false, nullptr},
        {"../外面", false, nullptr},
        {"a/b", false, nullptr},
        {"三年级?", false, nullptr},
    };
    for (const auto &c : cases) {
        const NewDatabaseResult r = createNamedDatabase(programDir, QString::fromUtf8(c.name), QStringLiteral("60917"));
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (c.text)
            EXPECT_EQ(r.notice.text, QString::fromUtf8(c.text));
        EXPECT_EQ(r.notice.title, QStringLiteral("操作提示!"));
    }
    EXPECT_EQ(listGradeDatabases(programDir), (QStringList{QStringLiteral("一年级.mdb"), QStringLiteral("二年级.mdb")}));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../外面.mdb")));
}

TEST(Backup, TimeTextLeavesOutTrailingZeroParts)
{
    const struct { int h, m, s; const char *text; } cases[] = {
        {14, 5, 9, "2010年5月3日14时5分9秒"}, {14, 5, 0, "2010年5月3日14时5分"}, {14, 0, 0, "2010年5月3日14时"},
        {0, 0, 0, "2010年5月3日"}, {0, 0, 7, "2010年5月3日0时0分7秒"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backupTimeText(QDateTime(QDate(2010, 5, 3), QTime(c.h, c.m, c.s))), QString::fromUtf8(c.text));
}

TEST_F(GradeFixture, BackupNamesTheFileAndReportsFailure)
{
    const QDateTime when(QDate(2010, 5, 3), QTime(14, 5, 0));
    const BackupResult r = backupDatabase(store, programDir, QStringLiteral("一年级.mdb"), when);
    ASSERT_TRUE(r.ok) << r.notice.text.toStdString();
    EXPECT_EQ(r.fileName, QStringLiteral("2010年5月3日14时5分一年级.mdb"));
    EXPECT_EQ(r.notice.text, QStringLiteral("备份成功,备份文件保存在本软件同目录下,以2010年5月3日14时5分命名的数据库. "));
    EXPECT_TRUE(QFile::exists(programDir + r.fileName));
    const BackupResult again = backupDatabase(store, programDir, QStringLiteral("一年级.mdb"), when);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.notice.text.startsWith(QStringLiteral("备份失败")));
}
