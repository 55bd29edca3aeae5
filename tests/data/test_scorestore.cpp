// SPDX-License-Identifier: GPL-3.0-or-later
// The grade database: creation, opening bad files, columns, quoted values, the tree's lists,
// clearing and backups.
#include "storefixture.h"

#include <QFile>
#include <QSqlQuery>

#include "data/importstore.h"
#include "data/navigation.h"
#include "data/scoreload.h"
#include "ops/login.h"

using namespace marqivo;
using marqivo::testing::GradeFixture;

namespace {
// Keeps the fields' order, so comparing with layout::baseColumns checks order as well as names.
QStringList names(const QList<Field> &fields)
{
    QStringList out;
    for (const Field &f : fields)
        out.append(f.name);
    return out;
}
} // namespace

// A new grade holds only the base columns and a single account, admin, whose stored value does not
// contain the plain login text.
TEST_F(GradeFixture, NewDatabaseHasSixColumnsAndAdmin)
{
    EXPECT_EQ(names(*store.fields()), layout::baseColumns());
    const auto accounts = store.accounts();
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 1);
    EXPECT_EQ(accounts->first().name, QStringLiteral("admin"));
    EXPECT_FALSE(accounts->first().stored.contains(QStringLiteral("60917")));
    // Creating a grade at a path that already exists fails instead of replacing the file.
    const Status again = ScoreStore::createGradeDatabase(path, QStringLiteral("x"));
    EXPECT_FALSE(again);
    EXPECT_TRUE(again.error().contains(QStringLiteral("已经存在")));
}

