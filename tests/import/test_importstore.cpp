// SPDX-License-Identifier: GPL-3.0-or-later
// Storing an import (columns, duplicates, one transaction, subjects by name), the full-mark
// rules of both editors, and the import and full-marks commands.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "data/config.h"
#include "data/fullmarks.h"
#include "data/importstore.h"
#include "data/inifile.h"
#include "data/scorestore.h"
#include "import/importrun.h"
#include "import/importtable.h"
#include "importfixtures.h"

using namespace marqivo;
using namespace marqivo::test;

namespace {

struct Student
{
    QString exam, cls, candidate, name;
    QList<double> scores;
};

RankedImport ranked(const QStringList &subjects, const QList<Student> &students, const QList<int> &main = {})
{
    ImportTable t;
    t.subjects = subjects;
    for (const Student &s : students) {
        for (const QString &id : {s.exam, s.cls, QStringLiteral("01"), s.candidate, s.name})
            t.identifiers.push_back(id);
        for (double v : s.scores)
            t.scores.push_back(v);
        ++t.rowCount;
    }
    return computeTotalsAndRanks(std::move(t), main);
}

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbPath = dir.filePath(QStringLiteral("一年级.mdb"));
        ASSERT_TRUE(ScoreStore::createGradeDatabase(dbPath, QStringLiteral("60917")));
        ASSERT_TRUE(store.open(dbPath));
    }
    qint64 count() { return store.rowCount().valueOr(-1); }
    QStringList fieldNames()
    {
        QStringList out;
        for (const Field &f : store.fields().valueOr({}))
            out.append(f.name);
        return out;
    }
    QVariant valueOf(const QString &name, const QString &column)
    {
        QSqlQuery q(store.database());
        q.prepare(QStringLiteral("select %1 from gy_cj where 姓名=?").arg(quoteIdentifier(column)));
        q.addBindValue(name);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    QTemporaryDir dir;
    QString dbPath;
    ScoreStore store;
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学")};
};

TEST_F(StoreTest, FirstImportAddsColumnsSecondFindsDuplicates)
{
    const QList<Student> students = {{QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("1001"), QStringLiteral("张三"), {98, 95}},
                                     {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("1002"), QStringLiteral("李四"), {90, 80}},
                                     // the same student again in this import
                                     {QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("1002"), QStringLiteral("李四"), {1, 1}},
                                     // the same student in another exam
                                     {QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("1001"), QStringLiteral("张三"), {70, 60}}};
    const StoreResult first = storeImport(store, ranked(subjects, students, {1}));
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.stored, 3);
    EXPECT_EQ(first.duplicates, QStringList{QStringLiteral("李四 的成绩记录重复!")});
    EXPECT_TRUE(first.warnings.isEmpty());
    EXPECT_EQ(fieldNames().size(), 7 + 2 * (2 + 2));
    EXPECT_EQ(fieldNames().mid(6), (QStringList{QStringLiteral("班名"), QStringLiteral("语文"), QStringLiteral("语名"),
                                                QStringLiteral("数学"), QStringLiteral("数名"), QStringLiteral("总分"),
                                                QStringLiteral("总名"), QStringLiteral("主总"), QStringLiteral("主名")}));
    EXPECT_EQ(valueOf(QStringLiteral("李四"), QStringLiteral("数学")).toDouble(), 80);
    EXPECT_EQ(valueOf(QStringLiteral("李四"), QStringLiteral("主总")).toDouble(), 90);
    EXPECT_EQ(valueOf(QStringLiteral("李四"), QStringLiteral("班名")).toString(), QString(""));

    const StoreResult again = storeImport(store, ranked(subjects, students, {1}));
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.duplicates.size(), 4);
    EXPECT_EQ(count(), 3);
}

