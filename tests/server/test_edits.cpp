// SPDX-License-Identifier: GPL-3.0-or-later
// Edits keep a row consistent, on both kinds of grade: a save (of the grid, of a paste, of
// marqivo-cli edit) computes the edited rows' 总分 and 主总 again and the grade ranks of the
// exam edited, and of no other, in its own transaction; a refused edit changes nothing; an edit
// of a class whose 班名 is stored marks that class until it is ranked again.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "backends.h"
#include "data/absence.h"
#include "data/gradesettings.h"
#include "data/scoreload.h"
#include "ops/gridops.h"
#include "ops/scoreedit.h"

using namespace marqivo;
using namespace marqivo::testing;

namespace {

const QString midterm = QStringLiteral("期中");
const QString final = QStringLiteral("期末");
const QString one = QStringLiteral("1班");

// 期中: 1班 张三 and 李四, 2班 王五; 期末: 1班 张三 and 李四. 语文 and 数学 are the main subjects.
RankedImport sampleImport()
{
    const auto person = [](const QString &exam, const QString &cls, const QString &n, const QString &name) {
        return QStringList{exam, cls, n, QStringLiteral("K") + n, name};
    };
    return ranked({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")},
                  {person(midterm, one, QStringLiteral("01"), QStringLiteral("张三")),
                   person(midterm, one, QStringLiteral("02"), QStringLiteral("李四")),
                   person(midterm, QStringLiteral("2班"), QStringLiteral("03"), QStringLiteral("王五")),
                   person(final, one, QStringLiteral("01"), QStringLiteral("张三")),
                   person(final, one, QStringLiteral("02"), QStringLiteral("李四"))},
                  {{84, 90, 70}, {95, 60, 88}, {90, 99, 50}, {80, 80, 80}, {70, 70, 70}}, {1, 2});
}

// As stored after the import. 期末's 语名 of 张三 is made wrong on purpose: ranking 期末 again
// would put it right, so it shows that an edit of 期中 leaves 期末 alone.
const QStringList imported = {
    QStringLiteral("期中,1班,01,K01,张三,,84,3,90,2,70,2,244,1,174,2"),
    QStringLiteral("期中,1班,02,K02,李四,,95,1,60,3,88,1,243,2,155,3"),
    QStringLiteral("期中,2班,03,K03,王五,,90,2,99,1,50,3,239,3,189,1"),
    QStringLiteral("期末,1班,01,K01,张三,,80,7,80,1,80,1,240,1,160,1"),
    QStringLiteral("期末,1班,02,K02,李四,,70,2,70,2,70,2,210,2,140,2"),
};

class Edits : public OnBoth
{
protected:
    void SetUp() override
    {
        OnBoth::SetUp();
        if (HasFatalFailure()) return;
        fill();
        ASSERT_TRUE(GradeSettings(where)
                        .write({{settingsection::mainSubjects,
                                 {{QStringLiteral("1"), QStringLiteral("语文")},
                                  {QStringLiteral("2"), QStringLiteral("数学")},
                                  {QStringLiteral("主总科目"), QStringLiteral("语文'数学'")}}}})
                        .ok());
    }

    // The grade's rows as `imported` lists them, whatever it held before.
    void fill()
    {
        ASSERT_TRUE(store.clearAllScores().ok());
        const StoreResult stored = storeImport(store, sampleImport());
        ASSERT_TRUE(stored.ok) << stored.error.toStdString();
        ASSERT_TRUE(store.exec(QStringLiteral("update gy_cj set 语名=7 where 成绩名称=? and 姓名=?"),
                               {final, QStringLiteral("张三")}));
        ASSERT_EQ(lines(), imported);
    }

    // Every row as the score grid (and marqivo-cli show) shows it, without the header.
    QStringList lines()
    {
        const auto view = loadFullView(store);
        if (!view) return {view.error()};
        QStringList out;
        for (int r = 1; r < view->scores.table.rowCount(); ++r)
            out << csvLine(view->scores.table.rows[r], view->scores.table.columnCount).chopped(1);
        return out;
    }

    // The grid of a class in an exam, a cell typed into (row from 1, column by its heading), saved.
    SaveOutcome typeAndSave(const Selection &shown, const QList<std::tuple<int, QString, QString>> &typed)
    {
        const auto view = loadSelectionView(store, shown);
        if (!view) return {};
        CellTable grid = view->scores.table;
        for (const auto &[row, heading, text] : typed)
            grid.setCell(row, int(grid.header().indexOf(heading)), text);
        return saveGridRows(UserRole::Administrator, store, grid, view->scores.ids, view->scores.fields,
                            int(view->subjectList.size()), {}, nullptr, shown);
    }

    // The raw value of one column of a student's record in an exam.
    QVariant stored(const QString &exam, const QString &name, const QString &column)
    {
        QSqlQuery q(store.database());
        q.prepare(
            QStringLiteral("select %1 from gy_cj where 成绩名称=? and 姓名=?").arg(quoteIdentifier(column)));
        q.addBindValue(exam);
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0) : QVariant(QStringLiteral("(none)"));
    }

    QStringList notes()
    {
        QStringList out;
        for (const Selection &s :
             {Selection::grade(), Selection::grade(midterm), Selection::grade(final), Selection::ofClass(one),
              Selection::ofClass(QStringLiteral("2班"), midterm),
              Selection::ofStudent(one, QStringLiteral("张三"), midterm)})
            out << classRankNote(store, s).valueOr(QStringLiteral("(failed)"));
        return out;
    }
};

// Each edit of 张三 in the grid of 期中 1班, and the whole grade afterwards: the row's totals
// follow its scores (an absence and a blank add nothing, 英语 is no main subject), every rank of
// 期中 follows (2班's too), 期末 is not touched.
TEST_P(Edits, ASavedEditComputesTheRowsTotalsAndItsExamsRanksAgain)
{
    const struct
    {
        const char *what;
        QString subject, text;
        QStringList midtermAfter;
        QVariant scoreStored, rankStored; // the edited cell's columns as stored
    } cases[] = {
        {"a score up, a main subject",
         QStringLiteral("语文"),
         QStringLiteral("99"),
         {QStringLiteral("期中,1班,01,K01,张三,,99,1,90,2,70,2,259,1,189,1"),
          QStringLiteral("期中,1班,02,K02,李四,,95,2,60,3,88,1,243,2,155,3"),
          QStringLiteral("期中,2班,03,K03,王五,,90,3,99,1,50,3,239,3,189,1")},
         99.0,
         1},
        {"a score to 缺考: no score, the marker kept where the rank goes",
         QStringLiteral("数学"),
         QStringLiteral("缺考"),
         {QStringLiteral("期中,1班,01,K01,张三,,84,3,缺考,,70,2,154,3,84,3"),
          QStringLiteral("期中,1班,02,K02,李四,,95,1,60,2,88,1,243,1,155,2"),
          QStringLiteral("期中,2班,03,K03,王五,,90,2,99,1,50,3,239,2,189,1")},
         QVariant(),
         -1},
        {"a score to blank, a subject outside 主总",
         QStringLiteral("英语"),
         QString(),
         {QStringLiteral("期中,1班,01,K01,张三,,84,3,90,2,,,174,3,174,2"),
          QStringLiteral("期中,1班,02,K02,李四,,95,1,60,3,88,1,243,1,155,3"),
          QStringLiteral("期中,2班,03,K03,王五,,90,2,99,1,50,2,239,2,189,1")},
         QVariant(),
         QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        if (HasFatalFailure()) return;
        const SaveOutcome saved = typeAndSave(Selection::ofClass(one, midterm), {{1, c.subject, c.text}});
        ASSERT_TRUE(saved.ok) << saved.notice.text.toStdString();
        EXPECT_EQ(saved.reranked, QStringList{midterm});
        EXPECT_TRUE(saved.staleClasses.isEmpty());
        EXPECT_EQ(lines(), c.midtermAfter + imported.mid(3));
        const QVariant score = stored(midterm, QStringLiteral("张三"), c.subject);
        const QVariant rank = stored(midterm, QStringLiteral("张三"), layout::rankColumnName(c.subject));
        EXPECT_EQ(score.isNull(), c.scoreStored.isNull());
        if (!score.isNull()) EXPECT_EQ(score.toDouble(), c.scoreStored.toDouble());
        EXPECT_EQ(rank.isNull(), c.rankStored.isNull());
        if (!rank.isNull()) EXPECT_EQ(rank.toLongLong(), c.rankStored.toLongLong());
    }
}

// A total typed over is no edit of a score: the save puts the total back and nothing else moves.
// A new row of the grid gets its totals and its ranks like any other.
TEST_P(Edits, TotalsFollowTheScoresWhateverTheGridHeldAndNewRowsAreRanked)
{
    const auto view = loadSelectionView(store, Selection::ofClass(one, midterm));
    ASSERT_TRUE(view.ok());
    CellTable grid = view->scores.table;
    QList<qint64> ids = view->scores.ids;
    grid.setCell(2, int(grid.header().indexOf(layout::totalColumn)), QStringLiteral("999"));
    grid.appendRow({midterm, one, QStringLiteral("04"), QStringLiteral("K04"), QStringLiteral("赵六"),
                    QString(), QStringLiteral("96"), QString(), QStringLiteral("缺考")});
    ids << 0;
    const SaveOutcome saved = saveGridRows(UserRole::Administrator, store, grid, ids, view->scores.fields,
                                           int(view->subjectList.size()));
    ASSERT_TRUE(saved.ok) << saved.notice.text.toStdString();
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("期中,1班,01,K01,张三,,84,4,90,2,70,2,244,1,174,2"),
                                    QStringLiteral("期中,1班,02,K02,李四,,95,2,60,3,88,1,243,2,155,3"),
                                    QStringLiteral("期中,2班,03,K03,王五,,90,3,99,1,50,3,239,3,189,1")} +
                        imported.mid(3) +
                        QStringList{QStringLiteral("期中,1班,04,K04,赵六,,96,1,缺考,,,,96,4,96,4")}));
}

