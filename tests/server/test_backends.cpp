// SPDX-License-Identifier: GPL-3.0-or-later
// The two kinds of grade, a file and a grade on a PostgreSQL server, run through the same cases:
// the store itself, the import, the save, the statistics pages, copies between them, and two
// writers at once on the server. The server is the tests' own throwaway cluster (pgcluster.sh).
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <thread>

#include "../common/clirun.h"
#include "../common/testgrade.h"
#include "backends.h"
#include "data/config.h"
#include "data/gradecopy.h"
#include "data/gradesettings.h"
#include "data/importstore.h"
#include "data/inifile.h"
#include "data/lazyrows.h"
#include "data/passwords.h"
#include "data/scoreload.h"
#include "data/storeengine.h"
#include "import/importtable.h"
#include "ops/gridops.h"
#include "ops/pages.h"
#include "stats/levels.h"

using namespace marqivo;
using namespace marqivo::testing;

namespace {

// 甲 and 乙 of 1班 in 期中, with 语文 90 and 80.
RankedImport twoStudents()
{
    // Each person's five texts and one 语文 score go into ranked, which adds totals and ranks before
    // storing. 甲 with 90 ranks above 乙 with 80.
    return ranked({QStringLiteral("语文")},
                  {{QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("K1"),
                    QStringLiteral("甲")},
                   {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("K2"),
                    QStringLiteral("乙")}},
                  {{90}, {80}});
}

// ---- the store ---------------------------------------------------------------------------------

TEST_P(OnBoth, NewGradeHoldsTheSixColumnsAndTheAdministrator)
{
    // A result type: ok() is checked before it is dereferenced with ->.
    const auto fields = store.fields();
    ASSERT_TRUE(fields.ok()) << fields.error().toStdString();
    // names() lists the field names of the open grade. A new grade has exactly the base columns.
    EXPECT_EQ(names(), layout::baseColumns());
    // The first column holds the numeric record ID. Every other base column is text.
    EXPECT_EQ(fields->at(0).type, FieldType::Long);
    for (int i = 1; i < fields->size(); ++i)
        EXPECT_EQ(fields->at(i).type, FieldType::Text) << i;
    // The account made with the grade is "admin" with the password given in SetUp. It is checked
    // with verifyPassword, not compared as text.
    const auto stored = store.storedPassword(QStringLiteral("admin"));
    // ok() means the read worked, and has_value() means the user exists.
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_TRUE(verifyPassword(**stored, QStringLiteral("60917")));
    EXPECT_TRUE(store.quickCheck().ok());
    // A second grade of the same name is refused and the first one is left as it was.
    const Status again = ScoreStore::createGrade(where, QStringLiteral("x"));
    // Asking for a grade at the same location again is refused, whatever the password.
    EXPECT_FALSE(again.ok());
    EXPECT_TRUE(again.error().contains(QStringLiteral("已经存在"))) << again.error().toStdString();
    // The first grade's administrator is still there, so nothing was replaced.
    EXPECT_TRUE(store.userExists(QStringLiteral("admin")).valueOr(false));
}

TEST_P(OnBoth, RowsKeepTheirOrderAndIdsThroughLoadsCountsAndDeletions)
{
    GradeWriter writer(store);
    // A mixed-case name: the server keeps quoted names as they are.
    ASSERT_TRUE(writer.addSubjects({QStringLiteral("语文"), QStringLiteral("Math")}));
    const QList<QStringList> rows = {
        {QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("02"), QStringLiteral("乙")},
        {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("甲")},
        {QStringLiteral("期末"), QStringLiteral("2班"), QStringLiteral("02"), QStringLiteral("乙")},
        {QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("03"), QStringLiteral("O'Neil \"x\"")},
    };
    // Each row sets only Math. 语文 gets no value and stays NULL.
    for (const QStringList &r : rows)
        ASSERT_TRUE(writer.addRow(r[0], r[1], r[2], r[3], {{QStringLiteral("Math"), 88.25}}))
            << writer.lastError().toStdString();

    const auto all = store.loadAll();
    ASSERT_TRUE(all.ok()) << all.error().toStdString();
    ASSERT_EQ(all->ids.size(), 4);
    // IDs come back ascending, in the order the rows were added.
    EXPECT_TRUE(std::is_sorted(all->ids.begin(), all->ids.end()));
    for (int i = 0; i < rows.size(); ++i) {
        // Data rows of the table start at 1, so row i + 1 is the i-th row added.
        EXPECT_EQ(all->table.text(i + 1, layout::NameAt), rows[i][3]);
        // 88.25 comes back as exactly that text on both engines.
        EXPECT_EQ(all->table.text(i + 1, layout::scoreAt(1)), QStringLiteral("88.25"));
        // scoreAt(0) is 语文, never set, so the cell is NULL rather than empty text.
        EXPECT_TRUE(all->table.cell(i + 1, layout::scoreAt(0)).isNull());
    }
    // The table's header leaves out the ID column, hence mid(1).
    EXPECT_EQ(all->table.header(), names().mid(1));

    // 1班 in 期末 matches only the fourth row added, O'Neil.
    const auto cls =
        store.loadSelection({NodeLevel::Class, QStringLiteral("期末"), QStringLiteral("1班"), {}});
    ASSERT_TRUE(cls.ok());
    ASSERT_EQ(cls->ids, QList<qint64>{all->ids[3]});

    const auto classes = store.classStudents();
    ASSERT_TRUE(classes.ok());
    ASSERT_EQ(classes->size(), 2);
    // Classes and students come in the order their rows came in, not sorted: 2班's row was added
    // first. 1班 lists 甲 before O'Neil.
    EXPECT_EQ(classes->at(0).className, QStringLiteral("2班"));
    EXPECT_EQ(classes->at(1).students, (QStringList{QStringLiteral("甲"), QStringLiteral("O'Neil \"x\"")}));

    const Selection student{NodeLevel::Student, {}, QStringLiteral("2班"), QStringLiteral("乙")};
    // 乙 of 2班 with no exam given covers one row in 期中 and one in 期末, so the count is 2.
    EXPECT_EQ(store.countDeletion(student, true).valueOr(-1), 2);
    EXPECT_TRUE(store.deleteStudent(QStringLiteral("2班"), QStringLiteral("乙")).ok());
    // Four rows less 乙's two leaves 2.
    EXPECT_EQ(store.rowCount().valueOr(-1), 2);

    // Clearing removes every row and the added subject columns, leaving the base columns.
    EXPECT_TRUE(store.clearAllScores().ok());
    EXPECT_EQ(store.rowCount().valueOr(-1), 0);
    EXPECT_EQ(names(), layout::baseColumns());
}

// ---- import --------------------------------------------------------------------------------------

TEST_P(OnBoth, ImportStoresEachKeyOnceAndTextsExactly)
{
    // Texts with the characters a bulk copy must escape.
    const QString odd = QStringLiteral("王\\五\t二\n\"'");
    // The third row repeats the first's K1 and name 甲 in another class. The fourth has an empty
    // 学号. 0.1 + 0.2 and 99.999999 test exact storage.
    const RankedImport rows = ranked(
        {QStringLiteral("语文"), QStringLiteral("数学")},
        {{QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("K1"),
          QStringLiteral("甲")},
         {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("K2"), odd},
         {QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("03"), QStringLiteral("K1"),
          QStringLiteral("甲")},
         {QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral(""), QStringLiteral("K3"),
          QStringLiteral("丙")}},
        {{90.5, 80}, {70, 0.1 + 0.2}, {60, 60}, {100, 99.999999}});
    const StoreResult first = storeImport(store, rows);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    // Three of four rows are stored. The repeat is reported by name through the duplicate text.
    EXPECT_EQ(first.stored, 3);
    EXPECT_EQ(first.duplicates, QStringList{storetexts::duplicate.arg(QStringLiteral("甲"))});

    const auto all = store.loadAll();
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->table.dataRowCount(), 3);
    // The name with a backslash, tab, newline and both quote kinds comes back unchanged.
    EXPECT_EQ(all->table.text(2, layout::NameAt), odd);
    EXPECT_EQ(all->table.text(3, layout::NumberAt), QString());
    EXPECT_FALSE(all->table.cell(3, layout::NumberAt).isNull());             // the empty text, never NULL
    EXPECT_EQ(all->table.cell(2, layout::scoreAt(1)).toDouble(), 0.1 + 0.2); // every bit kept
    // Ranks were computed over all four rows before storing. 甲's 90.5 is second behind 100, so the
    // stored rank is 2.
    EXPECT_EQ(all->table.text(1, layout::rankAt(0)), QStringLiteral("2"));