TEST_F(StoreTest, LaterImportWritesSubjectsByName)
{
    ASSERT_TRUE(storeImport(store, ranked(subjects, {{QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("1"), QStringLiteral("甲"), {90, 10}}})).ok);
    // Subjects in another order, one the table lacks.
    const StoreResult r = storeImport(store, ranked({QStringLiteral("数学"), QStringLiteral("物理"), QStringLiteral("语文")},
                                                    {{QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("2"), QStringLiteral("乙"), {20, 50, 80}}}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(valueOf(QStringLiteral("乙"), QStringLiteral("语文")).toDouble(), 80);
    EXPECT_EQ(valueOf(QStringLiteral("乙"), QStringLiteral("数学")).toDouble(), 20);
    EXPECT_EQ(valueOf(QStringLiteral("乙"), QStringLiteral("总分")).toDouble(), 150);
    QStringList texts;
    for (const Notice &n : r.warnings)
        texts.append(n.text);
    EXPECT_EQ(texts, (QStringList{storetexts::subjectsDiffer, storetexts::subjectMissing.arg(QStringLiteral("物理"))}));
    EXPECT_EQ(fieldNames().size(), 7 + 2 * 3);
}

// Many rows go in several to a statement; duplicates among them and the last partial group too.
TEST_F(StoreTest, LargeImportStoresEveryRowOnce)
{
    QList<Student> students;
    for (int i = 0; i < 1000; ++i)
        students.append({QStringLiteral("期中"), QStringLiteral("%1班").arg(i % 7), QString::number(i % 990),
                         QStringLiteral("生%1").arg(i % 990), {double(i), double(1000 - i)}});
    const StoreResult r = storeImport(store, ranked(subjects, students));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.stored, 990);
    EXPECT_EQ(r.duplicates.size(), 10);
    EXPECT_EQ(count(), 990);
    EXPECT_EQ(valueOf(QStringLiteral("生989"), QStringLiteral("语文")).toDouble(), 989);
    EXPECT_EQ(valueOf(QStringLiteral("生989"), QStringLiteral("数名")).toInt(), 990);
    EXPECT_EQ(valueOf(QStringLiteral("生0"), QStringLiteral("总分")).toDouble(), 1000);
}

// A row the database refuses half-way: nothing of the import stays, not even its columns.
TEST_F(StoreTest, FailurePartWayStoresNothing)
{
    ASSERT_TRUE(store.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON gy_cj WHEN NEW.姓名='坏' "
                                          "BEGIN SELECT RAISE(ABORT, '拒绝'); END")));
    QList<Student> students;
    for (int i = 0; i < 1000; ++i)
        students.append({QStringLiteral("期中"), QStringLiteral("1班"), QString::number(i), QStringLiteral("生%1").arg(i), {double(i), 1}});
    students.insert(700, {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("x"), QStringLiteral("坏"), {1, 1}});
    const StoreResult r = storeImport(store, ranked(subjects, students));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("成绩保存失败,数据库没有任何改动:")));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(fieldNames().size(), 6);
}