// A save that cannot go through leaves every score, total and rank as it was, and marks nothing;
// so does an edit refused before the save.
TEST_P(Edits, ARefusedEditChangesNothing)
{
    ASSERT_TRUE(rankSavedClass(UserRole::Administrator, store, Selection::ofClass(one, midterm),
                               layout::totalColumn, false)
                    .ok());
    const QStringList before = lines();
    const SaveOutcome refused =
        typeAndSave(Selection::ofClass(one, midterm), {{1, QStringLiteral("语文"), QStringLiteral("99")},
                                                       {2, QStringLiteral("数学"), QStringLiteral("良好")}});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.notice.text.contains(QStringLiteral("良好")));
    EXPECT_TRUE(refused.staleClasses.isEmpty());
    EXPECT_EQ(lines(), before);

    const Selection zhang = Selection::ofStudent(one, QStringLiteral("张三"), midterm);
    const struct
    {
        Selection who;
        QList<ScoreEdit> edits;
        QString refusal;
    } cases[] = {
        {zhang,
         {{QStringLiteral("语文"), QStringLiteral("99")}, {QStringLiteral("物理"), QStringLiteral("80")}},
         QStringLiteral("没有“物理”这一学科.本年级的学科: 语文、数学、英语.")},
        {zhang,
         {{QStringLiteral("语文"), QStringLiteral("99")}, {QStringLiteral("数学"), QStringLiteral("良好")}},
         QStringLiteral("数学的成绩“良好”不对:只能是数字、缺考标记(") +
             absence::markers().join(QStringLiteral("、")) +
             QStringLiteral(")或空白(没有成绩),没有修改任何成绩.")},
        {zhang,
         {{QStringLiteral("总分"), QStringLiteral("300")}},
         QStringLiteral("总分由各科成绩算出,不能直接修改.")},
        {zhang,
         {{QStringLiteral("语文"), QStringLiteral("99")}, {QStringLiteral("语文"), QStringLiteral("98")}},
         QStringLiteral("学科“语文”给了两次.")},
        {Selection::ofStudent(one, QStringLiteral("赵六"), midterm),
         {{QStringLiteral("语文"), QStringLiteral("99")}},
         QStringLiteral("没有找到期中 1班 赵六的成绩记录.")},
        {Selection::ofStudent(QStringLiteral("2班"), QStringLiteral("王五"), final),
         {{QStringLiteral("语文"), QStringLiteral("99")}},
         QStringLiteral("没有找到期末 2班 王五的成绩记录.")},
    };
    for (const auto &c : cases) {
        const EditOutcome out = editScores(UserRole::Administrator, store, c.who, c.edits);
        EXPECT_EQ(out.refusal.text, c.refusal);
        EXPECT_FALSE(out.saved.ok);
        EXPECT_EQ(lines(), before) << c.refusal.toStdString();
    }
    const EditOutcome guest =
        editScores(UserRole::Guest, store, zhang, {{QStringLiteral("语文"), QStringLiteral("99")}});
    EXPECT_EQ(guest.refusal.text, QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(notes(), QStringList(6));

    // Two records of one name in one class and exam: which one is meant is not guessed.
    GradeWriter writer(store);
    ASSERT_TRUE(writer.addRow(midterm, QStringLiteral("2班"), QStringLiteral("09"), QStringLiteral("王五")));
    const EditOutcome two =
        editScores(UserRole::Administrator, store,
                   Selection::ofStudent(QStringLiteral("2班"), QStringLiteral("王五"), midterm),
                   {{QStringLiteral("语文"), QStringLiteral("99")}});
    EXPECT_EQ(two.refusal.text,
              QStringLiteral("期中 2班 王五有2条成绩记录(考号 K03、K09),无法确定要修改哪一条."));
}