    // The same exam again: every row is already there.
    const StoreResult second = storeImport(store, rows);
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(second.stored, 0);
    EXPECT_EQ(store.rowCount().valueOr(-1), 3);
}

TEST_P(OnBoth, ACancelledOrFailedImportLeavesNothing)
{
    // A single student with one score, used for all three imports below.
    const RankedImport rows = ranked({QStringLiteral("语文")},
                                     {{QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                                       QStringLiteral("K1"), QStringLiteral("甲")}},
                                     {{90}});
    StoreControl control;
    // The cancel callback answers true from the start, so the import reports itself cancelled.
    control.cancelled = [] { return true; };
    const StoreResult cancelled = storeImport(store, rows, control);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(store.rowCount().valueOr(-1), 0);
    EXPECT_EQ(names(), layout::baseColumns()); // the new columns went with the rows

    // A subject name the table cannot take stops the whole import.
    const RankedImport bad = ranked({QStringLiteral("语文"), QStringLiteral("a;b")},
                                    {{QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                                      QStringLiteral("K1"), QStringLiteral("甲")}},
                                    {{90, 1}});
    // 'a;b' as a subject name makes the import fail. No rows and no new columns remain.
    const StoreResult failed = storeImport(store, bad);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(store.rowCount().valueOr(-1), 0);
    EXPECT_EQ(names(), layout::baseColumns());

    // And the grade takes the next import as a first one.
    const StoreResult good = storeImport(store, rows);
    ASSERT_TRUE(good.ok) << good.error.toStdString();
    // After both abandoned imports the row count is exactly 1.
    EXPECT_EQ(store.rowCount().valueOr(-1), 1);
}

// ---- save ----------------------------------------------------------------------------------------

TEST_P(OnBoth, SaveWritesEditsByIdAndGivesNewRowsTheirIds)
{
    ASSERT_TRUE(storeImport(store, twoStudents()).ok);
    const Selection cls{NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}};
    const auto view = loadSelectionView(store, cls);
    ASSERT_TRUE(view.ok()) << view.error().toStdString();
    // Copies of the view's table and IDs are edited and passed to the save as the grid would do.
    CellTable grid = view->scores.table;
    QList<qint64> ids = view->scores.ids;
    // Row 2 is 乙: its 语文 becomes 85.5.
    grid.setCell(2, layout::scoreAt(0), QStringLiteral("85.5"));
    // Only 甲's class rank changes, set to 1 by hand; the check after reload shows it is kept.
    grid.setCell(1, layout::ClassRankAt, QStringLiteral("1"));
    // A new row for 丙, with 语文 77 as its last cell.
    grid.appendRow({QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("03"), QStringLiteral("K3"),
                    QStringLiteral("丙"), QString(), QStringLiteral("77")});
    // An ID of 0 marks a row with no record yet. The save returns its real ID in newIds at the
    // same position.
    ids << 0;
    const SaveOutcome r = saveGridRows(UserRole::Administrator, store, grid, ids, view->scores.fields,
                                       int(view->subjectList.size()));
    ASSERT_TRUE(r.ok) << r.notice.text.toStdString();
    // All three rows are written: the two edited ones and the new one.
    EXPECT_EQ(r.written, 3);
    // The new record's ID comes after both existing ones.
    EXPECT_GT(r.newIds[2], std::max(ids[0], ids[1]));

    const auto after = loadSelectionView(store, cls);
    ASSERT_TRUE(after.ok());
    // Reloading gives the IDs in the order newIds reported them.
    EXPECT_EQ(after->scores.ids, r.newIds);
    EXPECT_EQ(after->scores.table.text(2, layout::scoreAt(0)), QStringLiteral("85.5"));
    EXPECT_EQ(after->scores.table.text(1, layout::ClassRankAt), QStringLiteral("1"));
    EXPECT_EQ(after->scores.table.text(3, layout::NameAt), QStringLiteral("丙"));
    // The new record and the edited one get their totals and the exam's ranks.
    EXPECT_EQ(after->scores.table.text(3, layout::rankAt(0)), QStringLiteral("3"));
    // With one subject, the column after it holds the total, so each total equals 语文: 85.5 for 乙,
    // 77 for 丙. Scores 90, 85.5, 77 put 丙 third in both ranks.
    EXPECT_EQ(after->scores.table.text(2, layout::scoreAt(1)), QStringLiteral("85.5"));
    EXPECT_EQ(after->scores.table.text(3, layout::scoreAt(1)), QStringLiteral("77"));
    EXPECT_EQ(after->scores.table.text(3, layout::rankAt(1)), QStringLiteral("3"));
}

