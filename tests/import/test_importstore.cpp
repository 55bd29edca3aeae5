// SPDX-License-Identifier: GPL-3.0-or-later
// Storing an import (columns, duplicates, one transaction, subjects by name, cancel) and the
// full-mark rules of both editors with their keys.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "data/config.h"
#include "data/fullmarks.h"
#include "data/gradesettings.h"
#include "data/importstore.h"
#include "data/inifile.h"
#include "data/scorestore.h"
#include "import/importtable.h"
#include "importfixtures.h"

using namespace marqivo;
using namespace marqivo::test;

namespace {

// One imported row: its identifiers plus one score per subject, in the subject order passed to
// ranked.
struct Student
{
    QString exam, cls, candidate, name;
    QList<double> scores;
};

// Flattens the students row by row into an ImportTable, five identifiers (exam, class, "01",
// candidate, name) and then the scores per row. It then totals and ranks them, with main giving
// the 1-based subjects counted in 主总.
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
    // The table is moved in, since computeTotalsAndRanks takes it by value.
    return computeTotalsAndRanks(std::move(t), main);
}

class StoreTest : public ::testing::Test
{
protected:
    // Each test gets a new grade database, with password 60917, in its own temporary directory.
    void SetUp() override
    {
        dbPath = dir.filePath(QStringLiteral("一年级.mdb"));
        ASSERT_TRUE(ScoreStore::createGradeDatabase(dbPath, QStringLiteral("60917")));
        ASSERT_TRUE(store.open(dbPath));
    }
    // -1 stands for a failed count, so it cannot be confused with an empty table.
    qint64 count() { return store.rowCount().valueOr(-1); }
    QStringList fieldNames()
    {
        QStringList out;
        for (const Field &f : store.fields().valueOr({}))
            out.append(f.name);
        return out;
    }
    // Reads one column of the first row with this name. The column is quoted with quoteIdentifier
    // so that names like 主总 work, and a missing row gives a null QVariant.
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
    // 李四 appears twice in 期中, in different classes with the same candidate number, and the second
    // is a duplicate. 张三 in 期末 is a different exam and is stored.
    const QList<Student> students = {{QStringLiteral("期中"),
                                      QStringLiteral("1班"),
                                      QStringLiteral("1001"),
                                      QStringLiteral("张三"),
                                      {98, 95}},
                                     {QStringLiteral("期中"),
                                      QStringLiteral("1班"),
                                      QStringLiteral("1002"),
                                      QStringLiteral("李四"),
                                      {90, 80}},
                                     // the same student again in this import
                                     {QStringLiteral("期中"),
                                      QStringLiteral("2班"),
                                      QStringLiteral("1002"),
                                      QStringLiteral("李四"),
                                      {1, 1}},
                                     // the same student in another exam
                                     {QStringLiteral("期末"),
                                      QStringLiteral("1班"),
                                      QStringLiteral("1001"),
                                      QStringLiteral("张三"),
                                      {70, 60}}};
    const StoreResult first = storeImport(store, ranked(subjects, students, {1}));
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.stored, 3);
    EXPECT_EQ(first.duplicates, QStringList{QStringLiteral("李四 的成绩记录重复!")});
    EXPECT_TRUE(first.warnings.isEmpty());
    // The 6 starting columns plus 班名 make 7. Each of 语文, 数学, 总分 and 主总 then adds a value column
    // and a rank column: 7 + 2×4 = 15.
    EXPECT_EQ(fieldNames().size(), 7 + 2 * (2 + 2));
    EXPECT_EQ(fieldNames().mid(6),
              (QStringList{QStringLiteral("班名"), QStringLiteral("语文"), QStringLiteral("语名"),
                           QStringLiteral("数学"), QStringLiteral("数名"), QStringLiteral("总分"),
                           QStringLiteral("总名"), QStringLiteral("主总"), QStringLiteral("主名")}));
    EXPECT_EQ(valueOf(QStringLiteral("李四"), QStringLiteral("数学")).toDouble(), 80);
    // With main subject 1 only, 主总 is 李四's 语文 score of 90.
    EXPECT_EQ(valueOf(QStringLiteral("李四"), QStringLiteral("主总")).toDouble(), 90);
    EXPECT_EQ(valueOf(QStringLiteral("李四"), QStringLiteral("班名")).toString(), QString(""));

    // The same import again finds all four rows duplicated: the three stored ones and the repeat
    // within the import. The count stays at 3.
    const StoreResult again = storeImport(store, ranked(subjects, students, {1}));
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.duplicates.size(), 4);
    EXPECT_EQ(count(), 3);
}

