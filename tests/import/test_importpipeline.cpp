// SPDX-License-Identifier: GPL-3.0-or-later
// The whole import as both front ends run it: cancel and failures before the commit change
// neither the grade database nor Lssj.ini, a failed move of the settings is reported, a refused
// full-mark save is asked again; and the import and full-marks commands of marqivo-cli.
#include <QDir>
#include <QFile>

#include "../common/clirun.h"
#include "../data/storefixture.h"
#include "data/config.h"
#include "data/importstore.h"
#include "import/importpipeline.h"
#include "importfixtures.h"

using namespace marqivo;
using namespace marqivo::test;

namespace {

// Builds one workbook row: the exam, class "1班", "01", the candidate number with the same "n:"
// prefix the score cells carry, the name, then the scores. There must be one score per subject of
// the header the caller writes.
QStringList pupil(const QString &exam, const QString &name, const QString &candidate,
                  const QStringList &scores)
{
    return QStringList{exam, QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("n:") + candidate,
                       name} +
           scores;
}

// The full-mark window's "保存配置" with these boxes and main subjects (1-based).
std::function<FullMarkAnswer(const FullMarkRequest &)> typed(const QStringList &marks,
                                                             const QList<int> &mains)
{
    // The lambda captures the marks and ticks by value, so it outlives the call to typed. A
    // request that carries a refusal gets a default-constructed answer rather than the same values
    // saved again.
    return [marks, mains](const FullMarkRequest &request) {
        if (!request.refusal.text.isEmpty()) return FullMarkAnswer{};
        FullMarkForm form = request.form;
        form.boxes = marks;
        // The main subjects are 1-based, so tick k is set only when k+1 is listed. For example,
        // {1, 2} over three boxes gives true, true, false.
        for (int k = 0; k < form.mainTicks.size(); ++k)
            form.mainTicks[k] = mains.contains(k + 1);
        return FullMarkAnswer{FullMarkAnswer::Action::Save, form};
    };
}

// Builds on GradeFixture, whose programDir, path, store and databaseName these helpers use.
class PipelineTest : public marqivo::testing::GradeFixture
{
protected:
    // Writes 30 pupils to programDir/<exam>.xlsx. Pupil i is named 生i, has candidate number 1000+i
    // and scores 60+i, 90-i and 75. So pupil 0 gets 60, 90, 75 and pupil 29 gets 89, 61, 75. The
    // names repeat from exam to exam, but only the exam differs, so a second exam adds rows
    // instead of duplicates.
    QString book(const QString &exam)
    {
        const QString path = programDir + exam + QStringLiteral(".xlsx");
        Rows rows{header()};
        for (int i = 0; i < 30; ++i)
            rows.append(pupil(exam, QStringLiteral("生%1").arg(i), QString::number(1000 + i),
                              {QStringLiteral("n:%1").arg(60 + i), QStringLiteral("n:%1").arg(90 - i),
                               QStringLiteral("n:75")}));
        writeXlsx(path, rows);
        return path;
    }
    // Runs as an administrator on the given workbook and the fixture's database path, with a
    // default GradeLocation and an empty last field.
    ImportOptions options(const QString &workbook) const
    {
        return {UserRole::Administrator, workbook, path, GradeLocation{}, QString()};
    }
    // A first import, so that the grade has scores and full marks to keep.
    void importFirst()
    {
        // Imports 期中 with full marks 150, 150, 100 and main subjects 1 and 2, and asserts the
        // scores were stored. Later steps then start from a grade that has both rows and saved
        // full marks.
        ImportCallbacks c;
        c.chooseFullMarks =
            typed({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")}, {1, 2});
        ASSERT_TRUE(runImport(options(book(QStringLiteral("期中"))), c).stored);
    }
    QByteArray settings() const
    {
        // A missing or unreadable settings file reads as "(none)", so "no file before, no file
        // after" still compares equal.
        QFile f(configPath(programDir));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    // The whole table as CSV, so any added, dropped or changed row shows up in a byte comparison.
    QByteArray scores() { return toCsv(store.loadAll()->table); }
    QStringList files() const
    {
        // Directories are listed too, so a leftover file or folder from an interrupted import
        // would change the list.
        return QDir(programDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// Wherever the cancel comes before the commit, on a new grade or one with scores, the database,
// Lssj.ini and the program directory are as before.
TEST_F(PipelineTest, CancelBeforeTheCommitChangesNeitherFile)
{
    // The first pass runs on the fixture's fresh grade. The second pass imports 期中 first, so the
    // snapshots below include its rows and settings.
    for (bool earlier : {false, true}) {
        if (earlier) importFirst();
        const QString workbook = book(QStringLiteral("期末"));
        const QByteArray settingsBefore = settings();
        const QByteArray scoresBefore = scores();
        const QStringList filesBefore = files();
        // A cancel is tried at each stage, Storing included, so a cancel arriving during the store
        // must still roll back before the commit.
        for (ImportStage at :
             {ImportStage::Reading, ImportStage::FullMarks, ImportStage::Ranking, ImportStage::Storing}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(earlier).arg(int(at)).toStdString());
            bool cancel = false;
            ImportCallbacks c;
            c.chooseFullMarks =
                typed({QStringLiteral("120"), QStringLiteral("120"), QStringLiteral("120")}, {1, 2});
            // cancel latches once the named stage reports progress. From the next poll of
            // cancelled onward, the pipeline is asked to stop.
            c.progress = [&](ImportStage stage, qint64, qint64) { cancel = cancel || stage == at; };
            c.cancelled = [&] { return cancel; };
            // The same 期末 workbook serves every stage, because each cancelled run must leave the
            // files exactly as the snapshot found them.
            const ImportOutcome outcome = runImport(options(workbook), c);
            EXPECT_TRUE(outcome.cancelled);
            EXPECT_FALSE(outcome.stored);
            EXPECT_EQ(settings(), settingsBefore);
            EXPECT_EQ(scores(), scoresBefore);
            EXPECT_EQ(files(), filesBefore);
        }
    }
}

TEST_F(PipelineTest, StoreFailureLeavesTheSettingsAsTheyWere)
{
    importFirst();
    // The trigger aborts the insert of 生20, the 21st of 30 pupils, after earlier rows of the same
    // import went in. The whole store must then roll back.
    ASSERT_TRUE(store.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON gy_cj WHEN NEW.姓名='生20' "
                                          "BEGIN SELECT RAISE(ABORT, '拒绝'); END")));
    const QByteArray settingsBefore = settings();
    const QByteArray scoresBefore = scores();
    ImportCallbacks c;
    c.chooseFullMarks = typed({QStringLiteral("120"), QStringLiteral("120"), QStringLiteral("120")}, {1, 2});
    const ImportOutcome outcome = runImport(options(book(QStringLiteral("期末"))), c);
    EXPECT_FALSE(outcome.stored);
    EXPECT_TRUE(outcome.stop.text.startsWith(QStringLiteral("成绩保存失败,数据库没有任何改动:")))
        << outcome.stop.text.toStdString();
    // The settings stay untouched because they are only written after the scores have been
    // committed, and here the commit never happens.
    EXPECT_EQ(settings(), settingsBefore);
    EXPECT_EQ(scores(), scoresBefore);
}

// The scores are committed before the settings move into place: when the move fails the scores
// stay and the failure is said.
TEST_F(PipelineTest, FailedMoveOfTheSettingsIsReported)
{
    importFirst();
    ImportCallbacks c;
    c.chooseFullMarks = typed({QStringLiteral("120"), QStringLiteral("120"), QStringLiteral("120")}, {1, 2});
    // During Storing, the settings file is replaced by a directory of the same name, so moving the
    // new settings onto that path has to fail after the scores are committed.
    c.progress = [this](ImportStage stage, qint64, qint64) {
        if (stage == ImportStage::Storing && QFile::exists(configPath(programDir)) &&
            QFile::remove(configPath(programDir)))
            QDir(programDir).mkdir(QStringLiteral("Lssj.ini"));
    };
    const ImportOutcome outcome = runImport(options(book(QStringLiteral("期末"))), c);
    EXPECT_TRUE(outcome.stored);
    // All 30 期末 rows are stored even though the settings failed.
    EXPECT_EQ(outcome.storedRows, 30);
    EXPECT_TRUE(outcome.settingsFailure.startsWith(
        QStringLiteral("成绩已经保存,但满分值没有写入:设置无法保存到文件Lssj.ini:")))
        << outcome.settingsFailure.toStdString();
    // 60 rows: the 30 from 期中 plus the 30 from 期末.
    EXPECT_EQ(*store.rowCount(), 60);
}

TEST_F(PipelineTest, RefusedSaveIsAskedAgainAndCloseWritesNothing)
{
    QStringList refusals;
    ImportCallbacks c;
    // The first answer saves the form as loaded, whose boxes still hold the subject names. That
    // save is refused, and the callback is asked again with the refusal.
    c.chooseFullMarks = [&](const FullMarkRequest &request) {
        refusals.append(request.refusal.text);
        if (request.refusal.text.isEmpty())
            return FullMarkAnswer{FullMarkAnswer::Action::Save, request.form}; // the names still in the boxes
        // A request is built from the current form with an empty refusal, so typed's own refusal
        // check lets the 100s through with no main subjects.
        return typed({QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100")},
                     {})({request.form, {}});
    };
    ImportOutcome outcome = runImport(options(book(QStringLiteral("期中"))), c);
    EXPECT_TRUE(outcome.stored);
    // Exactly two asks: the first with no refusal, the second with the 语文 refusal text.
    EXPECT_EQ(refusals, (QStringList{QString(), QStringLiteral("语文满分未配置,无法计算三率.")}));
    // Key 4 is the total after subjects 1 to 3: 100 + 100 + 100 = 300.
    EXPECT_EQ(IniFile(configPath(programDir)).value(fullMarkSection(databaseName), QStringLiteral("4")),
              QStringLiteral("300"));

    // Closed without saving: stored without 主总, Lssj.ini untouched.
    const QByteArray settingsBefore = settings();
    // Close keeps the import going without writing full marks. The rows are stored, but Lssj.ini
    // keeps its bytes.
    c.chooseFullMarks = [](const FullMarkRequest &) {
        return FullMarkAnswer{FullMarkAnswer::Action::Close, {}};
    };
    outcome = runImport(options(book(QStringLiteral("期末"))), c);
    EXPECT_TRUE(outcome.stored);
    EXPECT_EQ(settings(), settingsBefore);
}

// The full-mark window closed without a save cancels, and a guest is refused before the workbook
// is read: neither changes a file.
TEST_F(PipelineTest, CancelAtTheFullMarksAndAGuestChangeNothing)
{
    importFirst();
    const QByteArray settingsBefore = settings();
    const QByteArray scoresBefore = scores();
    bool asked = false;
    ImportCallbacks c;
    // Cancel from the full-mark window ends the import as cancelled, and nothing is stored.
    c.chooseFullMarks = [&](const FullMarkRequest &) {
        asked = true;
        return FullMarkAnswer{FullMarkAnswer::Action::Cancel, {}};
    };
    ImportOutcome outcome = runImport(options(book(QStringLiteral("期末"))), c);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.stored);

    asked = false;
    ImportOptions guest = options(book(QStringLiteral("期末")));
    // A guest is turned away before the full-mark window, so asked stays false and the refusal
    // text is the stop message.
    guest.role = UserRole::Guest;
    outcome = runImport(guest, c);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(outcome.stop.text, QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
    EXPECT_EQ(settings(), settingsBefore);
    EXPECT_EQ(scores(), scoresBefore);
}

// ---- the commands ---------------------------------------------------------------------------

using marqivo::testing::CliRun;

CliRun cli(const QString &program, const QStringList &args)
{
    // Every command runs against the given program directory through --dir.
    return marqivo::testing::runCli(QStringList{QStringLiteral("--dir"), program} + args);
}

// The credentials that commands writing to the grade must carry. printMarks only reads and goes
// without them.
const QStringList account = {QStringLiteral("--db"),  QStringLiteral("一年级.mdb"), QStringLiteral("--user"),
                             QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("60917")};
const QStringList printMarks = {QStringLiteral("full-marks"), QStringLiteral("--db"),
                                QStringLiteral("一年级.mdb")};

TEST(Commands, ImportStoresOnceAndFullMarksPrintsKeys)
{
    QTemporaryDir dir;
    const QString program = dir.path();
    // Creates the grade 一年级, which the commands below address as 一年级.mdb.
    ASSERT_EQ(cli(program, {QStringLiteral("new-database"), QStringLiteral("一年级")}).exit, 0);
    const QString book = dir.filePath(QStringLiteral("成绩.xlsx"));
    writeXlsx(book, Rows{header(),
                         pupil(QStringLiteral("期中"), QStringLiteral("张三"), QStringLiteral("1001"),
                               {QStringLiteral("n:98"), QStringLiteral("n:95"), QStringLiteral("n:90")})});
    // Unconfigured full marks stop the import before anything is written.
    CliRun r = cli(program, QStringList{QStringLiteral("import"), book} + account);
    // Without --full-marks, the import refuses with the unconfigured-语文 message and exit code 1.
    // The empty full-marks listing shows no key was written.
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("语文满分未配置,无法计算三率."))) << r.err.toStdString();
    EXPECT_EQ(cli(program, printMarks).out, QString());

    r = cli(program, QStringList{QStringLiteral("import"), book, QStringLiteral("--full-marks"),
                                 QStringLiteral("150,150,100"), QStringLiteral("--main-subjects"),
                                 QStringLiteral("1,2")} +
                         account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    // With full marks and main subjects given, the one pupil is stored and both success lines end
    // the error stream.
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("成绩数据导入完毕并成功保存.\n成绩保存成功,共1条记录.\n")))
        << r.err.toStdString();
    // The same workbook again: 张三 is reported as a duplicate, 0 rows are stored, and the exit code
    // is still 0.
    r = cli(program, QStringList{QStringLiteral("import"), book} + account);
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("张三 的成绩记录重复!\n")));
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("成绩保存成功,共0条记录.\n")));

    r = cli(program, printMarks);
    // Keys 1 to 3 are the subjects, 4 is the total 150+150+100 = 400 and 5 is the main total
    // 150+150 = 300.
    EXPECT_EQ(r.out, QStringLiteral("1=150\n2=150\n3=100\n4=400\n5=300\n"));
    // Without --main the stored main subjects (语文, 数学) still make up 主总; --main chooses others.
    const QStringList set = {QStringLiteral("full-marks"), QStringLiteral("--set"),
                             QStringLiteral("120,150,100")};
    r = cli(program, set + account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    r = cli(program, printMarks);
    // After --set 120,150,100 the total is 370, and the kept main subjects 1 and 2 give 120+150 =
    // 270.
    EXPECT_EQ(r.out, QStringLiteral("1=120\n2=150\n3=100\n4=370\n5=270\n"));
    r = cli(program, set + QStringList{QStringLiteral("--main"), QStringLiteral("2,3")} + account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    // With --main 2,3 the main total becomes 150+100 = 250, while the total stays 370.
    EXPECT_EQ(cli(program, printMarks).out, QStringLiteral("1=120\n2=150\n3=100\n4=370\n5=250\n"));

    // A wrong password changes nothing.
    r = cli(program, {QStringLiteral("import"), book, QStringLiteral("--db"), QStringLiteral("一年级.mdb"),
                      QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password"),
                      QStringLiteral("x")});
    // A wrong password stops the import with exit code 1 and the password message alone.
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("您输入的口令不对,请重新输入."));
}

