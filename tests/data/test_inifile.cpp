// SPDX-License-Identifier: GPL-3.0-or-later
// The INI files of the program directory and the full-mark table read from them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "../common/fulldisk.h"
#include "data/config.h"
#include "data/fullmarks.h"
#include "data/gradesettings.h"
#include "data/inifile.h"
#include "data/safefile.h"

using namespace marqivo;

TEST(IniFile, ChineseSectionsRoundTripAndKeepOtherLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lssj.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is seeded with a comment line and another section as raw UTF-8 bytes; the later
        // checks show that setValue leaves these lines as they were.
        f.write("; 注释\n[其他]\nx=1\n");
    }
    IniFile ini(path);
    EXPECT_TRUE(ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1"), QStringLiteral("150")));
    EXPECT_TRUE(ini.setValue(QStringLiteral("一年级.mdb主总科目"), QStringLiteral("主总科目"),
                             QStringLiteral("语文'数学'")));
    // The same key is written a second time; its value is replaced, so the section header still
    // appears only once in the file.
    EXPECT_TRUE(
        ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1"), QStringLiteral("120.5")));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("120.5"));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb主总科目"), QStringLiteral("主总科目")),
              QStringLiteral("语文'数学'"));
    EXPECT_EQ(ini.value(QStringLiteral("其他"), QStringLiteral("x")), QStringLiteral("1"));
    // A section that was never written reads as an empty string, not as a failure.
    EXPECT_EQ(ini.value(QStringLiteral("二年级.mdb满分值"), QStringLiteral("1")), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The seeded text stays at the start, so new sections are added after the existing content.
    EXPECT_TRUE(text.startsWith(QStringLiteral("; 注释\n[其他]\nx=1\n")));
    EXPECT_EQ(text.count(QStringLiteral("[一年级.mdb满分值]")), 1);
}

TEST(IniFile, MissingFileReadsEmptyAndUnwritableDirectoryFails)
{
    // With no directory to hold the file, reading gives an empty string and writing returns false.
    IniFile missing(QStringLiteral("/nonexistent-dir/Lssj.ini"));
    EXPECT_EQ(missing.value(QStringLiteral("a"), QStringLiteral("b")), QString());
    EXPECT_FALSE(missing.setValue(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
}

TEST(IniFile, LineBreaksInValuesCannotForgeKeys)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.ini")));
    // The value carries a line break, then a header and a key; reading evil back from section s
    // finds nothing, so the line breaks did not turn into a header and key of their own.
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("a\n[s]\nevil=1"));
    EXPECT_EQ(ini.value(QStringLiteral("s"), QStringLiteral("evil")), QString());
}

TEST(FullMarkTable, ConvertsByPositionWithZeroForMissing)
{
    QTemporaryDir dir;
    // The trailing slash lets file names be appended directly; configPath gives the INI file of
    // that directory, and fullMarkSection gives the section named after the grade file.
    const QString programDir = dir.path() + QLatin1Char('/');
    IniFile ini(configPath(programDir));
    const QString section = fullMarkSection(QStringLiteral("一年级.mdb"));
    ini.setValues(section, {{QStringLiteral("1"), QStringLiteral("120.5")},
                            {QStringLiteral("2"), QStringLiteral("１５０")},
                            {QStringLiteral("3"), QStringLiteral("语文")}});
    // Keys 1 to n map to positions: 120.5 stays, the full-width １５０ reads as 150, the word 语文
    // counts as 0 and the missing key 4 as 0, giving a list of the requested length 4.
    const QList<double> real =
        *loadFullMarkTable(GradeSettings(GradeLocation::file(programDir + QStringLiteral("一年级.mdb"))), 4);
    EXPECT_EQ(real, (QList<double>{120.5, 150, 0, 0}));
    // The truncated form drops the fraction, so 120.5 becomes 120; asking for 2 reads only keys 1
    // and 2.
    EXPECT_EQ(*loadFullMarkTableTruncated(
                  GradeSettings(GradeLocation::file(programDir + QStringLiteral("一年级.mdb"))), 2),
              (QList<int>{120, 150}));
    // A grade with no section gets zeros of the requested length.
    EXPECT_EQ(
        *loadFullMarkTable(GradeSettings(GradeLocation::file(programDir + QStringLiteral("二年级.mdb"))), 2),
        (QList<double>{0, 0}));
}