TEST_F(StoreTest, QuotesInValuesAreStoredAsText)
{
    const StoreResult r = storeImport(store, ranked(subjects, {{QStringLiteral("期'中"), QStringLiteral("1班"), QStringLiteral("1"), QStringLiteral("O'Neil"), {1, 2}}}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(valueOf(QStringLiteral("O'Neil"), QStringLiteral("成绩名称")).toString(), QStringLiteral("期'中"));
    EXPECT_EQ(*storedClassList(store), QStringList{QStringLiteral("1班")});
}

// ---- full marks ---------------------------------------------------------------------------

class FullMarks : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString program() const { return dir.path() + QLatin1Char('/'); }
    const QString db = QStringLiteral("一年级.mdb");
    const QStringList five = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"), QStringLiteral("化学")};
    QString key(int k, const QString &section = QStringLiteral("满分值")) const
    {
        return IniFile(configPath(program())).value(db + section, QString::number(k));
    }
};

TEST_F(FullMarks, FirstImportShowsNamesAndRefusesUntilConfigured)
{
    FullMarkForm form = loadImportFullMarks(program(), db, five);
    EXPECT_EQ(form.boxes, five);
    EXPECT_EQ(form.mainTicks, QList<bool>(5, false));
    const FullMarkSave refused = saveImportFullMarks(program(), db, form);
    EXPECT_FALSE(refused.closes);
    EXPECT_EQ(refused.refusal.text, QStringLiteral("语文满分未配置,无法计算三率."));
    EXPECT_EQ(fullMarkCloseRefusal(form).text, QStringLiteral("语文满分未配置,无法计算三率."));

    form.boxes = {QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100"), QStringLiteral("100")};
    form.mainTicks = {true, true, true, false, false};
    const FullMarkSave saved = saveImportFullMarks(program(), db, form);
    EXPECT_TRUE(saved.closes);
    EXPECT_EQ(saved.mainSubjects, (QList<int>{1, 2, 3}));
    EXPECT_EQ(key(6), QStringLiteral("650"));
    EXPECT_EQ(key(7), QStringLiteral("450"));
    EXPECT_EQ(key(2, QStringLiteral("主总科目")), QStringLiteral("数学"));
    EXPECT_EQ(IniFile(configPath(program())).value(db + QStringLiteral("主总科目"), QStringLiteral("主总科目")),
              QStringLiteral("语文'数学'英语'"));
    EXPECT_TRUE(fullMarkCloseRefusal(form).text.isEmpty());

    // The next import: stored marks and ticks; a different choice is refused.
    FullMarkForm next = loadImportFullMarks(program(), db, five);
    EXPECT_EQ(next.boxes[0], QStringLiteral("150"));
    EXPECT_EQ(next.previousSelection, QStringLiteral("语文'数学'英语'"));
    EXPECT_TRUE(saveImportFullMarks(program(), db, next).closes);
    next.mainTicks[2] = false;
    EXPECT_EQ(checkImportFullMarks(next).text, fullmarktexts::differentMain);
    const FullMarkSave different = saveImportFullMarks(program(), db, next);
    EXPECT_FALSE(different.closes);
    EXPECT_EQ(different.refusal.text, fullmarktexts::differentMain);
}

TEST_F(FullMarks, UnticksGiveZeroAndTypedTextIsKept)
{
    FullMarkForm form = loadImportFullMarks(program(), db, {QStringLiteral("语文"), QStringLiteral("数学")});
    form.boxes = {QStringLiteral("100.5"), QStringLiteral("100.5")};
    EXPECT_TRUE(saveImportFullMarks(program(), db, form).closes);
    EXPECT_EQ(key(1), QStringLiteral("100.5"));
    EXPECT_EQ(key(3), QStringLiteral("201"));
    EXPECT_EQ(key(4), QStringLiteral("0"));
    EXPECT_EQ(loadFullMarkTableTruncated(program(), db, 2), (QList<int>{100, 100}));
}

TEST_F(FullMarks, SettingsGroupRewritesMarksAndTotals)
{
    const QStringList subjectList = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("总分"), QStringLiteral("主总")};
    SettingsFullMarks group = loadSettingsFullMarks(program(), db, subjectList);
    EXPECT_EQ(group.subjects, (QStringList{QStringLiteral("语文"), QStringLiteral("数学")}));
    EXPECT_EQ(group.boxes, (QStringList{QString(), QString()}));
    EXPECT_FALSE(saveSettingsFullMarks(program(), db, group.subjects, {QStringLiteral("语文"), QStringLiteral("100")}, {}).closes);
    EXPECT_TRUE(saveSettingsFullMarks(program(), db, group.subjects, {QStringLiteral("120"), QStringLiteral("100")}, {true, false}).closes);
    EXPECT_EQ(key(1), QStringLiteral("120"));
    EXPECT_EQ(key(3), QStringLiteral("220"));
    EXPECT_EQ(key(4), QStringLiteral("120"));
    EXPECT_EQ(loadSettingsFullMarks(program(), db, subjectList).boxes, (QStringList{QStringLiteral("120"), QStringLiteral("100")}));
}

// ---- the commands ---------------------------------------------------------------------------

struct CliRun
{
    int exit;
    QString out, err;
};

CliRun cli(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(MARQIVO_CLI), QStringList{QStringLiteral("--dir"), program} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(Commands, ImportStoresOnceAndFullMarksPrintsKeys)
{
    QTemporaryDir dir;
    const QString program = dir.path();
    ASSERT_EQ(cli(program, {QStringLiteral("new-database"), QStringLiteral("一年级")}).exit, 0);
    const QString book = dir.filePath(QStringLiteral("成绩.xlsx"));
    writeXlsx(book, Rows{header(), {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("n:1001"), QStringLiteral("张三"),
                                    QStringLiteral("n:98"), QStringLiteral("n:95"), QStringLiteral("n:90")}});
    const QStringList account = {QStringLiteral("--db"), QStringLiteral("一年级.mdb"), QStringLiteral("--user"),
                                 QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("60917")};
    // Unconfigured full marks stop the import before anything is written.
    CliRun r = cli(program, QStringList{QStringLiteral("import"), book} + account);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("语文满分未配置,无法计算三率."))) << r.err.toStdString();
    EXPECT_EQ(cli(program, {QStringLiteral("full-marks"), QStringLiteral("--db"), QStringLiteral("一年级.mdb")}).out, QString());

    r = cli(program, QStringList{QStringLiteral("import"), book, QStringLiteral("--full-marks"), QStringLiteral("150,150,100"),
                                 QStringLiteral("--main-subjects"), QStringLiteral("1,2")} + account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("成绩数据导入完毕并成功保存.\n成绩保存成功,共1条记录.\n"))) << r.err.toStdString();
    r = cli(program, QStringList{QStringLiteral("import"), book} + account);
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("张三 的成绩记录重复!\n")));
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("成绩保存成功,共0条记录.\n")));

    r = cli(program, {QStringLiteral("full-marks"), QStringLiteral("--db"), QStringLiteral("一年级.mdb")});
    EXPECT_EQ(r.out, QStringLiteral("1=150\n2=150\n3=100\n4=400\n5=300\n"));
    r = cli(program, QStringList{QStringLiteral("full-marks"), QStringLiteral("--set"), QStringLiteral("120,150,100")} + account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    r = cli(program, {QStringLiteral("full-marks"), QStringLiteral("--db"), QStringLiteral("一年级.mdb")});
    EXPECT_EQ(r.out, QStringLiteral("1=120\n2=150\n3=100\n4=370\n5=0\n"));

    // A wrong password changes nothing.
    r = cli(program, {QStringLiteral("import"), book, QStringLiteral("--db"), QStringLiteral("一年级.mdb"), QStringLiteral("--user"),
                      QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("x")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("您输入的口令不对,请重新输入."));
}

} // namespace