// An empty file and a file that is not SQLite are refused as foreign. A file that starts with the
// SQLite header but breaks off is refused as damaged. After each refusal the store stays closed,
// and a missing file gets its own fixed message.
TEST_F(GradeFixture, OpeningBadFilesFailsWithAReason)
{
    const struct
    {
        const char *name;
        // A QByteArray built with an explicit size keeps the bytes after an embedded NUL, as the
        // truncated case needs after the SQLite header.
        QByteArray content;
        const char *reason;
    } cases[] = {
        {"空.mdb", QByteArray(), "不是本软件的年级数据库"},
        {"文本.mdb", QByteArray("Standard Jet DB not really"), "不是本软件的年级数据库"},
        {"截断.mdb", QByteArray("SQLite format 3\0garbage", 24), "已经损坏"},
    };
    for (const auto &c : cases) {
        QFile f(programDir + QString::fromUtf8(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        ScoreStore other;
        const Status opened = other.open(f.fileName());
        EXPECT_FALSE(opened) << c.name;
        EXPECT_TRUE(opened.error().contains(QString::fromUtf8(c.reason))) << opened.error().toStdString();
        EXPECT_FALSE(other.isOpen());
    }
    ScoreStore missing;
    EXPECT_EQ(missing.open(programDir + QStringLiteral("无.mdb")).error(),
              QStringLiteral("数据库不存在.请重新下载或建立数据库."));
}

// addSubjects adds each subject as a Double column followed by its Long rank column. Three
// subjects therefore bring the seven earlier fields to 13, with the first subject at index 7 and
// its rank column 语名 at index 8.
TEST_F(GradeFixture, ColumnsAreAddedOnceAndDroppedByClearing)
{
    addSubjects({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("总分")});
    EXPECT_TRUE(store.addColumn(QStringLiteral("语文"), FieldType::Double)); // exists: fine, nothing added
    const QList<Field> fields = *store.fields();
    ASSERT_EQ(fields.size(), 7 + 2 * 3);
    EXPECT_EQ(fields[7].type, FieldType::Double);
    EXPECT_EQ(fields[8].name, QStringLiteral("语名"));
    EXPECT_EQ(fields[8].type, FieldType::Long);
    EXPECT_EQ(fields[6].type, FieldType::Text);
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("张三"),
           {90, 80, 170});
    // Clearing removes the rows and every subject and rank column, so a subject added afterwards
    // lands at index 7 again.
    EXPECT_TRUE(store.clearAllScores());
    EXPECT_EQ(names(*store.fields()), layout::baseColumns());
    EXPECT_EQ(*store.rowCount(), 0);
    addSubjects({QStringLiteral("物理")});
    EXPECT_EQ(store.fields()->at(7).name, QStringLiteral("物理"));
}

// Names with quotes, brackets, blanks, inner spaces or a semicolon fail. So do names the table
// already uses for itself (姓名, id and 班名 in the cases), whatever their characters.
TEST(ColumnNames, OnlyPlainNamesPass)
{
    const struct
    {
        const char *name;
        bool ok;
    } cases[] = {
        {"语文", true},    {"English", true}, {"信息技术", true}, {"语\"文", false}, {"语'文", false},
        {"[数学]", false}, {"", false},       {"  ", false},      {"a b", false},    {"姓名", false},
        {"id", false},     {"班名", false},   {"x;drop", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isValidColumnName(QString::fromUtf8(c.name)), c.ok) << c.name;
    // quoteIdentifier wraps the name in double quotes and doubles any inner ones: a"b becomes
    // "a""b".
    EXPECT_EQ(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}

// The class name holds an apostrophe and LIKE's % and _ wildcards. Matched as a pattern, it would
// also select the second row's class, which shares its prefix. So each selection must return
// exactly one row, and the delete must leave the other row.
TEST_F(GradeFixture, QuotesPercentAndUnderscoreSelectExactlyThatName)
{
    addSubjects({QStringLiteral("语文")});
    const QString odd = QStringLiteral("一(1)'班%_");
    addRow(QStringLiteral("期中'考"), odd, QStringLiteral("01"), QStringLiteral("O'Neil"), {90});
    addRow(QStringLiteral("期中'考"), QStringLiteral("一(1)'班xy"), QStringLiteral("02"),
           QStringLiteral("O'Neil"), {80});
    Selection s{NodeLevel::Class, QStringLiteral("期中'考"), odd, {}};
    auto t = store.loadSelection(s);
    ASSERT_TRUE(t);
    // Row 0 of the loaded table is the header, so row 1 is the first student; column 4 holds the
    // name and column 6 the 语文 score.
    ASSERT_EQ(t->table.dataRowCount(), 1);
    EXPECT_EQ(t->table.text(1, 4), QStringLiteral("O'Neil"));
    EXPECT_EQ(t->table.text(1, 6), QStringLiteral("90"));
    // With no exam given, the student selection still keeps to the class, so the O'Neil of the
    // other class is not counted.
    s = {NodeLevel::Student, {}, odd, QStringLiteral("O'Neil")};
    EXPECT_EQ(store.loadSelection(s)->table.dataRowCount(), 1);
    EXPECT_TRUE(store.deleteExamStudent(QStringLiteral("期中'考"), odd, QStringLiteral("O'Neil")));
    EXPECT_EQ(*store.rowCount(), 1);
}

// Exams and classes follow the order of first appearance. A class's size counts distinct students:
// 11班 has 张三丰 and 张三, whose two exams count once, giving 2, and 1班 has 李四, giving 1. Within a
// class the tree orders students by student number, so 张三 (01) comes before 张三丰 (03).
TEST_F(GradeFixture, NavigationListsFollowFirstAppearanceAndStudentNumbers)
{
    addSubjects({QStringLiteral("语文")});
    addRow(QStringLiteral("期中"), QStringLiteral("11班"), QStringLiteral("03"), QStringLiteral("张三丰"),
           {1});
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("李四"), {1});
    addRow(QStringLiteral("期中"), QStringLiteral("11班"), QStringLiteral("01"), QStringLiteral("张三"), {1});
    addRow(QStringLiteral("期末"), QStringLiteral("11班"), QStringLiteral("01"), QStringLiteral("张三"), {1});
    addRow(QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("李四"), {1});
    const auto lists = loadGradeLists(store);
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->examList, (QStringList{QStringLiteral("期中"), QStringLiteral("期末")}));
    EXPECT_EQ(lists->classList, (QStringList{QStringLiteral("11班"), QStringLiteral("1班")}));
    EXPECT_EQ(lists->classSizes, (QList<int>{2, 1}));
    ASSERT_EQ(lists->tree.size(), 2);
    EXPECT_EQ(lists->tree[0].students, (QStringList{QStringLiteral("张三"), QStringLiteral("张三丰")}));
    EXPECT_FALSE(lists->stopped);
}

// The unnamed row in 1班 stops the tree there, leaving 1班 with only 甲. Its size of 2 still counts
// the unnamed row.
TEST_F(GradeFixture, EmptyStudentNameStopsTheTree)
{
    addSubjects({QStringLiteral("语文")});
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("甲"), {1});
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QString(), {1});
    addRow(QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("03"), QStringLiteral("乙"), {1});
    const auto lists = loadGradeLists(store);
    ASSERT_TRUE(lists);
    EXPECT_TRUE(lists->stopped);
    EXPECT_EQ(lists->tree.size(), 1);
    EXPECT_EQ(lists->tree[0].students, QStringList{QStringLiteral("甲")});
    // The sizes still count every class's real students: the rates never divide by 0.
    EXPECT_EQ(lists->classSizes, (QList<int>{2, 1}));
}