// The prepared write leaves the file as it was until it is committed, and a dropped one leaves
// nothing behind; a final move that fails says so.
TEST(IniFile, PreparedWriteTakesEffectOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lssj.ini"));
    IniFile ini(path);
    ASSERT_TRUE(ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1"), QStringLiteral("150")));
    // Two sections change at once: the first replaces key 1 and adds key 2, and the second is new.
    const QList<IniSectionValues> changes = {
        {QStringLiteral("一年级.mdb满分值"),
         {{QStringLiteral("1"), QStringLiteral("120")}, {QStringLiteral("2"), QStringLiteral("100")}}},
        {QStringLiteral("一年级.mdb主总科目"), {{QStringLiteral("1"), QStringLiteral("语文")}}}};
    {
        // The prepared write is dropped at the end of this block without a commit; the value reads
        // 150 both while it exists and after it is gone.
        auto dropped = ini.prepareValues(changes);
        ASSERT_TRUE(dropped.ok()) << dropped.error().toStdString();
        EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("150"));
    }
    // Neither the temporary file nor the lock stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Lssj.ini")});
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("150"));

    auto prepared = ini.prepareValues(changes);
    ASSERT_TRUE(prepared.ok());
    // After the commit, every change in both sections is visible through the same IniFile.
    ASSERT_TRUE(prepared->commit().ok());
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("120"));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("2")), QStringLiteral("100"));
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb主总科目"), QStringLiteral("1")), QStringLiteral("语文"));
    EXPECT_FALSE(prepared->commit().ok()); // once only

    // Something in the file's place that cannot be replaced: the move fails and says why.
    auto blocked = ini.prepareValues(changes);
    ASSERT_TRUE(blocked.ok());
    // A directory now stands where the file was, so the final move has nothing it can replace, and
    // the error must name Lssj.ini.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Lssj.ini")));
    const Status moved = blocked->commit();
    EXPECT_FALSE(moved.ok());
    EXPECT_TRUE(moved.error().contains(QStringLiteral("Lssj.ini"))) << moved.error().toStdString();

    // Without a directory to write in, preparing already fails, before any commit.
    EXPECT_FALSE(IniFile(QStringLiteral("/nonexistent-dir/Lssj.ini")).prepareValues(changes).ok());
}

// ---- settings are never lost -------------------------------------------------------------------

namespace {

// Reads the whole file; if it cannot be opened, readAll gives an empty array, which then fails the
// later comparisons.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on after
    // a failed open.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Files beside `path` that are not `path` itself (temporary files, locks).
QStringList leftovers(const QString &directory, const QStringList &expected)
{
    // Hidden entries are listed too, so no hidden temporary file or lock is missed; every name in
    // expected is removed, and with an empty list every file counts.
    QStringList out = QDir(directory).entryList(QDir::Files | QDir::Hidden);
    for (const QString &e : expected)
        out.removeAll(e);
    return out;
}

QByteArray gb18030(const QString &text)
{
    // Encodes with the GB18030 code page, to put a section in a code page other than the UTF-8
    // used by the rest of the file.
    QStringEncoder e("GB18030");
    return e.encode(text);
}

} // namespace

