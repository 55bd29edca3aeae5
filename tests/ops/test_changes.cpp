// SPDX-License-Identifier: GPL-3.0-or-later
// Who hears what: the operations announce through the change object they were given, only what
// they changed and only once it went through; a failed or refused operation says nothing. What a
// worker thread heard is told again, in order, on the thread that replays it.
#include <QThread>

#include "../data/storefixture.h"
#include "../import/importfixtures.h"
#include "data/changes.h"
#include "data/fullmarks.h"
#include "data/scoreload.h"
#include "import/importpipeline.h"
#include "ops/gridops.h"
#include "ops/maintenance.h"
#include "output/freeprint.h"
#include "stats/levels.h"

using namespace marqivo;

namespace {

// Everything a Changes object announced, one line each.
class Heard
{
public:
    // The connections use the Changes object as their context, so they are dropped when it is
    // destroyed; each lambda keeps a pointer to this Heard, so the Heard must stay alive for as
    // long as the object can still emit.
    explicit Heard(Changes &changes)
    {
        QObject::connect(&changes, &Changes::scoresChanged, &changes, [this](const Selection &s) {
            // The place is named by the selection's level: the grade level gives "年级", a class
            // gives its class name, and any other level gives class and student joined by a slash,
            // e.g. "1班/甲".
            QString where = s.level == NodeLevel::Grade   ? QStringLiteral("年级")
                            : s.level == NodeLevel::Class ? s.className
                                                          : s.className + QLatin1Char('/') + s.student;
            // An empty exam stands for every exam and is written "历次", so deleting one exam of 甲
            // gives "成绩 1班/甲 期末" and deleting all of a class gives "成绩 1班 历次".
            m_lines.append(
                QStringLiteral("成绩 %1 %2").arg(where, s.exam.isEmpty() ? QStringLiteral("历次") : s.exam));
        });
        QObject::connect(&changes, &Changes::gradeListsChanged, &changes,
                         [this] { m_lines.append(QStringLiteral("列表")); });
        QObject::connect(&changes, &Changes::settingsChanged, &changes,
                         [this] { m_lines.append(QStringLiteral("设置")); });
    }
    // Returns a copy, so a caller can keep a size taken earlier and later look only at the lines
    // added after it.
    QStringList lines() const { return m_lines; }

private:
    // The announcements in the order the signals arrived.
    QStringList m_lines;
};

// A grade with two exams and two classes, one per case.
struct SmallGrade : marqivo::testing::TestGrade
{
    // The data: 1班 has 甲 and 乙 in 期中 and only 甲 in 期末, and 2班 has 丙 in 期中. Each student holds one
    // value per subject, 语文 then 总分.
    SmallGrade()
    {
        // Chaining with && stops at the first addition that fails and leaves ok false. Starting
        // from ok also keeps a failure already recorded by the base fixture.
        ok = ok && addSubjects({QStringLiteral("语文"), QStringLiteral("总分")}) &&
             addScores(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                       QStringLiteral("甲"), {90, 90}) &&
             addScores(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"),
                       QStringLiteral("乙"), {80, 80}) &&
             addScores(QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("01"),
                       QStringLiteral("甲"), {70, 70}) &&
             addScores(QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("03"),
                       QStringLiteral("丙"), {60, 60});
        // The view is loaded only after every addition went through, so the result of
        // loadSelectionView is dereferenced only for a complete grade. It shows classOne, the 1班
        // 期中 selection that the grid cases save and rank.
        if (ok) view = *loadSelectionView(store, classOne);
    }
    // Default member initializers run before the constructor body, so classOne is already set when
    // the body uses it.
    const Selection classOne = Selection::ofClass(QStringLiteral("1班"), QStringLiteral("期中"));
    ScoreView view;
};

using Operation = std::function<bool(SmallGrade &, Changes *)>;

// Each operation that goes through announces what it changed, and nothing else.
TEST(Changes, OperationsThatGoThroughAnnounceWhatTheyChanged)
{
    const UserRole admin = UserRole::Administrator;
    // Each case holds a description for failure messages, the operation, and the exact lines it
    // must announce, in order.
    const struct
    {
        const char *what;
        Operation run;
        QStringList heard;
    } cases[] = {
        {"a grid save: the scores of the selection it shows, and the ranks of its exam",
         [&](SmallGrade &g, Changes *to) {
             // Cell (1, 6) is the same cell the refusal case fills with a word, so here it gets a
             // valid score on the copied grid.
             CellTable grid = g.view.scores.table;
             grid.setCell(1, 6, QStringLiteral("95"));
             return saveGridRows(admin, g.store, grid, g.view.scores.ids, g.view.scores.fields, 1, {}, to,
                                 g.classOne)
                 .ok;
         },
         {QStringLiteral("成绩 1班 期中"), QStringLiteral("成绩 年级 期中")}},
        {"a class ranking: the scores of the class",
         [&](SmallGrade &g, Changes *to) {
             CellTable grid = g.view.scores.table;
             // The 6 names the column to rank, as in the grade-node refusal case. Only the class's
             // scores may be announced, with no grade line, unlike the grid save above.
             return rankClassAndSave(admin, g.store, grid, g.view.scores.ids, g.view.scores.fields, 1,
                                     g.classOne, 6, {}, to)
                 .saved.ok;
         },
         {QStringLiteral("成绩 1班 期中")}},
        {"a deletion of one exam of a student: its scores and the lists",
         [&](SmallGrade &g, Changes *to) {
             // With false, only the selection's exam is deleted, so the announcement keeps 期末
             // instead of "历次".
             return deleteScores(admin, g.store,
                                 Selection::ofStudent(QStringLiteral("1班"), QStringLiteral("甲"),
                                                      QStringLiteral("期末")),
                                 false, to)
                 .ok;
         },
         {QStringLiteral("成绩 1班/甲 期末"), QStringLiteral("列表")}},
        {"a deletion of every exam of a class: the class over every exam and the lists",
         [&](SmallGrade &g, Changes *to) { return deleteScores(admin, g.store, g.classOne, true, to).ok; },
         {QStringLiteral("成绩 1班 历次"), QStringLiteral("列表")}},
        {"every exam of the grade root: a clearing",
         [&](SmallGrade &g, Changes *to) {
             // With true, the exam in the grade selection does not narrow anything: the
             // announcement is the same "年级 历次" as a full clearing.
             return deleteScores(admin, g.store, Selection::grade(QStringLiteral("期中")), true, to).ok;
         },
         {QStringLiteral("成绩 年级 历次"), QStringLiteral("列表")}},
        {"clearing: the whole grade and the lists",
         [&](SmallGrade &g, Changes *to) { return clearScores(admin, g.store, to).ok; },
         {QStringLiteral("成绩 年级 历次"), QStringLiteral("列表")}},
        {"a level rule written: the settings",
         [&](SmallGrade &g, Changes *to) {
             // Settings are written at the store's location, not into the scores, so only "设置" may
             // be heard.
             return saveLevelRule(UserRole::Administrator, g.store.location(), LevelRule::byPosition(), to)
                 .ok();
         },
         {QStringLiteral("设置")}},
        {"full marks written: the settings",
         [&](SmallGrade &g, Changes *to) {
             SettingsFullMarks group;
             group.subjects = {QStringLiteral("语文")};
             // The subjects, the boxes and the flags are parallel lists. Success is read from an
             // empty text in the result.
             return saveSettingsFullMarks(admin, g.store.location(), group, {QStringLiteral("120")}, {true},
                                          to)
                 .text.isEmpty();
         },
         {QStringLiteral("设置")}},
        {"print settings written: the settings",
         [](SmallGrade &g, Changes *to) {
             // savePrintOptions reports success as a plain bool, and its path is built from
             // programDir rather than from the store.
             return savePrintOptions(printSettingsPath(g.programDir), PrintOptions{}, to);
         },
         {QStringLiteral("设置")}},
    };
    // Each case builds a fresh grade, so the changes made by one case are never seen by the next.
    for (const auto &c : cases) {
        SmallGrade grade;
        ASSERT_TRUE(grade.ok) << grade.error.toStdString();
        Changes changes;
        Heard heard(changes);
        EXPECT_TRUE(c.run(grade, &changes)) << c.what;
        EXPECT_EQ(heard.lines(), c.heard) << c.what;
        // Without an object the same operation goes through as well and tells nobody.
        SmallGrade quiet;
        // A second fresh grade gives the null run the same starting data, so a failure here comes
        // from the null object and not from state left by the first run.
        EXPECT_TRUE(c.run(quiet, nullptr)) << c.what;
    }
}

// A refused or failed operation changes nothing and says nothing.
TEST(Changes, RefusedAndFailedOperationsAnnounceNothing)
{
    // Every case must return false. They share one grade and one Changes object, which works only
    // because a refused operation leaves the data as it was; a case that went through would alter
    // what the later cases see.
    const struct
    {
        const char *what;
        Operation run;
    } cases[] = {
        {"a guest's save",
         [](SmallGrade &g, Changes *to) {
             // A guest saves the unchanged table, so the only reason to refuse is the role.
             return saveGridRows(UserRole::Guest, g.store, g.view.scores.table, g.view.scores.ids,
                                 g.view.scores.fields, 1, {}, to, g.classOne)
                 .ok;
         }},
        {"a save of a word into a score column",
         [](SmallGrade &g, Changes *to) {
             CellTable grid = g.view.scores.table;
             grid.setCell(1, 6, QStringLiteral("良好"));
             return saveGridRows(UserRole::Administrator, g.store, grid, g.view.scores.ids,
                                 g.view.scores.fields, 1, {}, to, g.classOne)
                 .ok;
         }},
        {"a class ranking on the grade node",
         [](SmallGrade &g, Changes *to) {
             CellTable grid = g.view.scores.table;
             // The refusal is read from .ranked, not from a save result: the ranking itself must
             // be refused on the grade node.
             return rankClassAndSave(UserRole::Administrator, g.store, grid, g.view.scores.ids,
                                     g.view.scores.fields, 1, Selection::grade(QStringLiteral("期中")), 6, {},
                                     to)
                 .ranked;
         }},
        {"a deletion without an exam",
         [](SmallGrade &g, Changes *to) {
             // ofClass is given no exam, and the false flag asks for a single exam, so there is
             // nothing to delete.
             return deleteScores(UserRole::Administrator, g.store, Selection::ofClass(QStringLiteral("1班")),
                                 false, to)
                 .ok;
         }},
        {"a guest's clearing",
         [](SmallGrade &g, Changes *to) { return clearScores(UserRole::Guest, g.store, to).ok; }},
        {"a restore from a file that is not there",
         [](SmallGrade &g, Changes *to) {
             // The source path names a file that does not exist, while the other arguments match
             // the restore that succeeds below.
             return restoreBackup(UserRole::Administrator, g.store, g.programDir,
                                  QStringLiteral("一年级.mdb"), g.programDir + QStringLiteral("没有.mdb"),
                                  QDateTime::currentDateTime(), to)
                 .ok;
         }},
        {"an unusable level rule",
         [](SmallGrade &g, Changes *to) {
             LevelRule rule;
             rule.letters = {QStringLiteral("A")}; // one level grades nobody
             rule.limits.clear();
             // Success is read from ok() on the result; a refusal here must leave the settings
             // unannounced.
             return saveLevelRule(UserRole::Administrator, g.store.location(), rule, to).ok();
         }},
        {"a guest's full marks",
         [](SmallGrade &g, Changes *to) {
             SettingsFullMarks group;
             group.subjects = {QStringLiteral("语文")};
             return saveSettingsFullMarks(UserRole::Guest, g.store.location(), group, {QStringLiteral("120")},
                                          {true}, to)
                 .text.isEmpty();
         }},
        {"print settings into a folder that is not there",
         [](SmallGrade &g, Changes *to) {
             return savePrintOptions(g.programDir + QStringLiteral("没有/打印设置.ini"), PrintOptions{}, to);
         }},
    };
    SmallGrade grade;
    ASSERT_TRUE(grade.ok) << grade.error.toStdString();
    Changes changes;
    Heard heard(changes);
    for (const auto &c : cases) {
        // Slicing from the earlier size checks only what this case added, even though the shared
        // Heard keeps every case's lines.
        const qsizetype before = heard.lines().size();
        EXPECT_FALSE(c.run(grade, &changes)) << c.what;
        EXPECT_EQ(heard.lines().mid(before), QStringList()) << c.what;
    }
}

// A restore puts another grade in place: every score, the lists and the settings may be others.
TEST(Changes, ARestoreAnnouncesTheWholeGrade)
{
    SmallGrade g;
    ASSERT_TRUE(g.ok) << g.error.toStdString();
    // The backup is written before the Heard exists, so a backup announces nothing that is checked
    // here.
    const BackupResult backup = backupDatabase(g.store, g.programDir, QStringLiteral("一年级.mdb"));
    ASSERT_TRUE(backup.ok) << backup.notice.text.toStdString();
    // The copy's full path is the backup folder plus the file name the backup reports.
    const QString copy = backupDirectory(g.programDir) + QLatin1Char('/') + backup.fileName;
    Changes changes;
    Heard heard(changes);
    const RestoreResult r =
        restoreBackup(UserRole::Administrator, g.store, g.programDir, QStringLiteral("一年级.mdb"), copy,
                      QDateTime::currentDateTime().addSecs(5), &changes);
    ASSERT_TRUE(r.ok) << r.notice.text.toStdString();
    // A restore must report the whole grade over every exam, then the lists, then the settings, in
    // that order.
    EXPECT_EQ(heard.lines(), (QStringList{QStringLiteral("成绩 年级 历次"), QStringLiteral("列表"),
                                          QStringLiteral("设置")}));
}

// A new grade and a workbook of three pupils for it.
class ImportChangesTest : public marqivo::testing::GradeFixture
{
protected:
    // Each call rewrites the same workbook: a header with the 语文 column and three rows of exam 期考
    // in 3班, numbered 00 to 02, named 丁0 to 丁2, with values built from 500 + i and 80 + i.
    QString book()
    {
        const QString workbook = programDir + QStringLiteral("期考.xlsx");
        test::Rows rows{test::header({QStringLiteral("语文")})};
        for (int i = 0; i < 3; ++i)
            rows.append({QStringLiteral("期考"), QStringLiteral("3班"), QStringLiteral("0%1").arg(i),
                         QStringLiteral("n:%1").arg(500 + i), QStringLiteral("丁%1").arg(i),
                         QStringLiteral("n:%1").arg(80 + i)});
        test::writeXlsx(workbook, rows);
        return workbook;
    }
    // Because it calls book(), every options() call rewrites the workbook at programDir. It points
    // the import at the fixture's database path and at the given change object.
    ImportOptions options(Changes *to)
    {
        ImportOptions o;
        o.role = UserRole::Administrator;
        o.workbookPath = book();
        o.databasePath = path;
        o.changes = to;
        return o;
    }
    // The full-mark step gets a callback that answers by itself.
    ImportCallbacks typedFullMarks() const
    {
        ImportCallbacks c;
        c.chooseFullMarks = [](const FullMarkRequest &request) {
            // A request that carries a refusal text gets the default answer, which chooses no
            // action.
            if (!request.refusal.text.isEmpty()) return FullMarkAnswer{};
            FullMarkForm form = request.form;
            // Otherwise every box of the offered form is filled with "100" and the form is saved,
            // so the import writes full marks and ends with a settings announcement.
            form.boxes = QStringList(form.boxes.size(), QStringLiteral("100"));
            return FullMarkAnswer{FullMarkAnswer::Action::Save, form};
        };
        return c;
    }
    // changes is declared before heard, so it is constructed first and destroyed last, and the
    // Heard connects only to a live object.
    Changes changes;
    Heard heard{changes};
};

// An import announces the grade's scores and lists once they are committed, then the full marks
// it wrote; a cancelled one says nothing.
TEST_F(ImportChangesTest, AnImportAnnouncesScoresAndListsOnlyWhenStored)
{
    ImportCallbacks cancelling = typedFullMarks();
    // A cancel callback that always answers true stops the import before anything is stored.
    cancelling.cancelled = [] { return true; };
    const ImportOutcome cancelled = runImport(options(&changes), cancelling);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(heard.lines(), QStringList());

    // The same fixture is imported again; since the cancelled run added nothing, the list holds
    // only this run's lines.
    const ImportOutcome stored = runImport(options(&changes), typedFullMarks());
    ASSERT_TRUE(stored.stored) << stored.stop.text.toStdString();
    EXPECT_EQ(heard.lines(), (QStringList{QStringLiteral("成绩 年级 历次"), QStringLiteral("列表"),
                                          QStringLiteral("设置")}));
}

// The window runs the import on a worker thread with a change object of that thread; the record
// of what it heard is told again, in the same order, to the window's object.
TEST_F(ImportChangesTest, WhatAWorkerHeardIsToldAgainInOrder)
{
    // These are written on the worker and read only after wait() returns, and that return orders
    // the writes before the reads.
    ChangeRecord record;
    ImportOutcome outcome;
    // The options are built here on the test's thread, and the worker swaps in its own object.
    const ImportOptions given = options(nullptr);
    const ImportCallbacks callbacks = typedFullMarks();
    QThread *worker = QThread::create([&] {
        // Created inside the thread, this Changes belongs to the worker thread, and the record
        // listens to it.
        Changes own;
        ChangeRecord heardThere(own);
        ImportOptions o = given;
        o.changes = &own;
        outcome = runImport(o, callbacks);
        // The record is copied out before own and heardThere are destroyed at the end of the
        // lambda.
        record = heardThere;
    });
    worker->start();
    // Waits up to 60000 ms, and fails the test if the thread has not finished by then.
    ASSERT_TRUE(worker->wait(60000));
    delete worker;
    ASSERT_TRUE(outcome.stored) << outcome.stop.text.toStdString();
    EXPECT_EQ(heard.lines(), QStringList()); // nothing reached the window's object from the worker
    // The replay on the window's object must yield the same three lines in the order the worker
    // heard them.
    record.replay(&changes);
    EXPECT_EQ(heard.lines(), (QStringList{QStringLiteral("成绩 年级 历次"), QStringLiteral("列表"),
                                          QStringLiteral("设置")}));
    record.replay(nullptr); // the command line's null object: nothing to tell, nothing breaks
}

} // namespace