// The score grid's load only asks whether the tree would stop, and the statistics read the lists
// without the students: both must say what the whole lists say.
TEST_F(GradeFixture, TreeStopsEarlyAndListsWithoutTheTreeAgreeWithTheLists)
{
    // Each case empties the table and writes four rows: a 甲 row, the case's row, the other row in
    // 期末, and a second 甲 row. The checks require only that the three reads agree, whichever way a
    // case decides the stop.
    addSubjects({QStringLiteral("语文")});
    const struct
    {
        const char *what;
        QString cls, name;
        // These defaults serve cases that give three values. The last two cases override them to
        // put this row next to the case's own row, so a null value and an empty one meet.
        QString otherCls = QStringLiteral("3班"), otherName = QStringLiteral("丙");
    } cases[] = {
        {"every name present", QStringLiteral("2班"), QStringLiteral("乙")},
        {"no name", QStringLiteral("2班"), QString()},
        {"empty name", QStringLiteral("2班"), QStringLiteral("")},
        {"no class", QString(), QStringLiteral("乙")},
        {"empty class", QStringLiteral(""), QStringLiteral("乙")},
        {"blanks are names", QStringLiteral(" "), QStringLiteral(" ")},
        {"no name and an empty one in one class", QStringLiteral("2班"), QString(), QStringLiteral("2班"),
         QStringLiteral("")},
        {"no class and an empty one read as one", QString(), QStringLiteral("乙"), QStringLiteral(""),
         QStringLiteral("乙")},
    };
    for (const auto &c : cases) {
        // Without this, earlier cases' rows would stay and mix into later results.
        ASSERT_TRUE(store.exec(QStringLiteral("delete from gy_cj")));
        addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("甲"),
               {1});
        addRow(QStringLiteral("期中"), c.cls, QStringLiteral("02"), c.name, {1});
        addRow(QStringLiteral("期末"), c.otherCls, QStringLiteral("03"), c.otherName, {1});
        addRow(QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("甲"),
               {1});
        const auto lists = loadGradeLists(store);
        // Tree::Omitted skips reading the students, and treeStopsEarly returns only the stop flag;
        // each must match the full load.
        const auto light = loadGradeLists(store, Tree::Omitted);
        const auto stops = treeStopsEarly(store);
        ASSERT_TRUE(lists && light && stops.ok()) << c.what;
        EXPECT_EQ(*stops, lists->stopped) << c.what;
        EXPECT_EQ(light->stopped, lists->stopped) << c.what;
        EXPECT_EQ(light->classList, lists->classList) << c.what;
        EXPECT_EQ(light->classSizes, lists->classSizes) << c.what;
        // The sizes are the students the tree's own read finds, class by class.
        const auto students = store.classStudents();
        ASSERT_TRUE(students) << c.what;
        QList<int> counted;
        // One entry per class, in the same order as classSizes.
        for (const ClassStudents &cs : *students)
            counted << int(cs.students.size());
        EXPECT_EQ(lists->classSizes, counted) << c.what;
        EXPECT_EQ(light->examList, lists->examList) << c.what;
        EXPECT_TRUE(light->tree.isEmpty()) << c.what;
    }
}