// One line in another code page spoils nothing around it; a line no code page reads is skipped
// when reading and kept byte for byte when saving.
TEST(IniFile, EachLineIsDecodedOnItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lssj.ini"));
    // The file mixes a UTF-8 byte order mark and UTF-8 lines, a header and a value in GB18030, a
    // value line of bytes no code page reads, and a header of such bytes with a key under it.
    const QByteArray before = "\xEF\xBB\xBF[一年级.mdb满分值]\n1=150\n2=120\n"
                              "[" +
                              gb18030(QStringLiteral("二年级.mdb满分值")) +
                              "]\n1=" + gb18030(QStringLiteral("一百")) +
                              "\n[三年级.mdb满分值]\n1=\xFF\xFE\x80\n2=100\n[\xFF\xFF]\n1=9\n";
    writeBytes(path, before);
    IniFile ini(path);
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("150"));
    EXPECT_EQ(ini.value(QStringLiteral("二年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("一百"));
    // The unreadable value line is skipped, so key 1 of 三年级 reads empty while key 2 still reads
    // 100.
    EXPECT_EQ(ini.value(QStringLiteral("三年级.mdb满分值"), QStringLiteral("1")), QString());
    EXPECT_EQ(ini.value(QStringLiteral("三年级.mdb满分值"), QStringLiteral("2")), QStringLiteral("100"));
    // Keys under a header nobody can read belong to no section, not to the one before.
    EXPECT_EQ(ini.keys(QStringLiteral("三年级.mdb满分值")), (QStringList{QStringLiteral("2")}));

    // Changing one key rewrites the file so that only 2=120 becomes 2=130; the mark, the GB18030
    // lines and the unreadable bytes come back byte for byte.
    ASSERT_TRUE(ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("2"), QStringLiteral("130")));
    QByteArray expected = before;
    expected.replace("2=120", "2=130");
    EXPECT_EQ(bytesOf(path), expected);
    // A new key goes at the end of its own section, right after 2=100 and before the unreadable
    // header that follows.
    ASSERT_TRUE(ini.setValue(QStringLiteral("三年级.mdb满分值"), QStringLiteral("3"), QStringLiteral("80")));
    expected.replace("2=100\n", "2=100\n3=80\n");
    EXPECT_EQ(bytesOf(path), expected);
}

// A save that cannot be written whole leaves the file exactly as it was and says so; no
// temporary file stays behind.
TEST(IniFile, SaveOnAFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("program"));
    // FullDisk is set up on the program folder before the file is written; after fill the save
    // must fail, and after release it must succeed.
    marqivo::testing::FullDisk disk(folder);
    const QString path = folder + QStringLiteral("/Lssj.ini");
    QByteArray before = "[一年级.mdb满分值]\n1=150\n2=150\n[其他]\n";
    // 400 filler keys of 24 to 26 bytes each make the file roughly 10 KB, so the rewrite has far
    // more to write than the one changed line.
    for (int i = 0; i < 400; ++i)
        before += "k" + QByteArray::number(i) + "=" + QByteArray(20, 'x') + "\n";
    writeBytes(path, before);
    disk.fill(8192);
    IniFile ini(path);
    // The save returns false, and errorString names the file it could not save.
    EXPECT_FALSE(
        ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1"), QStringLiteral("120")));
    EXPECT_TRUE(ini.errorString().startsWith(QStringLiteral("设置无法保存到文件Lssj.ini:")))
        << ini.errorString().toStdString();
    disk.release();
    // Once the room is back, the file still holds the old bytes, and only Lssj.ini is left in the
    // folder.
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(leftovers(folder, {QStringLiteral("Lssj.ini")}), QStringList());
    // With room again the same save goes through.
    EXPECT_TRUE(ini.setValue(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1"), QStringLiteral("120")));
    // Reading back through the same object shows that the failed attempt left it able to save.
    EXPECT_EQ(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("1")), QStringLiteral("120"));
}

// Two programs saving their own grade's keys at the same moment: every key of both arrives.
TEST(IniFile, SavesFromTwoProcessesAtOnceLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lssj.ini"));
    // Each writer is given this count; each section must end with that many keys, and key 60 must
    // hold 值60.
    constexpr int count = 60;
    QProcess first, second;
    // Both processes are started before either is waited on, so their saves overlap.
    for (auto [p, section] : {std::pair{&first, "一年级.mdb满分值"}, std::pair{&second, "二年级.mdb满分值"}})
        p->start(QStringLiteral(MARQIVO_TEST_WRITER),
                 {QStringLiteral("save"), path, QString::fromUtf8(section), QString::number(count)});
    for (QProcess *p : {&first, &second}) {
        // Each writer has 60 seconds to finish and must exit with 0.
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    IniFile ini(path);
    for (const char *section : {"一年级.mdb满分值", "二年级.mdb满分值"}) {
        SCOPED_TRACE(section);
        EXPECT_EQ(ini.keys(QString::fromUtf8(section)).size(), count);
        EXPECT_EQ(ini.value(QString::fromUtf8(section), QString::number(count)),
                  QStringLiteral("值%1").arg(count));
    }
}

// A program killed while it replaced a file leaves its temporary file; the next save in that
// folder removes it, but never one whose writer still works.
TEST(IniFile, TemporaryFilesOfKilledSavesAreRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lssj.ini"));
    QProcess killed;
    // The test writer in abandon mode must end with exit code 9 and leave two files in the folder.
    killed.start(QStringLiteral(MARQIVO_TEST_WRITER), {QStringLiteral("abandon"), path});
    ASSERT_TRUE(killed.waitForFinished(30000));
    EXPECT_EQ(killed.exitCode(), 9);
    EXPECT_EQ(leftovers(dir.path(), {}).size(), 2); // the temporary file and its lock
    // A ReplacementFile for another name is opened and held across the save below, standing in for
    // a writer that is still working.
    ReplacementFile working(dir.filePath(QStringLiteral("other.ini")));
    ASSERT_TRUE(working.open());
    IniFile ini(path);
    ASSERT_TRUE(ini.setValue(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("x")));
    // The two files left after the save belong to the open writer, so the killed save's pair was
    // removed, and the check on temporaryPath shows the open writer's file was kept.
    EXPECT_EQ(leftovers(dir.path(), {QStringLiteral("Lssj.ini")}).size(), 2); // only the working one's
    EXPECT_TRUE(QFileInfo::exists(working.temporaryPath()));
}

// The full-mark range, by the text-to-number rule (full-width digits too), refused before anything
// is written, by both editors.
TEST(FullMarkRange, RefusedBeforeAnythingIsWritten)
{
    // Each case fills the second of two full-mark boxes; accepted means both editors take it.
    const struct
    {
        const char *mark;
        bool accepted;
    } cases[] = {
        {"150", true},
        {"0", true},
        {"10000", true},
        {"120.5", true},
        {"满分", true},
        {"10000.5", false},
        {"-1", false},
        {"15455600000000", false},
        {"１５４５５６００００００００", false},
        {"1e5", false},
    };
    const QString db = QStringLiteral("一年级.mdb");
    const FullMarkKeys keys{{QStringLiteral("语文"), QStringLiteral("数学")}};
    // Cases: 0 and 10000 are the inclusive ends of the accepted range, 120.5 passes, and a word
    // such as 满分 is accepted rather than range-checked; 10000.5 and -1 fall outside, the long
    // number is refused in half-width and full-width digits alike, and 1e5 gets the same
    // out-of-range refusal.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mark);
        // Each case gets a fresh directory and a config holding 100 for both subjects, so a
        // refusal can be checked against those exact bytes.
        QTemporaryDir dir;
        const QString programDir = dir.path() + QLatin1Char('/');
        writeBytes(configPath(programDir), "[一年级.mdb满分值]\n1=100\n2=100\n");
        const QStringList boxes = {QStringLiteral("100"), QString::fromUtf8(c.mark)};
        const GradeLocation grade = GradeLocation::file(programDir + db);
        // The settings editor saves the boxes directly, while the import form is planned from the
        // same boxes; the two must agree on every case.
        const SettingsFullMarks group = *loadSettingsFullMarks(grade, keys);
        const Notice settings = saveSettingsFullMarks(UserRole::Administrator, grade, group, boxes, {});
        FullMarkForm form = *loadImportFullMarks(grade, keys.subjects, keys);
        form.boxes = boxes;
        const FullMarkPlan plan = planImportFullMarks(form);
        if (c.accepted) {
            EXPECT_EQ(settings.text, QString());
            EXPECT_TRUE(plan.accepted());
            continue;
        }
        // The second box belongs to 数学, so the refusal names that subject and the text as typed.
        const QString refusal =
            fullmarktexts::outOfRange.arg(QStringLiteral("数学"), QString::fromUtf8(c.mark));
        EXPECT_EQ(settings.text, refusal);
        EXPECT_EQ(plan.refusal.text, refusal);
        // A refused plan holds no changes, and the config file keeps its original bytes.
        EXPECT_TRUE(plan.changes.isEmpty());
        EXPECT_EQ(bytesOf(configPath(programDir)), QByteArray("[一年级.mdb满分值]\n1=100\n2=100\n"));
    }
}

// A stored value the editors would refuse (written by hand) counts as not configured.
TEST(FullMarkTable, StoredValuesOutOfRangeCountAsZero)
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    // Values written by hand: 15455600000000 and -5 lie outside what the editors accept, while 150
    // and 650 lie within it.
    writeBytes(configPath(programDir), "[一年级.mdb满分值]\n1=15455600000000\n2=-5\n3=150\n4=650\n");
    // Out-of-range values load as 0, the same as a missing key, in both the real and the truncated
    // tables.
    EXPECT_EQ(
        *loadFullMarkTable(GradeSettings(GradeLocation::file(programDir + QStringLiteral("一年级.mdb"))), 4),
        (QList<double>{0, 0, 150, 650}));
    EXPECT_EQ(*loadFullMarkTableTruncated(
                  GradeSettings(GradeLocation::file(programDir + QStringLiteral("一年级.mdb"))), 4),
              (QList<int>{0, 0, 150, 650}));
}