// The edit without a grid is the grid's save: the same row, the same ranks, and the record as
// the grid shows it.
TEST_P(Edits, AnEditOfOneRecordIsTheGridsSave)
{
    const EditOutcome out =
        editScores(UserRole::Administrator, store, Selection::ofStudent(one, QStringLiteral("张三"), midterm),
                   {{QStringLiteral("数学"), QStringLiteral("缺考")}});
    ASSERT_TRUE(out.refusal.text.isEmpty()) << out.refusal.text.toStdString();
    ASSERT_TRUE(out.saved.ok) << out.saved.notice.text.toStdString();
    EXPECT_EQ(out.saved.notice.text, QStringLiteral("修改数据成功,共1条记录."));
    EXPECT_EQ(
        toCsv(out.shown),
        QByteArray("成绩名称,班级,学号,考号,姓名,班名,语文,语名,数学,数名,英语,英名,总分,总名,主总,主名\n"
                   "期中,1班,01,K01,张三,,84,3,缺考,,70,2,154,3,84,3\n"));
    EXPECT_EQ(lines().mid(1, 2),
              (QStringList{QStringLiteral("期中,1班,02,K02,李四,,95,1,60,2,88,1,243,1,155,2"),
                           QStringLiteral("期中,2班,03,K03,王五,,90,2,99,1,50,3,239,2,189,1")}));
}