// Full marks, main subjects and the level rule belong to the grade: another grade (of either kind)
// never sees them, a prepared write shows only once committed, and they read back in key order.
TEST_P(OnBoth, SettingsBelongToTheGradeAndAPreparedWriteShowsOnlyOnceCommitted)
{
    // A second grade of the same kind: 二年级.mdb in the same directory for a file, a unique name on
    // the server. It is added to cleanup before it is made, so it is dropped even if a check
    // fails.
    const GradeLocation other = locationFor(GetParam(), dir, QStringLiteral("二年级"));
    cleanup.grades << other;
    ASSERT_TRUE(ScoreStore::createGrade(other, QStringLiteral("60917")).ok());
    const GradeSettings settings(where);
    const IniValues sentinel = {{QStringLiteral("x"), QStringLiteral("y")}}; // what a failed read shows
    // A section never written reads as empty values, not as a failure.
    EXPECT_EQ(settings.read(settingsection::fullMarks).valueOr(sentinel), IniValues{});

    // Stages two sections at once. The full-mark keys go in as 10, 2 and 1 to test the read order.
    auto prepared = settings.prepare(
        {{settingsection::fullMarks,
          {{QStringLiteral("10"), QStringLiteral("300")},
           {QStringLiteral("2"), QStringLiteral("120")},
           {QStringLiteral("1"), QStringLiteral("150")}}},
         {settingsection::levelRule, {{QStringLiteral("方式"), QStringLiteral("满分比例")}}}});
    ASSERT_TRUE(prepared.ok()) << prepared.error().toStdString();
    // Staged but not yet committed: a read still sees nothing.
    EXPECT_EQ(settings.read(settingsection::fullMarks).valueOr(sentinel), IniValues{});
    ASSERT_TRUE(prepared->commit().ok());
    const auto marks = settings.read(settingsection::fullMarks);
    ASSERT_TRUE(marks.ok()) << marks.error().toStdString();
    // The server returns keys in numeric order, 1, 2, 10, not text order, where "10" would sort
    // before "2".
    if (GetParam() == Engine::Server) // a file keeps the order the keys were written in
        EXPECT_EQ(*marks, (IniValues{{QStringLiteral("1"), QStringLiteral("150")},
                                     {QStringLiteral("2"), QStringLiteral("120")},
                                     {QStringLiteral("10"), QStringLiteral("300")}}));
    // Asking for 2 subjects gives keys 1 and 2, that is 150 and 120. Key 10 is not among them.
    EXPECT_EQ(loadFullMarkTable(GradeSettings(where), 2).valueOr({}), (QList<double>{150, 120}));

    // The write changes key 2 only: key 1 keeps 150.
    ASSERT_TRUE(
        settings.write({{settingsection::fullMarks, {{QStringLiteral("2"), QStringLiteral("100")}}}}).ok());
    EXPECT_EQ(loadFullMarkTable(GradeSettings(where), 2).valueOr({}), (QList<double>{150, 100}));
    // The other grade has no settings at all. A failed read would show the sentinel section "x"
    // instead of the empty list.
    EXPECT_EQ(GradeSettings(other).readAll().valueOr({{QStringLiteral("x"), {}}}), QList<IniSectionValues>{});
    // With no rule saved, the other grade reads the default share rule.
    EXPECT_EQ(loadLevelRule(GradeSettings(other)).valueOr({}), LevelRule::byShare());
}

TEST_P(OnBoth, TwoTeachersSavingOneRecordNeverOverwriteEachOtherOnTheServer)
{
    ASSERT_TRUE(storeImport(store, twoStudents()).ok);
    const Selection cls{NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}};
    ScoreStore other; // the second teacher's own connection
    ASSERT_TRUE(other.open(where).ok());
    // Both views are loaded before either save, so both start from the same rows.
    const auto mine = loadSelectionView(store, cls);
    const auto theirs = loadSelectionView(other, cls);
    ASSERT_TRUE(mine.ok() && theirs.ok());
    const int score = layout::scoreAt(0);
    const int subjects = int(mine->subjectList.size());

    CellTable their = theirs->scores.table;
    // The other teacher changes 甲 to 99 and saves first.
    their.setCell(1, score, QStringLiteral("99"));
    const SaveOutcome first = saveGridRows(UserRole::Administrator, other, their, theirs->scores.ids,
                                           theirs->scores.fields, subjects);
    ASSERT_TRUE(first.ok) << first.notice.text.toStdString();

    CellTable my = mine->scores.table;
    // My view is now stale for 甲: both of my edits start from the earlier values.
    my.setCell(1, score, QStringLiteral("10"));
    my.setCell(2, score, QStringLiteral("20"));
    const SaveOutcome second =
        saveGridRows(UserRole::Administrator, store, my, mine->scores.ids, mine->scores.fields, subjects);
    ASSERT_TRUE(second.ok) << second.notice.text.toStdString();
    const auto after = loadSelectionView(store, cls);
    ASSERT_TRUE(after.ok());
    // 乙 was changed by no one else, so my 20 is saved on both engines.
    EXPECT_EQ(after->scores.table.text(2, score), QStringLiteral("20"));
    if (GetParam() == Engine::Server) {
        // 甲 was changed by the other teacher: refused by name, the rest saved.
        EXPECT_EQ(second.written, 1);
        EXPECT_EQ(second.conflicts, QStringList{QStringLiteral("甲(1班 期中)")});
        EXPECT_TRUE(second.notice.text.contains(QStringLiteral("甲(1班 期中)")));
        EXPECT_TRUE(second.notice.text.contains(QStringLiteral("F5")));
        // The other teacher's 99 stays.
        EXPECT_EQ(after->scores.table.text(1, score), QStringLiteral("99"));
        // After reloading (done just above) the same save goes through.
        const SaveOutcome third = saveGridRows(UserRole::Administrator, store, my, after->scores.ids,
                                               after->scores.fields, subjects);
        EXPECT_TRUE(third.conflicts.isEmpty());
        // The reloaded save wrote 甲's 10, which the other connection now reads.
        EXPECT_EQ(loadSelectionView(other, cls)->scores.table.text(1, score), QStringLiteral("10"));
    } else {
        // One program writes a file at a time: the last save counts, as it always has.
        EXPECT_TRUE(second.conflicts.isEmpty());
        // On a file, my later save writes 甲's 10 over the other teacher's 99.
        EXPECT_EQ(after->scores.table.text(1, score), QStringLiteral("10"));
    }
}