TEST_F(StoreTest, LaterImportWritesSubjectsByName)
{
    // The first import has no main subjects, so the table gets no 主总 columns.
    ASSERT_TRUE(storeImport(store, ranked(subjects, {{QStringLiteral("期中"),
                                                      QStringLiteral("1班"),
                                                      QStringLiteral("1"),
                                                      QStringLiteral("甲"),
                                                      {90, 10}}}))
                    .ok);
    // Subjects in another order, one the table lacks.
    const StoreResult r =
        storeImport(store, ranked({QStringLiteral("数学"), QStringLiteral("物理"), QStringLiteral("语文")},
                                  {{QStringLiteral("期末"),
                                    QStringLiteral("1班"),
                                    QStringLiteral("2"),
                                    QStringLiteral("乙"),
                                    {20, 50, 80}}}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.stored, 1);
    // Scores are matched to columns by name: 语文 80 and 数学 20 despite the new order, and 总分 is
    // 20+80 = 150 without 物理's 50.
    EXPECT_EQ(valueOf(QStringLiteral("乙"), QStringLiteral("语文")).toDouble(), 80);
    EXPECT_EQ(valueOf(QStringLiteral("乙"), QStringLiteral("数学")).toDouble(), 20);
    EXPECT_EQ(valueOf(QStringLiteral("乙"), QStringLiteral("总分")).toDouble(), 150);
    QStringList texts;
    for (const Notice &n : r.warnings)
        texts.append(n.text);
    EXPECT_EQ(texts, (QStringList{storetexts::subjectsDiffer,
                                  storetexts::subjectMissing.arg(QStringLiteral("物理"))}));
    // 7 + 2×3 = 13 columns: 语文, 数学 and 总分, with no 物理 and no 主总 added.
    EXPECT_EQ(fieldNames().size(), 7 + 2 * 3);
}

// Many rows go in several to a statement; duplicates among them and the last partial group too.
TEST_F(StoreTest, LargeImportStoresEveryRowOnce)
{
    QList<Student> students;
    // Candidates and names repeat every 990 rows, so rows 990 to 999 repeat 生0 to 生9 in the same
    // exam. That gives 10 duplicates and 990 stored rows.
    for (int i = 0; i < 1000; ++i)
        students.append({QStringLiteral("期中"),
                         QStringLiteral("%1班").arg(i % 7),
                         QString::number(i % 990),
                         QStringLiteral("生%1").arg(i % 990),
                         {double(i), double(1000 - i)}});
    const StoreResult r = storeImport(store, ranked(subjects, students));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.stored, 990);
    EXPECT_EQ(r.duplicates.size(), 10);
    EXPECT_EQ(count(), 990);
    EXPECT_EQ(valueOf(QStringLiteral("生989"), QStringLiteral("语文")).toDouble(), 989);
    // 生989 is stored with 数学 1000-989 = 11, the lowest among the stored rows, so it ranks 990.
    EXPECT_EQ(valueOf(QStringLiteral("生989"), QStringLiteral("数名")).toInt(), 990);
    // 生0 totals 0 + 1000 = 1000.
    EXPECT_EQ(valueOf(QStringLiteral("生0"), QStringLiteral("总分")).toDouble(), 1000);
}