// 班名 a class ranking stored is marked stale by an edit of that class's scores, for every
// computer (the grade's settings), until the class is ranked again; a class without 班名, an edit
// that changes no score and the class ranking's own save mark nothing.
TEST_P(Edits, AnEditOfARankedClassMarksIts班名UntilItIsRankedAgain)
{
    const auto rank = [&] {
        const auto r = rankSavedClass(UserRole::Administrator, store, Selection::ofClass(one, midterm),
                                      layout::totalColumn, false);
        EXPECT_TRUE(r.ok());
        return r.ok() ? r->outcome.saved : SaveOutcome{};
    };
    const SaveOutcome first = rank();
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.staleClasses.isEmpty());
    EXPECT_TRUE(first.staleNotice.text.isEmpty());

    const QString note = QStringLiteral("班名未重新计算,请重新进行班级排名.(期中 1班)");
    const struct
    {
        const char *what;
        Selection shown;
        std::tuple<int, QString, QString> typed;
        bool marks;
    } cases[] = {
        {"2班 holds no 班名",
         Selection::ofClass(QStringLiteral("2班"), midterm),
         {1, QStringLiteral("语文"), QStringLiteral("60")},
         false},
        {"期末 of 1班 holds none",
         Selection::ofClass(one, final),
         {1, QStringLiteral("语文"), QStringLiteral("60")},
         false},
        {"a name is no score",
         Selection::ofClass(one, midterm),
         {1, QStringLiteral("姓名"), QStringLiteral("张三丰")},
         false},
        {"a score of the ranked class",
         Selection::ofClass(one, midterm),
         {2, QStringLiteral("英语"), QStringLiteral("缺考")},
         true},
    };
    for (const auto &c : cases) {
        const SaveOutcome saved = typeAndSave(c.shown, {c.typed});
        ASSERT_TRUE(saved.ok) << c.what;
        const QList<ExamClass> marked = c.marks ? QList<ExamClass>{{midterm, one}} : QList<ExamClass>{};
        EXPECT_EQ(saved.staleClasses, marked) << c.what;
        EXPECT_EQ(saved.staleNotice.text,
                  c.marks ? QStringLiteral("班名未重新计算,请重新进行班级排名.") : QString())
            << c.what;
    }
    // Shown wherever 期中's 1班 is among the rows, read from the grade by any connection.
    ScoreStore other;
    ASSERT_TRUE(other.open(where).ok());
    EXPECT_EQ(notes(), (QStringList{note, note, QString(), note, QString(), note}));
    EXPECT_EQ(readStaleClassRanks(GradeSettings(other)).valueOr({}), (QList<ExamClass>{{midterm, one}}));
    // The class's rows still hold their old 班名: they are not put right behind the teacher's back.
    EXPECT_EQ(lines().first(), QStringLiteral("期中,1班,01,K01,张三丰,1,84,2,90,2,70,1,244,1,174,1"));

    const SaveOutcome again = rank();
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.staleClasses.isEmpty());
    EXPECT_EQ(notes(), QStringList(6));
    EXPECT_EQ(readStaleClassRanks(GradeSettings(other)).valueOr({{QStringLiteral("x"), {}}}),
              QList<ExamClass>{});
}

INSTANTIATE_TEST_SUITE_P(Engines, Edits, ::testing::Values(Engine::File, Engine::Server), engineName);

} // namespace