// The grid reads its rows as they come into view, long after the grade was opened: a row shows
// what the database holds when it is read, and a save checks each record against what its row
// shows, except where something was typed, which must never overwrite a later change.
TEST_P(OnBoth, AGridReadAsItScrollsSavesWhatItShowsAndGuardsWhatWasTyped)
{
    // Six students of 1班 with 学号 00 to 05 and 语文 60 to 65.
    const QStringList names = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                               QStringLiteral("丁"), QStringLiteral("戊"), QStringLiteral("己")};
    QList<QStringList> people;
    QList<QList<double>> scores;
    for (int i = 0; i < names.size(); ++i) {
        people << QStringList{QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("0%1").arg(i),
                              QStringLiteral("K%1").arg(i), names[i]};
        scores << QList<double>{double(60 + i)};
    }
    ASSERT_TRUE(storeImport(store, ranked({QStringLiteral("语文")}, people, scores)).ok);
    const Selection cls{NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}};
    const int score = layout::scoreAt(0), nameAt = layout::NameAt;

    ScoresOutcome opened = scoresPage(store, cls);
    ASSERT_TRUE(opened.done);
    const QList<Field> fields = opened.view.fields;
    const int subjects = int(opened.view.subjectList.size());
    // Blocks of two rows, one held: every jump reads again.
    LazyRows grid(store, cls, fields, opened.view.ids, 2, 1);
    // Reading row 0 loads the block holding 甲.
    ASSERT_EQ(cellText(grid.cell(0, nameAt)), QStringLiteral("甲"));
    grid.setCell(0, score, QStringLiteral("10")); // typed before the other teacher saves

    // The other teacher saves every row of the class, 甲 and 戊 changed.
    ScoreStore other;
    ASSERT_TRUE(other.open(where).ok());
    auto theirs = loadSelectionView(other, cls);
    ASSERT_TRUE(theirs.ok());
    CellTable their = theirs->scores.table;
    their.setCell(1, score, QStringLiteral("99"));
    their.setCell(5, score, QStringLiteral("77"));
    // The other teacher saves all six rows, with 甲 (row 1) set to 99 and 戊 (row 5) set to 77.
    ASSERT_TRUE(saveGridRows(UserRole::Administrator, other, their, theirs->scores.ids, theirs->scores.fields,
                             subjects)
                    .ok);

    // Scrolling down reads 戊 as it is now; back up, 甲 still shows what was typed.
    EXPECT_EQ(cellText(grid.cell(4, score)), QStringLiteral("77"));
    EXPECT_EQ(cellText(grid.cell(0, score)), QStringLiteral("10"));

    const SaveOutcome saved =
        saveGridRows(UserRole::Administrator, store, grid.tableRows(), grid.ids(), fields, subjects);
    ASSERT_TRUE(saved.ok) << saved.notice.text.toStdString();
    auto after = loadSelectionView(other, cls);
    ASSERT_TRUE(after.ok());
    // 戊 was read after the other teacher's change, so the save keeps 77.
    EXPECT_EQ(after->scores.table.text(5, score), QStringLiteral("77"));
    if (GetParam() == Engine::Server) {
        // Only the row typed into is refused; the rows read after the change are no conflict.
        EXPECT_EQ(saved.conflicts, QStringList{QStringLiteral("甲(1班 期中)")});
        // Six rows less the refused 甲 makes 5 written.
        EXPECT_EQ(saved.written, 5);
        // 甲 keeps the other teacher's 99.
        EXPECT_EQ(after->scores.table.text(1, score), QStringLiteral("99"));
    } else {
        EXPECT_TRUE(saved.conflicts.isEmpty());
        // On a file, the typed 10 overwrites 甲.
        EXPECT_EQ(after->scores.table.text(1, score), QStringLiteral("10"));
    }
}

// A server grade made before the class index carried 学号 gets the wider one when it is opened,
// and reads the same lists as before. (A file's is covered with the store's own tests.)
TEST_P(OnBoth, AnOlderClassIndexOnTheServerIsWidenedWhenTheGradeIsOpened)
{
    if (GetParam() == Engine::File) GTEST_SKIP() << "the file engine's widening is tested with the store";
    // Reads from PostgreSQL's catalog how many columns the index gy_cj_class has in the grade's
    // current schema, or 0 if no such index is found.
    const auto width = [](ScoreStore &s) {
        QSqlQuery q(s.database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("select i.indnatts from pg_index i join pg_class c on c.oid=i.indexrelid "
                                  "join pg_namespace n on n.oid=c.relnamespace "
                                  "where n.nspname=current_schema() and c.relname='gy_cj_class'")));
        return q.next() ? q.value(0).toInt() : 0;
    };
    // A new server grade's index has three columns.
    EXPECT_EQ(width(store), 3);
    ASSERT_TRUE(storeImport(store, twoStudents()).ok);
    const auto before = loadGradeLists(store);
    ASSERT_TRUE(before.ok());
    // Rebuilt on 班级 and 姓名 only, as an older grade's index is.
    ASSERT_TRUE(store.exec(QStringLiteral("DROP INDEX gy_cj_class")));
    ASSERT_TRUE(store.exec(QStringLiteral("CREATE INDEX gy_cj_class ON gy_cj (班级, 姓名)")));
    ASSERT_EQ(width(store), 2);
    // Closed so that the next open goes through the opening steps again.
    store.close();

    ScoreStore reopened;
    ASSERT_TRUE(reopened.open(where).ok());
    // Opening rebuilt the index with three columns.
    EXPECT_EQ(width(reopened), 3);
    const auto after = loadGradeLists(reopened);
    ASSERT_TRUE(after.ok());
    // The lists read the same after the rebuild as before it.
    EXPECT_EQ(after->classList, before->classList);
    EXPECT_EQ(after->classSizes, before->classSizes);
    EXPECT_EQ(after->tree.size(), before->tree.size());
}

// Each OnBoth test runs twice, once per engine, named File and Server by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, OnBoth, ::testing::Values(Engine::File, Engine::Server), engineName);

// ---- statistics: the same grade on both engines gives the same tables ------------------------------

