// SPDX-License-Identifier: GPL-3.0-or-later
// The INI files of the program directory and the full-mark table read from them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/config.h"
#include "data/inifile.h"

using namespace marqivo;

TEST(IniFile, ChineseSectionsRoundTripAndKeepOtherLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lssj.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("; 注释\n[其他]\nx=1\n");
    }
    IniFile ini(path);
    EXPECT_TRUE(ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1"), QStringLiteral("150")));
    EXPECT_TRUE(ini.setValue(QStringLiteral("一年级.mdb主总科目"), QStringLiteral("主总科目"), QStringLiteral("语文'数学'")));
    EXPECT_TRUE(ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1"), QStringLiteral("120.5")));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("120.5"));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb主总科目"), QStringLiteral("主总科目")), QStringLiteral("语文'数学'"));
    EXPECT_EQ(ini.value(QStringLiteral("其他"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("二年级.mdb满分值"), QStringLiteral("1")), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("; 注释\n[其他]\nx=1\n")));
    EXPECT_EQ(text.count(QStringLiteral("[一年级.mdb满分值]")), 1);
}

TEST(IniFile, MissingFileReadsEmptyAndUnwritableDirectoryFails)
{
    IniFile missing(QStringLiteral("/nonexistent-dir/Lssj.ini"));
    EXPECT_EQ(missing.value(QStringLiteral("a"), QStringLiteral("b")), QString());
    EXPECT_FALSE(missing.setValue(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
}

TEST(IniFile, LineBreaksInValuesCannotForgeKeys)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.ini")));
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("a\n[s]\nevil=1"));
    EXPECT_EQ(ini.value(QStringLiteral("s"), QStringLiteral("evil")), QString());
}

TEST(FullMarkTable, ConvertsByPositionWithZeroForMissing)
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    IniFile ini(configPath(programDir));
    const QString section = fullMarkSection(QStringLiteral("一年级.mdb"));
    ini.setValues(section, {{QStringLiteral("1"), QStringLiteral("120.5")},
                            {QStringLiteral("2"), QStringLiteral("１５０")},
                            {QStringLiteral("3"), QStringLiteral("语文")}});
    const QList<double> real = loadFullMarkTable(programDir, QStringLiteral("一年级.mdb"), 4);
    EXPECT_EQ(real, (QList<double>{120.5, 150, 0, 0}));
    EXPECT_EQ(loadFullMarkTableTruncated(programDir, QStringLiteral("一年级.mdb"), 2), (QList<int>{120, 150}));
    EXPECT_EQ(loadFullMarkTable(programDir, QStringLiteral("二年级.mdb"), 2), (QList<double>{0, 0}));
}

// The prepared write leaves the file as it was until it is committed, and a dropped one leaves
// nothing behind; a final move that fails says so.
TEST(IniFile, PreparedWriteTakesEffectOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lssj.ini"));
    IniFile ini(path);
    ASSERT_TRUE(ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1"), QStringLiteral("150")));
    const QList<IniSectionValues> changes = {
        {QStringLiteral("一年级.mdb满分值"), {{QStringLiteral("1"), QStringLiteral("120")}, {QStringLiteral("2"), QStringLiteral("100")}}},
        {QStringLiteral("一年级.mdb主总科目"), {{QStringLiteral("1"), QStringLiteral("语文")}}}};
    {
        auto dropped = ini.prepareValues(changes);
        ASSERT_TRUE(dropped.ok()) << dropped.error().toStdString();
        EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("150"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Lssj.ini")});
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("150"));

    auto prepared = ini.prepareValues(changes);
    ASSERT_TRUE(prepared.ok());
    ASSERT_TRUE(prepared->commit().ok());
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("120"));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("2")), QStringLiteral("100"));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb主总科目"), QStringLiteral("1")), QStringLiteral("语文"));
    EXPECT_FALSE(prepared->commit().ok()); // once only

    // Something in the file's place that cannot be replaced: the move fails and says why.
    auto blocked = ini.prepareValues(changes);
    ASSERT_TRUE(blocked.ok());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Lssj.ini")));
    const Status moved = blocked->commit();
    EXPECT_FALSE(moved.ok());
    EXPECT_TRUE(moved.error().contains(QStringLiteral("Lssj.ini"))) << moved.error().toStdString();

    EXPECT_FALSE(IniFile(QStringLiteral("/nonexistent-dir/Lssj.ini")).prepareValues(changes).ok());
}