// A later workbook with its subjects in another order and one the grade lacks: each full mark
// stays under its subject's key, the subject the grade lacks is neither stored nor counted, and
// 总分 and 主总 add up the stored subjects only.
TEST(Commands, LaterWorkbooksKeepFullMarksAndTotalsBySubjectName)
{
    QTemporaryDir dir;
    const QString program = dir.path();
    ASSERT_EQ(cli(program, {QStringLiteral("new-database"), QStringLiteral("一年级")}).exit, 0);
    const QString first = dir.filePath(QStringLiteral("期中.xlsx"));
    writeXlsx(first, Rows{header(),
                          pupil(QStringLiteral("期中"), QStringLiteral("张三"), QStringLiteral("1001"),
                                {QStringLiteral("n:98"), QStringLiteral("n:95"), QStringLiteral("n:90")})});
    CliRun r = cli(program, QStringList{QStringLiteral("import"), first, QStringLiteral("--full-marks"),
                                        QStringLiteral("150,150,100"), QStringLiteral("--main-subjects"),
                                        QStringLiteral("1,2")} +
                                account);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QString marks = QStringLiteral("1=150\n2=150\n3=100\n4=400\n5=300\n");
    ASSERT_EQ(cli(program, printMarks).out, marks);

    const QString later = dir.filePath(QStringLiteral("期末.xlsx"));
    // The later workbook lists 英语, 物理, 数学, 语文 with scores 80, 99, 70, 60. The grade has no 物理
    // column.
    writeXlsx(later, Rows{header({QStringLiteral("英语"), QStringLiteral("物理"), QStringLiteral("数学"),
                                  QStringLiteral("语文")}),
                          pupil(QStringLiteral("期末"), QStringLiteral("李四"), QStringLiteral("1002"),
                                {QStringLiteral("n:80"), QStringLiteral("n:99"), QStringLiteral("n:70"),
                                 QStringLiteral("n:60")})});
    // The boxes are the stored subjects in the workbook's order: 英语, 数学, 语文.
    r = cli(program, QStringList{QStringLiteral("import"), later, QStringLiteral("--full-marks"),
                                 QStringLiteral("100,150,150"), QStringLiteral("--main-subjects"),
                                 QStringLiteral("2,3")} +
                         account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    // The missing 物理 column is warned about first, and the pupil is still stored without it.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("数据库中没有\"物理\"这一列,本次导入的物理成绩没有保存.\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("成绩保存成功,共1条记录.\n"))) << r.err.toStdString();
    // The boxes 100, 150, 150 land back under 英语, 数学 and 语文 by name, so the stored keys are
    // unchanged.
    EXPECT_EQ(cli(program, printMarks).out, marks);

    r = cli(program, {QStringLiteral("show"), QStringLiteral("--db"), QStringLiteral("一年级.mdb"),
                      QStringLiteral("--exam"), QStringLiteral("期末")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList head = lines[0].split(QLatin1Char(','));
    const QStringList row = lines[1].split(QLatin1Char(','));
    EXPECT_FALSE(head.contains(QStringLiteral("物理")));
    EXPECT_EQ(row.value(head.indexOf(QStringLiteral("语文"))), QStringLiteral("60"));
    // 总分 is 80+70+60 = 210, leaving out 物理's 99.
    EXPECT_EQ(row.value(head.indexOf(QStringLiteral("总分"))), QStringLiteral("210"));
    // 主总 uses main boxes 2 and 3, which are 数学 and 语文 in this workbook's order: 70+60 = 130.
    EXPECT_EQ(row.value(head.indexOf(QStringLiteral("主总"))), QStringLiteral("130"));

    // Again with the stored values: found by name, the same choice of main subjects, all kept.
    r = cli(program, QStringList{QStringLiteral("import"), later} + account);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("成绩保存成功,共0条记录.\n"))) << r.err.toStdString();
    EXPECT_EQ(cli(program, printMarks).out, marks);
}

} // namespace