TEST(BothEngines, EveryTablePageReadsTheSameFromBoth)
{
    ASSERT_FALSE(testServer().isEmpty()) << "no test server: run through ctest (fixture server_cluster)";
    QTemporaryDir dir;
    const GradeLocation file = locationFor(Engine::File, dir);
    const GradeLocation server = locationFor(Engine::Server, dir);
    // Only the server grade needs dropping; the file goes with the temporary directory.
    Cleanup cleanup{{server}};
    ASSERT_TRUE(buildGrade(file));
    ASSERT_TRUE(buildGrade(server));
    // Each keeps the same full marks in its own settings.
    for (const GradeLocation &where : {file, server})
        ASSERT_TRUE(GradeSettings(where)
                        .write({{settingsection::fullMarks,
                                 {{QStringLiteral("1"), QStringLiteral("100")},
                                  {QStringLiteral("2"), QStringLiteral("100")},
                                  {QStringLiteral("3"), QStringLiteral("100")},
                                  {QStringLiteral("4"), QStringLiteral("300")}}}})
                        .ok());
    ScoreStore a, b;
    ASSERT_TRUE(a.open(file).ok());
    ASSERT_TRUE(b.open(server).ok());
    // Each grade is loaded through its own store, and the three lists must match before pages are
    // compared.
    const GradeLoad fromFile = loadGrade(a);
    const GradeLoad fromServer = loadGrade(b);
    ASSERT_TRUE(fromFile.grade && fromServer.grade);
    EXPECT_EQ(fromFile.grade->lists.examList, fromServer.grade->lists.examList);
    EXPECT_EQ(fromFile.grade->lists.classList, fromServer.grade->lists.classList);
    EXPECT_EQ(fromFile.grade->lists.subjectList, fromServer.grade->lists.subjectList);

    struct Case
    {
        Page page;
        std::optional<Selection> selection;
    };
    // An empty exam selects every exam, and 2班's O'Neil is a student across exams.
    const Selection grade{NodeLevel::Grade, QStringLiteral("期中"), {}, {}};
    const Selection allExams{NodeLevel::Grade, {}, {}, {}};
    const Selection cls{NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}};
    const Selection student{NodeLevel::Student, {}, QStringLiteral("2班"), QStringLiteral("O'Neil")};
    const QList<Case> cases = {
        {Page::Scores, std::nullopt}, {Page::Scores, cls},         {Page::Scores, student},
        {Page::ThreeRate, grade},     {Page::ThreeRate, allExams}, {Page::Averages, grade},
        {Page::Averages, allExams},   {Page::Bands, grade},        {Page::Bands, cls},
        {Page::Extremes, grade},      {Page::Extremes, cls},       {Page::Extremes, student},
    };
    // For each page and selection, the file must succeed. Both engines must agree on success, on
    // the table as CSV and on each notice's text.
    for (const Case &c : cases) {
        const PageOutcome x = tablePage(a, *fromFile.grade, c.page, c.selection);
        const PageOutcome y = tablePage(b, *fromServer.grade, c.page, c.selection);
        // Names the case in failure output: the page caption followed by exam and class, such as
        // "期中1班".
        const std::string what =
            pageCaption(c.page).toStdString() + " " +
            (c.selection ? (c.selection->exam + c.selection->className).toStdString() : "");
        EXPECT_TRUE(x.done) << what;
        EXPECT_EQ(x.done, y.done) << what;
        ASSERT_EQ(x.table.has_value(), y.table.has_value()) << what;
        if (x.table) EXPECT_EQ(toCsv(*x.table), toCsv(*y.table)) << what;
        ASSERT_EQ(x.notices.size(), y.notices.size()) << what;
        for (qsizetype i = 0; i < x.notices.size(); ++i)
            EXPECT_EQ(x.notices[i].text, y.notices[i].text) << what;
    }
}

// ---- copies between the two kinds ------------------------------------------------------------------

TEST(Copies, FileToServerAndBackKeepsEveryCellIdAndAccount)
{
    ASSERT_FALSE(testServer().isEmpty());
    QTemporaryDir dir;
    const GradeLocation file = locationFor(Engine::File, dir);
    const GradeLocation server = locationFor(Engine::Server, dir);
    const GradeLocation back = GradeLocation::file(dir.filePath(QStringLiteral("回来.mdb")));
    Cleanup cleanup{{server}};
    ASSERT_TRUE(buildGrade(file));
    ScoreStore source;
    ASSERT_TRUE(source.open(file).ok());
    // A gap in the IDs, an empty cell and a second account must all survive.
    ASSERT_TRUE(
        source.deleteExamStudent(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("李四")).ok());
    ASSERT_TRUE(source.exec(QStringLiteral("update gy_cj set 语文=NULL where 姓名='赵六'")).ok());
    // A second account beside admin, stored hashed.
    ASSERT_TRUE(source.addAccount(QStringLiteral("老师"), hashPassword(QStringLiteral("abc"))).ok());
    // The digest is taken after these changes, so the copies are compared with the changed grade.
    const auto before = gradeDigest(source);
    ASSERT_TRUE(before.ok());
    // Every setting of the grade goes along.
    const QList<IniSectionValues> settings = {
        {settingsection::fullMarks,
         {{QStringLiteral("1"), QStringLiteral("150")}, {QStringLiteral("2"), QStringLiteral("120.5")}}},
        {settingsection::mainSubjects,
         {{QStringLiteral("1"), QStringLiteral("语文")},
          {QStringLiteral("主总科目"), QStringLiteral("语文'")}}},
        {settingsection::levelRule,
         {{QStringLiteral("方式"), QStringLiteral("年级名次")},
          {QStringLiteral("等级"), QStringLiteral("A=20,B=30,C=30,D")}}},
    };
    ASSERT_TRUE(GradeSettings(file).write(settings).ok());
    // A key an earlier grade of the returning file's name left in Lssj.ini must not tick 数学.
    ASSERT_TRUE(
        IniFile(configPath(dir.path() + QLatin1Char('/')))
            .setValue(QStringLiteral("回来.mdb主总科目"), QStringLiteral("2"), QStringLiteral("数学")));

    const Status up = copyGrade(source, server, CopySettings::Yes);
    ASSERT_TRUE(up.ok()) << up.error().toStdString();
    ScoreStore onServer;
    ASSERT_TRUE(onServer.open(server).ok());
    const auto there = gradeDigest(onServer);
    ASSERT_TRUE(there.ok());
    // 7 rows and 2 accounts arrive, and the digest matches the source's.
    EXPECT_EQ(there->rows, 7);
    EXPECT_EQ(there->accounts, 2);
    EXPECT_EQ(*there, *before);
    // IDs are copied as they are, the gap included.
    EXPECT_EQ(onServer.loadAll()->ids, source.loadAll()->ids);
    // Every section comes across exactly as written, in order and value.
    EXPECT_EQ(GradeSettings(server).readAll().valueOr({}), settings);
    // 年级名次 with A=20,B=30,C=30,D reads as the default position rule.
    EXPECT_EQ(loadLevelRule(GradeSettings(server)).valueOr({}), LevelRule::byPosition());
    EXPECT_EQ(loadFullMarkTable(GradeSettings(server), 2).valueOr({}), (QList<double>{150, 120.5}));

    // Never over an existing grade; the one there stays as it was.
    const Status again = copyGrade(source, server, CopySettings::Yes);
    EXPECT_FALSE(again.ok());
    // The refused copy left the server grade's digest unchanged.
    EXPECT_EQ(gradeDigest(onServer).valueOr({}), *there);

    // New records on the server are numbered after the copied ones.
    GradeWriter writer(onServer);
    ASSERT_TRUE(writer.addRow(QStringLiteral("期末"), QStringLiteral("3班"), QStringLiteral("09"),
                              QStringLiteral("新")));
    const auto ids = onServer.loadAll()->ids;
    // The new record's ID is above the last copied one.
    EXPECT_GT(ids.last(), ids[ids.size() - 2]);

    const Status down = copyGrade(onServer, back, CopySettings::Yes);
    ASSERT_TRUE(down.ok()) << down.error().toStdString();
    ScoreStore returned;
    ASSERT_TRUE(returned.open(back).ok());
    EXPECT_EQ(gradeDigest(returned).valueOr({}), gradeDigest(onServer).valueOr({}));
    const GradeSettings returnedSettings(back);
    // Key 1 of the main subjects comes from the server grade's own settings.
    EXPECT_EQ(returnedSettings.value(settingsection::mainSubjects, QStringLiteral("1")).valueOr({}),
              QStringLiteral("语文"));
    // Key 2 is empty: the stale Lssj.ini key for 回来.mdb was not taken up.
    EXPECT_EQ(returnedSettings.value(settingsection::mainSubjects, QStringLiteral("2")).valueOr({}),
              QString());
    EXPECT_EQ(loadLevelRule(GradeSettings(back)).valueOr({}), LevelRule::byPosition());

    // The backup of a server grade is such a file.
    const QString snapshot = dir.filePath(QStringLiteral("备份.mdb"));
    // A backup of a server grade is an .mdb file that opens as a file grade.
    ASSERT_TRUE(onServer.backupTo(snapshot).ok());
    ScoreStore copy;
    ASSERT_TRUE(copy.open(snapshot).ok());
    EXPECT_EQ(gradeDigest(copy).valueOr({}), gradeDigest(onServer).valueOr({}));
    // And restoring it puts back exactly that, the record added since going away.
    ASSERT_TRUE(writer.addRow(QStringLiteral("期末"), QStringLiteral("3班"), QStringLiteral("10"),
                              QStringLiteral("后来")));
    // Restoring removes 后来, added after the backup, and the digests match again.
    ASSERT_TRUE(onServer.restoreFrom(snapshot).ok());
    EXPECT_EQ(gradeDigest(onServer).valueOr({}), gradeDigest(copy).valueOr({}));
}