// A subject nobody has a score in (英语) is shown like every other, in the table's order.
TEST_F(GradeFixture, GridShowsEveryScoreColumnWhateverItHolds)
{
    // Five rows have 0.4 in 语文 and one row has 88; 英语 is null in every row.
    addSubjects({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")});
    // The first rows of 语文 are zero or fractional.
    for (int i = 0; i < 6; ++i)
        addRow(QStringLiteral("期中"), QStringLiteral("1班"), QString::number(i),
               QStringLiteral("学生%1").arg(i), {i < 5 ? 0.4 : 88.0, 70, QVariant()});
    const auto view = loadFullView(store);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->subjectList,
              (QStringList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")}));
    // Six shown base columns, plus a score column and a rank column for each of the three
    // subjects.
    EXPECT_EQ(view->shownColumns, 6 + 6);
    EXPECT_EQ(view->scores.table.header().last(), QStringLiteral("英名"));
    // The fractional score shows as 0.4, not rounded.
    EXPECT_EQ(view->scores.table.text(1, 6), QStringLiteral("0.4"));
    // One id per loaded row.
    EXPECT_EQ(view->scores.ids.size(), 6);
}

// The first store opens a transaction and inserts a second row without committing it. The backup,
// taken through a separate connection, must hold only the committed row.
TEST_F(GradeFixture, BackupIsAConsistentCopyAndNeverOverwrites)
{
    addSubjects({QStringLiteral("语文")});
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("甲"), {95});
    ASSERT_TRUE(store.beginTransaction()); // another writer in the middle of its work
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("乙"), {90});
    const QString target = programDir + QStringLiteral("备份.mdb");
    ScoreStore reader;
    ASSERT_TRUE(reader.open(path));
    const Status kept = reader.backupTo(target);
    EXPECT_TRUE(kept) << kept.error().toStdString();
    // The rollback comes after the backup, so the copy is made while the write is still pending.
    store.rollback();
    ScoreStore copy;
    ASSERT_TRUE(copy.open(target));
    EXPECT_EQ(*copy.rowCount(), 1);
    // The target now exists, so a second backup to it fails.
    EXPECT_FALSE(reader.backupTo(target));
}

// A grade whose tables lost a column (a damaged or foreign file): every read says why instead of
// answering as if the grade were empty.
TEST_F(GradeFixture, ReadsOfADamagedGradeFailWithTheReason)
{
    // The index is dropped first because SQLite refuses to drop a column that an index uses. With
    // 班级 and 密码 gone, every read below must fail with the database failure prefix. The errors are
    // taken as the array is built, all from the same damaged file.
    addSubjects({QStringLiteral("语文")});
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("甲"), {95});
    ASSERT_TRUE(store.exec(QStringLiteral("DROP INDEX gy_cj_class")));
    ASSERT_TRUE(store.exec(QStringLiteral("ALTER TABLE gy_cj DROP COLUMN 班级")));
    ASSERT_TRUE(store.exec(QStringLiteral("ALTER TABLE manager DROP COLUMN 密码")));
    const struct
    {
        const char *read;
        QString error;
    } cases[] = {
        {"loadGradeLists", loadGradeLists(store).error()},
        {"loadSelectionView",
         loadSelectionView(store, Selection::ofClass(QStringLiteral("1班"), QStringLiteral("期中"))).error()},
        {"classStudents", store.classStudents().error()},
        {"storedClassList", storedClassList(store).error()},
        {"storedPassword", store.storedPassword(QStringLiteral("admin")).error()},
        {"userExists", store.userExists(QStringLiteral("admin")).error()},
        {"checkLogin", checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917")).error()},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(c.error.startsWith(QStringLiteral("数据库操作失败:")))
            << c.read << ": " << c.error.toStdString();
}

// The tree's lists read the class index alone: a grade made before that index carried 学号 gets
// the wider one when it is opened, and reads the same lists as before.
TEST_F(GradeFixture, AnOlderClassIndexIsWidenedWhenTheGradeIsOpened)
{
    auto indexColumns = [](ScoreStore &s) {
        QSqlQuery q(s.database());
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA index_info(gy_cj_class)")));
        QStringList columns;
        while (q.next())
            columns << q.value(2).toString();
        return columns;
    };
    const QStringList wide = {QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("学号")};
    // A newly created grade already has the three-column index.
    EXPECT_EQ(indexColumns(store), wide);
    addSubjects({QStringLiteral("语文")});
    addRow(QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("02"), QStringLiteral("乙"), {80});
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("甲"), {95});
    const auto before = loadGradeLists(store);
    ASSERT_TRUE(before);
    // Puts back the older two-column index and closes the store, so only the second store's open
    // can widen it again.
    ASSERT_TRUE(store.exec(QStringLiteral("DROP INDEX gy_cj_class")));
    ASSERT_TRUE(store.exec(QStringLiteral("CREATE INDEX gy_cj_class ON gy_cj (班级, 姓名)")));
    store.close();

    ScoreStore reopened;
    ASSERT_TRUE(reopened.open(path));
    EXPECT_EQ(indexColumns(reopened), wide);
    const auto after = loadGradeLists(reopened);
    ASSERT_TRUE(after);
    // The lists must match those read before the index changed.
    EXPECT_EQ(after->classList, before->classList);
    EXPECT_EQ(after->classSizes, before->classSizes);
}