// A row the database refuses half-way: nothing of the import stays, not even its columns.
TEST_F(StoreTest, FailurePartWayStoresNothing)
{
    // The trigger aborts the insert of the row named 坏, which is placed after 700 accepted rows.
    ASSERT_TRUE(store.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON gy_cj WHEN NEW.姓名='坏' "
                                          "BEGIN SELECT RAISE(ABORT, '拒绝'); END")));
    QList<Student> students;
    for (int i = 0; i < 1000; ++i)
        students.append({QStringLiteral("期中"),
                         QStringLiteral("1班"),
                         QString::number(i),
                         QStringLiteral("生%1").arg(i),
                         {double(i), 1}});
    students.insert(
        700,
        {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("x"), QStringLiteral("坏"), {1, 1}});
    const StoreResult r = storeImport(store, ranked(subjects, students));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("成绩保存失败,数据库没有任何改动:")));
    EXPECT_EQ(count(), 0);
    // 6 fields means the columns added for this import were rolled back along with the rows.
    EXPECT_EQ(fieldNames().size(), 6);
}

TEST_F(StoreTest, QuotesInValuesAreStoredAsText)
{
    // The apostrophes in the exam and the name must be stored as literal text.
    const StoreResult r = storeImport(store, ranked(subjects, {{QStringLiteral("期'中"),
                                                                QStringLiteral("1班"),
                                                                QStringLiteral("1"),
                                                                QStringLiteral("O'Neil"),
                                                                {1, 2}}}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(valueOf(QStringLiteral("O'Neil"), QStringLiteral("成绩名称")).toString(),
              QStringLiteral("期'中"));
    EXPECT_EQ(*storedClassList(store), QStringList{QStringLiteral("1班")});
}

TEST_F(StoreTest, CancelBeforeTheCommitStoresNothing)
{
    QList<Student> students;
    for (int i = 0; i < 1000; ++i)
        students.append({QStringLiteral("期中"),
                         QStringLiteral("1班"),
                         QString::number(i),
                         QStringLiteral("生%1").arg(i),
                         {double(i), 1}});
    const RankedImport rows = ranked(subjects, students);
    // Part-way, and at the last moment before the commit.
    for (qsizetype cancelFrom : {qsizetype(513), qsizetype(1000)}) {
        SCOPED_TRACE(cancelFrom);
        qsizetype done = 0;
        StoreControl control;
        control.progress = [&done](qsizetype d, qsizetype) { done = d; };
        // cancelled reads the count last passed to progress, so the cancel takes effect at the
        // first poll after the threshold.
        control.cancelled = [&] { return done >= cancelFrom; };
        const StoreResult r = storeImport(store, rows, control);
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.stored, 0);
        EXPECT_EQ(count(), 0);
        // Each pass leaves the table with no rows and its 6 starting columns, so the second pass
        // starts as clean as the first.
        EXPECT_EQ(fieldNames().size(), 6);
    }
}

// ---- full marks ---------------------------------------------------------------------------

class FullMarks : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The trailing slash lets program() be joined directly with the database file name and passed
    // to configPath.
    QString program() const { return dir.path() + QLatin1Char('/'); }
    const QString db = QStringLiteral("一年级.mdb");
    const QStringList five = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                              QStringLiteral("物理"), QStringLiteral("化学")};
    QString key(int k, const QString &section = QStringLiteral("满分值")) const
    {
        // Reads key k from the section named by the database file name followed by the section.
        // The default is the full-mark section, where keys 1 to n are the subjects and the next
        // two are the total and the main total.
        return IniFile(configPath(program())).value(db + section, QString::number(k));
    }
    GradeLocation where() const { return GradeLocation::file(program() + db); }
    void write(const FullMarkPlan &plan)
    {
        // Preparing and committing are separate steps, and both must succeed before the keys are
        // checked.
        ASSERT_TRUE(plan.accepted()) << plan.refusal.text.toStdString();
        auto prepared = GradeSettings(where()).prepare(plan.changes);
        ASSERT_TRUE(prepared.ok());
        ASSERT_TRUE(prepared->commit().ok());
    }
    QByteArray iniBytes() const
    {
        QFile f(configPath(program()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(FullMarks, FirstImportShowsNamesAndRefusesUntilConfigured)
{
    // On a first import the boxes hold the subject names and nothing is ticked. A save of those
    // names is refused on the first subject, 语文.
    FullMarkForm form = *loadImportFullMarks(where(), five, FullMarkKeys{five});
    EXPECT_EQ(form.boxes, five);
    EXPECT_EQ(form.mainTicks, QList<bool>(5, false));
    const FullMarkPlan refused = planImportFullMarks(form);
    EXPECT_EQ(refused.refusal.text, QStringLiteral("语文满分未配置,无法计算三率."));
    EXPECT_TRUE(refused.changes.isEmpty());

    form.boxes = {QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100"),
                  QStringLiteral("100")};
    form.mainTicks = {true, true, true, false, false};
    const FullMarkPlan plan = planImportFullMarks(form);
    EXPECT_EQ(plan.mainSubjects, (QList<int>{1, 2, 3}));
    write(plan);
    // Key 6 is the total 150×3 + 100×2 = 650, and key 7 is the main total 150×3 = 450.
    EXPECT_EQ(key(6), QStringLiteral("650"));
    EXPECT_EQ(key(7), QStringLiteral("450"));
    // The main-subject section stores each ticked subject under its position. The key of the same
    // name joins them, each followed by an apostrophe.
    EXPECT_EQ(key(2, QStringLiteral("主总科目")), QStringLiteral("数学"));
    EXPECT_EQ(
        IniFile(configPath(program())).value(db + QStringLiteral("主总科目"), QStringLiteral("主总科目")),
        QStringLiteral("语文'数学'英语'"));

    // The next import: stored marks and ticks; a different choice is refused and writes nothing.
    FullMarkForm next = *loadImportFullMarks(where(), five, FullMarkKeys{five});
    EXPECT_EQ(next.boxes[0], QStringLiteral("150"));
    EXPECT_EQ(next.previousSelection, QStringLiteral("语文'数学'英语'"));
    EXPECT_TRUE(planImportFullMarks(next).accepted());
    // Unticking 英语 changes the stored choice, which is refused with no changes.
    next.mainTicks[2] = false;
    const FullMarkPlan different = planImportFullMarks(next);
    EXPECT_EQ(different.refusal.text, fullmarktexts::differentMain);
    EXPECT_TRUE(different.changes.isEmpty());
}

TEST_F(FullMarks, UnticksGiveZeroAndTypedTextIsKept)
{
    const QStringList two = {QStringLiteral("语文"), QStringLiteral("数学")};
    FullMarkForm form = *loadImportFullMarks(where(), two, FullMarkKeys{two});
    form.boxes = {QStringLiteral("100.5"), QStringLiteral("100.5")};
    write(planImportFullMarks(form));
    // The typed text 100.5 is written as typed. The total is 201, and with no ticks the main total
    // at key 4 is 0.
    EXPECT_EQ(key(1), QStringLiteral("100.5"));
    EXPECT_EQ(key(3), QStringLiteral("201"));
    EXPECT_EQ(key(4), QStringLiteral("0"));
    // The truncated table turns both 100.5 marks into 100.
    EXPECT_EQ(*loadFullMarkTableTruncated(GradeSettings(where()), 2), (QList<int>{100, 100}));
}

// A grade keeps each full mark under its own subject column's key: whatever order a workbook
// lists the subjects in, and however many of them it has, each box finds its subject's mark and
// a save writes it back to the same key; 总分 and 主总 add up the subjects of the workbook.
TEST_F(FullMarks, WorkbookSubjectsFindTheirKeysByName)
{
    const FullMarkKeys grade{{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")}};
    // The first save puts 150, 120 and 100 under 语文, 数学 and 英语, with 语文 and 数学 as main subjects.
    // Its bytes are kept for the final comparison.
    FullMarkForm first = *loadImportFullMarks(where(), grade.subjects, grade);
    first.boxes = {QStringLiteral("150"), QStringLiteral("120"), QStringLiteral("100")};
    first.mainTicks = {true, true, false};
    write(planImportFullMarks(first));
    const QByteArray stored = iniBytes();

    // Each case lists a workbook's subjects, the boxes and keys they should load, and the total
    // and main total a save should write.
    const struct
    {
        const char *what;
        QStringList workbook;
        QStringList boxes;
        QList<int> keys;
        QString total;
        QString mainTotal;
    } cases[] = {
        {"another order",
         {QStringLiteral("英语"), QStringLiteral("数学"), QStringLiteral("语文")},
         {QStringLiteral("100"), QStringLiteral("120"), QStringLiteral("150")},
         {3, 2, 1},
         QStringLiteral("370"),
         QStringLiteral("270")},
        {"two of three",
         {QStringLiteral("数学"), QStringLiteral("语文")},
         {QStringLiteral("120"), QStringLiteral("150")},
         {2, 1},
         QStringLiteral("270"),
         QStringLiteral("270")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FullMarkForm form = *loadImportFullMarks(where(), c.workbook, grade);
        EXPECT_EQ(form.boxes, c.boxes);
        // form.keys maps each box to its subject's key. For example, in "another order" 英语 comes
        // first and maps to key 3.
        EXPECT_EQ(form.keys, c.keys);
        EXPECT_EQ(form.previousSelection, QStringLiteral("语文'数学'"));
        const FullMarkPlan plan = planImportFullMarks(form);
        ASSERT_TRUE(plan.accepted()) << plan.refusal.text.toStdString();
        write(plan);
        EXPECT_EQ(key(1), QStringLiteral("150"));
        EXPECT_EQ(key(2), QStringLiteral("120"));
        EXPECT_EQ(key(3), QStringLiteral("100"));
        // The totals cover only the workbook's subjects. Without 英语, the total is 120+150 = 270.
        EXPECT_EQ(key(4), c.total);
        EXPECT_EQ(key(5), c.mainTotal);
        EXPECT_EQ(
            IniFile(configPath(program())).value(db + QStringLiteral("主总科目"), QStringLiteral("主总科目")),
            QStringLiteral("语文'数学'"));
    }
    // Saved as loaded with all three again: the file is as the first import left it.
    write(planImportFullMarks(*loadImportFullMarks(where(), grade.subjects, grade)));
    EXPECT_EQ(iniBytes(), stored);
}

TEST_F(StoreTest, FullMarkKeysAreTheTablesSubjectColumns)
{
    // Before any import the table has no subject columns, so there are no keys.
    EXPECT_TRUE(gradeFullMarkKeys(store)->subjects.isEmpty());
    ASSERT_TRUE(storeImport(store, ranked({QStringLiteral("English"), QStringLiteral("数学")},
                                          {{QStringLiteral("期中"),
                                            QStringLiteral("1班"),
                                            QStringLiteral("1"),
                                            QStringLiteral("甲"),
                                            {0, 0}}},
                                          {1}))
                    .ok);
    const FullMarkKeys keys = *gradeFullMarkKeys(store);
    // Subjects without any score yet count too: the keys follow the table, not the grid.
    EXPECT_EQ(keys.subjects, (QStringList{QStringLiteral("English"), QStringLiteral("数学")}));
    // "english" finds key 1 even though the column is named English. A subject with no column gets
    // key 0.
    EXPECT_EQ(keys.keyOf(QStringLiteral("english")), 1); // as the column names compare
    EXPECT_EQ(keys.keyOf(QStringLiteral("物理")), 0);
    // With two subjects the total takes key 3 and the main total key 4.
    EXPECT_EQ(keys.totalKey(), 3);
    EXPECT_EQ(keys.mainTotalKey(), 4);
}

TEST_F(FullMarks, SettingsGroupRewritesMarksAndTotals)
{
    const FullMarkKeys grade{{QStringLiteral("语文"), QStringLiteral("数学")}};
    SettingsFullMarks group = *loadSettingsFullMarks(where(), grade);
    EXPECT_EQ(group.subjects, grade.subjects);
    // With nothing saved yet, each box starts empty.
    EXPECT_EQ(group.boxes, (QStringList{QString(), QString()}));
    EXPECT_EQ(saveSettingsFullMarks(UserRole::Administrator, where(), group,
                                    {QStringLiteral("语文"), QStringLiteral("100")}, {})
                  .text,
              QStringLiteral("语文满分未配置,无法计算三率."));
    EXPECT_TRUE(iniBytes().isEmpty()); // a refused save writes nothing
    // Saving 120 and 100 with only 语文 ticked gives the total 220 at key 3 and the main total 120
    // at key 4.
    EXPECT_TRUE(saveSettingsFullMarks(UserRole::Administrator, where(), group,
                                      {QStringLiteral("120"), QStringLiteral("100")}, {true, false})
                    .text.isEmpty());
    EXPECT_EQ(key(1), QStringLiteral("120"));
    EXPECT_EQ(key(3), QStringLiteral("220"));
    EXPECT_EQ(key(4), QStringLiteral("120"));
    EXPECT_EQ(loadSettingsFullMarks(where(), grade)->boxes,
              (QStringList{QStringLiteral("120"), QStringLiteral("100")}));
}

// A full disk while storing is named in the program's words on every path: the statements
// through Qt and the rows through the engine's own interface.
TEST_F(StoreTest, FullDiskWhileStoringIsReportedInTheProgramsWords)
{
    QList<Student> first, more;
    // Ten rows are stored first so the table and its columns exist. The other 1990 rows come in
    // the second import, which needs new pages.
    for (int i = 0; i < 2000; ++i) {
        const Student s{QStringLiteral("期中"),
                        QStringLiteral("1班"),
                        QString::number(10000 + i),
                        QStringLiteral("学生%1").arg(i),
                        {double(i % 100), double(i % 90)}};
        (i < 10 ? first : more).append(s);
    }
    ASSERT_TRUE(storeImport(store, ranked(subjects, first)).ok);
    QSqlQuery q(store.database());
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
    // The file may not grow by a single page from here on, as on a full disk.
    ASSERT_TRUE(store.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(q.value(0).toLongLong())));
    const StoreResult r = storeImport(store, ranked(subjects, more));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, storetexts::failed.arg(QStringLiteral("磁盘已满,数据没有写入.")));
    // The failed import leaves only the first ten rows.
    EXPECT_EQ(count(), 10);
}

TEST(DatabaseErrors, TheEnginesConditionsInTheProgramsWords)
{
    // Each engine result code is paired with the program's text. Code 778 is an extended write I/O
    // error and gets its own wording.
    const std::pair<int, const char *> cases[] = {
        {13, "磁盘已满,数据没有写入."},                        // SQLITE_FULL
        {5, "数据库正被其他程序使用,请稍后再试."},             // SQLITE_BUSY
        {8, "数据库文件是只读的,不能修改."},                   // SQLITE_READONLY
        {11, "数据库文件已经损坏."},                           // SQLITE_CORRUPT
        {26, "数据库文件已经损坏."},                           // SQLITE_NOTADB
        {778, "读写数据库文件时出错,磁盘可能已满或已经损坏."}, // SQLITE_IOERR_WRITE
        {7, "内存不足,数据库操作没有完成."},                   // SQLITE_NOMEM
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(describeSqliteError(code, QStringLiteral("engine words")), QString::fromUtf8(text)) << code;
    // Without a code the engine's words are still recognised.
    EXPECT_EQ(describeSqliteError(0, QStringLiteral("database or disk is full")),
              QStringLiteral("磁盘已满,数据没有写入."));
}

} // namespace