TEST(Copies, TextInAScoreColumnIsNamedAndNothingIsLeftOnTheServer)
{
    ASSERT_FALSE(testServer().isEmpty());
    QTemporaryDir dir;
    const GradeLocation file = locationFor(Engine::File, dir);
    const GradeLocation server = locationFor(Engine::Server, dir);
    Cleanup cleanup{{server}};
    ASSERT_TRUE(buildGrade(file));
    ScoreStore source;
    ASSERT_TRUE(source.open(file).ok());
    // An old edit could leave text in a score column of a file.
    ASSERT_TRUE(source.exec(QStringLiteral("update gy_cj set 数学='缺考' where 姓名='王五'")).ok());
    // The copy fails, and its message names the text 缺考.
    const Status up = copyGrade(source, server, CopySettings::Yes);
    ASSERT_FALSE(up.ok());
    EXPECT_TRUE(up.error().contains(QStringLiteral("缺考"))) << up.error().toStdString();
    // The partly made server grade is not left behind: serverGrades no longer lists it.
    EXPECT_FALSE(ScoreStore::serverGrades(server.server).valueOr({}).contains(server.grade));
}

// ---- server grades ----------------------------------------------------------------------------------

TEST(ServerGrades, NamesAreListedQuotedAndCheckedBeforeUse)
{
    const QString server = testServer();
    ASSERT_FALSE(server.isEmpty());
    // A name with a double quote and SQL text is created and listed exactly as given.
    const GradeLocation grade = GradeLocation::serverGrade(
        server, uniqueGradeName(QStringLiteral("二年级\"; drop schema public; --")));
    Cleanup cleanup{{grade}};
    ASSERT_TRUE(ScoreStore::createGrade(grade, QStringLiteral("60917")).ok());
    EXPECT_TRUE(ScoreStore::serverGrades(server).valueOr({}).contains(grade.grade));

    struct Refused
    {
        QString name;
        QString words;
    };
    // Refused names: empty, too long, starting with pg_, and holding a newline. Each expects words
    // found in its message.
    const QList<Refused> refused = {
        {QString(), QStringLiteral("不能为空")},
        {QStringLiteral("很长的年级名称很长的年级名称很长的年级名称很长的"), QStringLiteral("过长")},
        {QStringLiteral("pg_catalog"), QStringLiteral("pg_")},
        {QStringLiteral("a\nb"), QStringLiteral("控制字符")},
    };
    for (const Refused &r : refused) {
        const Status s =
            ScoreStore::createGrade(GradeLocation::serverGrade(server, r.name), QStringLiteral("x"));
        EXPECT_FALSE(s.ok()) << r.name.toStdString();
        EXPECT_TRUE(s.error().contains(r.words)) << s.error().toStdString();
    }
    ScoreStore store;
    // Opening a grade the server does not have fails with "没有年级".
    const Status missing = store.open(GradeLocation::serverGrade(server, QStringLiteral("没有这个年级")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(QStringLiteral("没有年级"))) << missing.error().toStdString();
    // Port 1 on the local host with a 3-second timeout: opening fails with a message that begins
    // with the connection error.
    const Status unreachable = store.open(GradeLocation::serverGrade(
        QStringLiteral("host=127.0.0.1 port=1 connect_timeout=3"), QStringLiteral("一年级")));
    EXPECT_FALSE(unreachable.ok());
    EXPECT_TRUE(unreachable.error().startsWith(QStringLiteral("无法连接数据库服务器")))
        << unreachable.error().toStdString();
}

// The server's refusals carry their kind: the windows ask for a password or another name by it.
TEST(ServerGrades, RefusalsCarryTheirKind)
{
    const QString server = testServer();
    ASSERT_FALSE(server.isEmpty());
    const GradeLocation grade = GradeLocation::serverGrade(server, uniqueGradeName(QStringLiteral("五年级")));
    Cleanup cleanup{{grade}};
    ASSERT_TRUE(ScoreStore::createGrade(grade, QStringLiteral("60917")).ok());
    // The cluster's second role must give its password.
    QString guarded = server;
    // The same connection string, with the second role's user name in place of the first.
    guarded.replace(QStringLiteral("user=marqivo"), QStringLiteral("user=marqivo_pw"));
    // Turns the serverGrades result into a Status, so each failure's kind can be checked the same
    // way.
    auto listed = [&guarded](const QString &password) -> Status {
        const auto grades = ScoreStore::serverGrades(guarded, password);
        return grades.ok() ? Status() : Status(grades.failure());
    };
    struct Case
    {
        const char *what;
        Status status;
        FailureKind kind;
    };
    // Each case's status is computed as the array is built.
    const Case cases[] = {
        {"a second grade of the same name", ScoreStore::createGrade(grade, QStringLiteral("x")),
         FailureKind::ExistsAlready},
        {"no password where one is wanted", listed(QString()), FailureKind::PasswordNeeded},
        {"a wrong password", listed(QStringLiteral("wrong")), FailureKind::WrongPassword},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(c.status.ok()) << c.what;
        // failed(kind) checks the failure's kind. On a mismatch, the kind's number and the text
        // are printed.
        EXPECT_TRUE(c.status.failed(c.kind))
            << c.what << ": " << int(c.status.kind()) << " " << c.status.error().toStdString();
    }
    // With the password that role was given, the list is returned.
    EXPECT_TRUE(listed(QStringLiteral("test-only")).ok());
}

TEST(ServerGrades, TwoImportsOfOneExamAtOnceStoreEachStudentOnce)
{
    ASSERT_FALSE(testServer().isEmpty());
    QTemporaryDir dir;
    const GradeLocation grade = locationFor(Engine::Server, dir);
    Cleanup cleanup{{grade}};
    ASSERT_TRUE(ScoreStore::createGrade(grade, QStringLiteral("60917")).ok());
    QList<QStringList> people;
    QList<QList<double>> scores;
    // 2000 students in classes 0班 to 6班, with scores cycling from 0 to 100.
    for (int i = 0; i < 2000; ++i) {
        people << QStringList{QStringLiteral("期中"), QStringLiteral("%1班").arg(i % 7), QString::number(i),
                              QStringLiteral("K%1").arg(i), QStringLiteral("学生%1").arg(i)};
        scores << QList<double>{double(i % 101)};
    }
    const RankedImport rows = ranked({QStringLiteral("语文")}, people, scores);
    StoreResult results[2];
    // Each thread opens its own connection to the same grade and imports the same rows.
    auto run = [&](int k) {
        ScoreStore store; // one connection per thread
        if (store.open(grade)) results[k] = storeImport(store, rows);
    };
    std::thread one(run, 0), two(run, 1);
    one.join();
    two.join();
    ASSERT_TRUE(results[0].ok) << results[0].error.toStdString();
    ASSERT_TRUE(results[1].ok) << results[1].error.toStdString();
    // Whichever thread stores each student, the two counts add up to 2000.
    EXPECT_EQ(results[0].stored + results[1].stored, 2000);
    ScoreStore store;
    ASSERT_TRUE(store.open(grade).ok());
    // The grade holds exactly 2000 rows, none twice.
    EXPECT_EQ(store.rowCount().valueOr(-1), 2000);
}

// ---- the command-line tool ---------------------------------------------------------------------------

TEST(ServerCli, NewGradeImportShowAndMigrateWorkOnTheServer)
{
    const QString server = testServer();
    ASSERT_FALSE(server.isEmpty());
    QTemporaryDir dir;
    const QString name = uniqueGradeName(QStringLiteral("三年级"));
    // Lists both grades: the new one and 四年级, which the migrate below makes on the server.
    Cleanup cleanup{{GradeLocation::serverGrade(server, name),
                     GradeLocation::serverGrade(server, QStringLiteral("四年级"))}};
    // Every server command is given the program directory and the server's connection string.
    const QStringList common = {QStringLiteral("--dir"), dir.path(), QStringLiteral("--server"), server};

    const CliRun made = runCli(common + QStringList{QStringLiteral("new-database"), name});
    EXPECT_EQ(made.exit, 0) << made.err.toStdString();
    const CliRun twice = runCli(common + QStringList{QStringLiteral("new-database"), name});
    // A second new-database of the same name exits with 1 and names the existing grade.
    EXPECT_EQ(twice.exit, 1);
    EXPECT_TRUE(twice.err.contains(QStringLiteral("已经存在"))) << twice.err.toStdString();
    const CliRun listed = runCli(common + QStringList{QStringLiteral("databases")});
    // databases prints one grade name per line.
    EXPECT_TRUE(listed.out.split(QLatin1Char('\n')).contains(name)) << listed.out.toStdString();

    // A file grade of the program directory goes up under its name, and comes back as a file.
    ASSERT_TRUE(buildGrade(dir.filePath(QStringLiteral("四年级.mdb"))));
    // "-" makes the password come from standard input, which runCli feeds with the text given as
    // its second argument.
    const QStringList account = {QStringLiteral("--user"), QStringLiteral("admin"),
                                 QStringLiteral("--password-file"), QStringLiteral("-")};
    // The file 四年级.mdb goes up as the server grade 四年级, without the suffix. The show below opens
    // it by that name.
    const CliRun up = runCli(common +
                                 QStringList{QStringLiteral("migrate"), QStringLiteral("--from"),
                                             QStringLiteral("四年级.mdb"), QStringLiteral("--to-server")} +
                                 account,
                             "60917\n");
    ASSERT_EQ(up.exit, 0) << up.err.toStdString();
    const CliRun onServer = runCli(
        common + QStringList{QStringLiteral("show"), QStringLiteral("--db"), QStringLiteral("四年级")});
    const CliRun inFile = runCli({QStringLiteral("--dir"), dir.path(), QStringLiteral("show"),
                                  QStringLiteral("--db"), QStringLiteral("四年级.mdb")});
    ASSERT_EQ(onServer.exit, 0) << onServer.err.toStdString();
    // The server grade shows the same 9 lines as the file it came from.
    EXPECT_EQ(onServer.out, inFile.out);
    EXPECT_EQ(onServer.out.count(QLatin1Char('\n')), 9);

    const QString back = dir.filePath(QStringLiteral("回来.mdb"));
    // Copies the server grade back down into 回来.mdb.
    const CliRun down = runCli(common +
                                   QStringList{QStringLiteral("migrate"), QStringLiteral("--from-server"),
                                               QStringLiteral("四年级"), QStringLiteral("--to"), back} +
                                   account,
                               "60917\n");
    ASSERT_EQ(down.exit, 0) << down.err.toStdString();
    const CliRun again = runCli(common +
                                    QStringList{QStringLiteral("migrate"), QStringLiteral("--from-server"),
                                                QStringLiteral("四年级"), QStringLiteral("--to"), back} +
                                    account,
                                "60917\n");
    // The same migrate again exits with 1, because 回来.mdb now exists.
    EXPECT_EQ(again.exit, 1);
    const CliRun returned = runCli({QStringLiteral("--dir"), dir.path(), QStringLiteral("show"),
                                    QStringLiteral("--db"), QStringLiteral("回来.mdb")});
    EXPECT_EQ(returned.out, inFile.out);
}

// Without --server, databases lists what the login window lists: the files, then the grades of the
// server set in Lssj.ini, marked; a grade so marked is what --db takes.
TEST(ServerCli, DatabasesListsTheConfiguredServersGradesAfterTheFiles)
{
    const QString server = testServer();
    ASSERT_FALSE(server.isEmpty());
    QTemporaryDir dir;
    const QString name = uniqueGradeName(QStringLiteral("五年级"));
    Cleanup cleanup{{GradeLocation::serverGrade(server, name)}};
    // The server grade is made through the command line, with --server.
    ASSERT_EQ(runCli({QStringLiteral("--dir"), dir.path(), QStringLiteral("--server"), server,
                      QStringLiteral("new-database"), name})
                  .exit,
              0);
    ASSERT_TRUE(buildGrade(dir.filePath(QStringLiteral("一年级.mdb"))));
    // Sets the server in Lssj.ini, which databases reads when no --server is given.
    ASSERT_TRUE(
        IniFile(configPath(dir.path() + QLatin1Char('/'))).setValue(serverSection, serverKey, server));

    const CliRun listed = runCli({QStringLiteral("--dir"), dir.path(), QStringLiteral("databases")});
    ASSERT_EQ(listed.exit, 0) << listed.err.toStdString();
    const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The file comes first in the list.
    EXPECT_EQ(lines.first(), QStringLiteral("一年级.mdb"));
    // The server's grades follow, each with serverGradeMark appended.
    EXPECT_TRUE(lines.mid(1).contains(name + serverGradeMark)) << listed.out.toStdString();
    // --db with the marked name opens the server grade, and show begins with the header "成绩名称,".
    const CliRun shown = runCli({QStringLiteral("--dir"), dir.path(), QStringLiteral("show"),
                                 QStringLiteral("--db"), name + serverGradeMark});
    EXPECT_EQ(shown.exit, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.startsWith(QStringLiteral("成绩名称,"))) << shown.out.toStdString();
}

// Every command reads a server grade as it reads a file: the settings set through the command
// line on each are that grade's own, and the tables that use them come out the same.
TEST(ServerCli, SettingsAndEveryTableCommandAgreeBetweenAFileAndTheServer)
{
    const QString server = testServer();
    ASSERT_FALSE(server.isEmpty());
    QTemporaryDir dir;
    const QString name = uniqueGradeName(QStringLiteral("五年级"));
    Cleanup cleanup{{GradeLocation::serverGrade(server, name)}};
    ASSERT_TRUE(buildGrade(dir.filePath(QStringLiteral("五年级.mdb"))));
    // The same grade is built as a file and on the server.
    ASSERT_TRUE(buildGrade(GradeLocation::serverGrade(server, name)));
    const QStringList onFile = {QStringLiteral("--dir"), dir.path()};
    const QStringList onServer = onFile + QStringList{QStringLiteral("--server"), server};
    const QString fileDb = QStringLiteral("五年级.mdb");
    const QStringList account = {QStringLiteral("--user"), QStringLiteral("admin"),
                                 QStringLiteral("--password-file"), QStringLiteral("-")};
    // The same settings commands run once on the file and once on the server grade.
    for (const auto &[global, db] : {std::pair{onFile, fileDb}, std::pair{onServer, name}}) {
        const QStringList grade = {QStringLiteral("--db"), db};
        const CliRun marks = runCli(global + QStringList{QStringLiteral("full-marks")} + grade +
                                        QStringList{QStringLiteral("--set"), QStringLiteral("100,120,150"),
                                                    QStringLiteral("--main"), QStringLiteral("1,2")} +
                                        account,
                                    "60917\n");
        ASSERT_EQ(marks.exit, 0) << marks.err.toStdString();
        const CliRun rule = runCli(
            global + QStringList{QStringLiteral("levels")} + grade +
                QStringList{QStringLiteral("--set"), QStringLiteral("position:A=25,B=25,C=25,D")} + account,
            "60917\n");
        ASSERT_EQ(rule.exit, 0) << rule.err.toStdString();
    }
    // Nothing of the server grade went into this computer's Lssj.ini.
    EXPECT_FALSE(
        IniFile(configPath(dir.path() + QLatin1Char('/'))).hasSection(name + settingsection::fullMarks));

    const QList<QStringList> commands = {
        {QStringLiteral("full-marks")},
        {QStringLiteral("levels")},
        {QStringLiteral("show")},
        {QStringLiteral("three-rate")},
        {QStringLiteral("three-rate"), QStringLiteral("--exam"), QStringLiteral("期中")},
        {QStringLiteral("averages")},
        {QStringLiteral("bands"), QStringLiteral("--exam"), QStringLiteral("期中")},
        {QStringLiteral("bands"), QStringLiteral("--exam"), QStringLiteral("期中"), QStringLiteral("--class"),
         QStringLiteral("1班")},
        {QStringLiteral("extremes")},
        {QStringLiteral("extremes"), QStringLiteral("--class"), QStringLiteral("1班"),
         QStringLiteral("--student"), QStringLiteral("张三")},
        {QStringLiteral("quality"), QStringLiteral("--exam"), QStringLiteral("期中")},
        {QStringLiteral("zscores"), QStringLiteral("--exam"), QStringLiteral("期中")},
        {QStringLiteral("progress"), QStringLiteral("--from"), QStringLiteral("期中"), QStringLiteral("--to"),
         QStringLiteral("期末")},
        {QStringLiteral("borderline"), QStringLiteral("--exam"), QStringLiteral("期中"),
         QStringLiteral("--top"), QStringLiteral("2"), QStringLiteral("--margin"), QStringLiteral("1")},
        {QStringLiteral("rank-bands"), QStringLiteral("--exam"), QStringLiteral("期中")},
    };
    // Each command must exit with 0 on the file. On the server it must give the same exit code,
    // output and error text.
    for (const QStringList &command : commands) {
        // Names the command in any failure inside the loop.
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        const CliRun a = runCli(onFile + command + QStringList{QStringLiteral("--db"), fileDb});
        const CliRun b = runCli(onServer + command + QStringList{QStringLiteral("--db"), name});
        EXPECT_EQ(a.exit, 0) << a.err.toStdString();
        EXPECT_EQ(b.exit, a.exit) << b.err.toStdString();
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, a.err);
    }
    const CliRun marks =
        runCli(onServer + QStringList{QStringLiteral("full-marks"), QStringLiteral("--db"), name});
    // Keys 1 to 3 are the 100, 120 and 150 that were set. 4 is their sum, 370. 5 is 220, the sum
    // of main subjects 1 and 2.
    EXPECT_TRUE(marks.out.startsWith(QStringLiteral("1=100\n2=120\n3=150\n4=370\n5=220\n")))
        << marks.out.toStdString();
}

} // namespace
