// SPDX-License-Identifier: GPL-3.0-or-later
// The login window with a server named in Lssj.ini: the server's grades are listed beside the
// files, marked as the server's, and logging in to one opens the main window on it.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "../common/gridtyping.h"
#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "data/config.h"
#include "data/fullmarks.h"
#include "data/gradesettings.h"
#include "data/inifile.h"
#include "data/storeengine.h"
#include "ops/pages.h"
#include "stats/levels.h"
#include "ui/browsecontroller.h"
#include "ui/loginwindow.h"
#include "ui/mainwindow.h"
#include "ui/scoregrid.h"

using namespace marqivo;
using namespace marqivo::ui;

// Qt test class whose private slots each run as one test case against the live server named by
// server(); each case creates its own server grade under a random suffix and drops it at the end.
class ServerWindowTest : public QObject
{
    Q_OBJECT

private:
    // Reads the server's connection string from the file named at build time, trimmed so a
    // trailing newline does not become part of it; an unreadable file gives an empty string, which
    // each test turns into a failure naming the ctest fixture.
    static QString server()
    {
        QFile f(QStringLiteral(MARQIVO_TEST_SERVER_FILE));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

private slots:
    void serverGradesAreListedAndOpenLikeFiles()
    {
        const QString conninfo = server();
        QVERIFY2(!conninfo.isEmpty(), "no test server: run through ctest (fixture server_cluster)");
        QTemporaryDir dir;
        const QString programDir = dir.path() + QLatin1Char('/');
        // A file grade is built beside the server grade so the login list can be checked with both
        // kinds of entry.
        QVERIFY(testing::buildGrade(programDir + QStringLiteral("一年级.mdb")));
        // Six characters of a fresh UUID make the grade name unique, so runs sharing one server do
        // not meet each other's grades.
        const GradeLocation grade = GradeLocation::serverGrade(
            conninfo, QStringLiteral("二年级") + QUuid::createUuid().toString(QUuid::Id128).left(6));
        QVERIFY(testing::buildGrade(grade));
        // Only this server key in the program folder's config makes the login window ask the
        // server for its grades.
        QVERIFY(IniFile(configPath(programDir)).setValues(serverSection, {{serverKey, conninfo}}));

        Session state;
        testing::NoticeRecorder notices;
        QPointer<MainWindow> main;
        QPointer<LoginWindow> login = new LoginWindow(state, dir.path(), notices);
        // The QPointer becomes null if the window is deleted elsewhere, so QVERIFY(main) later
        // checks that a live window was opened.
        connect(login, &LoginWindow::mainWindowOpened, this, [&main](MainWindow *w) { main = w; });
        login->show();
        // A server grade is shown as its name followed by serverGradeMark, which is how it is told
        // apart from file names ending in .mdb.
        const QString shown = grade.grade + serverGradeMark;
        QVERIFY(login->databaseList()->findText(QStringLiteral("一年级.mdb")) >= 0);
        // The server entry must come after the file entry, so file grades are listed first.
        QVERIFY(login->databaseList()->findText(shown) >
                login->databaseList()->findText(QStringLiteral("一年级.mdb")));

        login->chooseDatabase(shown);
        // Choosing the server grade must fill in the user and password the login window expects,
        // so the click below logs in without typing.
        QCOMPARE(login->userBox()->currentText(), QStringLiteral("admin"));
        QCOMPARE(login->passwordBox()->text(), QStringLiteral("60917"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QVERIFY(main);
        QVERIFY(state.grade.onServer());
        QCOMPARE(state.grade.grade, grade.grade);
        // For a server grade the session's databaseFileName holds the bare grade name, with no
        // .mdb.
        QCOMPARE(state.databaseFileName, grade.grade);
        QCOMPARE(main->scoreGrid()->table().dataRowCount(), testing::samplePupils().size());
        // Any notice during login fails the test, and the joined notice texts become the failure
        // message.
        QVERIFY2(notices.seen.isEmpty(), qPrintable(notices.texts().join(QLatin1Char('\n'))));

        // Another teacher's change shows after 刷新 (F5).
        {
            // A second store in its own scope stands for another teacher; it closes when the scope
            // ends, before the reload runs.
            ScoreStore other;
            QVERIFY(other.open(grade));
            QVERIFY(other.exec(QStringLiteral("update gy_cj set 姓名='张三丰' where 姓名='张三'")).ok());
        }
        QVERIFY(!main->scoreGrid()->table().header().isEmpty());
        // Reads the name column of every data row; rows are numbered from 1 up to dataRowCount.
        auto names = [&] {
            QStringList out;
            for (int r = 1; r <= main->scoreGrid()->table().dataRowCount(); ++r)
                out << main->scoreGrid()->table().text(r, layout::NameAt);
            return out;
        };
        // Before the reload the grid must still show the old name, so the change appears only
        // through 刷新.
        QVERIFY(!names().contains(QStringLiteral("张三丰")));
        QCOMPARE(main->actions().reload->shortcut(), QKeySequence(Qt::Key_F5));
        main->actions().reload->trigger();
        QVERIFY(names().contains(QStringLiteral("张三丰")));
        // The main window is deleted before the login window that opened it.
        delete main;
        delete login;
        // Runs pending deferred deletions so objects the windows queued with deleteLater are gone
        // before the grade is dropped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The server grade is dropped so the shared server does not keep test grades.
        QVERIFY(dropPostgresGrade(grade).ok());
    }

    // Two computers (two program folders) on one server grade: full marks set on one are what the
    // other computes with; a save that meets another teacher's change keeps the typed value as
    // unsaved, and 刷新 asks before dropping it.
    void teachersShareTheGradesSettingsAndKeepRefusedEdits()
    {
        const QString conninfo = server();
        QVERIFY2(!conninfo.isEmpty(), "no test server: run through ctest (fixture server_cluster)");
        const GradeLocation grade = GradeLocation::serverGrade(
            conninfo, QStringLiteral("四年级") + QUuid::createUuid().toString(QUuid::Id128).left(6));
        QVERIFY(testing::buildGrade(grade));
        QTemporaryDir office, classroom;
        for (const QTemporaryDir *d : {&office, &classroom})
            QVERIFY(IniFile(configPath(d->path() + QLatin1Char('/')))
                        .setValues(serverSection, {{serverKey, conninfo}}));

        // The office sets the full marks; nothing is written to its own Lssj.ini.
        QVERIFY(
            saveSettingsFullMarks(
                UserRole::Administrator, grade,
                *loadSettingsFullMarks(grade, FullMarkKeys{{QStringLiteral("语文"), QStringLiteral("数学"),
                                                            QStringLiteral("英语")}}),
                {QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100")}, {})
                .text.isEmpty());
        // The level rule is saved to the server grade as well, for the classroom check further
        // down.
        QVERIFY(saveLevelRule(UserRole::Administrator, grade, LevelRule::byPosition()));
        // The office's own Lssj.ini must have no full-mark section for the grade, so the marks
        // went to the server only.
        QVERIFY(!IniFile(configPath(office.path() + QLatin1Char('/')))
                     .hasSection(grade.grade + settingsection::fullMarks));

        testing::NoticeRecorder notices;
        // The classroom computer starts from its own folder and chooses the server grade, so
        // anything it reads about the grade can only come from the server.
        Session state = testing::sessionState(classroom.path(), UserRole::Administrator, QString());
        state.chooseServerGrade(conninfo, grade.grade);
        MainWindow main(state, notices);
        QVERIFY2(notices.seen.isEmpty(), qPrintable(notices.texts().join(QLatin1Char('\n'))));
        ScoreStore mine;
        QVERIFY(mine.open(grade));
        // A separate store computes the three-rate page directly on the grade's first exam list
        // entry.
        const GradeLoad load = loadGrade(mine);
        QVERIFY(load.grade);
        const PageOutcome rates =
            threeRatePage(mine, *load.grade, Selection::grade(load.grade->lists.examList.value(0)));
        QVERIFY(rates.done);
        for (const Notice &n : rates.notices)
            QVERIFY2(!n.text.contains(QStringLiteral("满分")),
                     qPrintable(n.text)); // the server's full marks serve
        // The level rule read through the classroom's settings must equal the byPosition rule the
        // office saved.
        QCOMPARE(loadLevelRule(GradeSettings(state.grade)).valueOr({}), LevelRule::byPosition());

        // 张三's row of 期中 is edited here while another teacher changes it too.
        ui::ScoreGrid *grid = main.scoreGrid();
        const int column = layout::FirstSubjectAt;
        main.examSelector()->setCurrentIndex(main.examSelector()->findText(QStringLiteral("期中")));
        // Clearing here makes lastText below belong to the save.
        notices.clear();
        // The search stops at the first row named 张三 because the loop condition checks that row is
        // still 0.
        int row = 0;
        for (int r = 1; r <= grid->table().dataRowCount() && !row; ++r)
            if (grid->getCell(r, layout::NameAt) == QStringLiteral("张三")) row = r;
        QVERIFY(row > 0);
        // The value is typed into the grid but not yet saved.
        testing::typeInto(grid, row, column, QStringLiteral("77"));
        {
            ScoreStore other;
            QVERIFY(other.open(grade));
            // The update has no exam filter, so every 张三 row in gy_cj gets 2, including the 期中 row
            // being edited.
            QVERIFY(other.exec(QStringLiteral("update gy_cj set 语文=2 where 姓名='张三'")).ok());
        }
        // The save meets the other teacher's change: the notice must name 张三 as not saved, and the
        // typed 77 must stay in the grid, marked unsaved.
        main.actions().save->trigger();
        QVERIFY2(notices.lastText().contains(QStringLiteral("没有保存:张三")),
                 qPrintable(notices.lastText()));
        QCOMPARE(grid->getCell(row, column), QStringLiteral("77"));
        QVERIFY(main.browse().hasUnsavedEdits());
        notices.clear();
        // Scripts the answer to the save prompt that reload must raise, choosing to drop the edit.
        notices.saveChoices = {ui::SaveChoice::Discard};
        main.actions().reload->trigger();
        QCOMPARE(notices.texts().value(0), QStringLiteral("刚才的修改尚未保存,是否需要保存?"));
        QVERIFY(!main.browse().hasUnsavedEdits());
        // Collects the cell of every row shown for 张三, since after the reload the value 2 must
        // appear in at least one of them.
        QStringList shown;
        for (int r = 1; r <= grid->table().dataRowCount(); ++r)
            if (grid->getCell(r, layout::NameAt) == QStringLiteral("张三")) shown << grid->getCell(r, column);
        QVERIFY2(shown.contains(QStringLiteral("2")), qPrintable(shown.join(QLatin1Char(','))));
        // The store is closed before the grade is dropped.
        mine.close();
        QVERIFY(dropPostgresGrade(grade).ok());
    }

    // A server that wants a password (as it does from every other computer of a school network):
    // the login window asks once, lists the grades and opens one with it; the password is kept in
    // memory only, never in Lssj.ini; a wrong one is named and lists nothing.
    void theLoginAsksForTheServersPasswordAndKeepsItInMemoryOnly()
    {
        QString conninfo = server();
        QVERIFY2(!conninfo.isEmpty(), "no test server: run through ctest (fixture server_cluster)");
        // Switches to the server user that needs a password; the rest of the connection string
        // stays the same.
        conninfo.replace(QStringLiteral("user=marqivo"), QStringLiteral("user=marqivo_pw"));
        GradeLocation grade = GradeLocation::serverGrade(
            conninfo, QStringLiteral("六年级") + QUuid::createUuid().toString(QUuid::Id128).left(6));
        // Without a password the server refuses to list grades.
        QVERIFY(!ScoreStore::serverGrades(conninfo).ok()); // no password: refused
        // The password is set on the location only so buildGrade can connect; the conninfo written
        // to the ini below has none.
        grade.password = QStringLiteral("test-only");
        QVERIFY(testing::buildGrade(grade));
        QTemporaryDir dir;
        const QString ini = configPath(dir.path() + QLatin1Char('/'));
        QVERIFY(IniFile(ini).setValues(serverSection, {{serverKey, conninfo}}));

        const QString shown = grade.grade + serverGradeMark;
        {
            Session state;
            testing::NoticeRecorder notices;
            // The recorder answers the password prompt with a wrong password.
            notices.textAnswers = {QStringLiteral("wrong")};
            LoginWindow login(state, dir.path(), notices);
            QCOMPARE(notices.texts().value(0), QStringLiteral("请输入数据库服务器的口令:"));
            // A wrong password gives a notice that starts with the listing failure followed by
            // serverPasswordNeeded, and the grade is not listed.
            QVERIFY2(notices.lastText().startsWith(QStringLiteral("无法列出数据库服务器上的年级:") +
                                                   serverPasswordNeeded),
                     qPrintable(notices.lastText()));
            QVERIFY(login.databaseList()->findText(shown) < 0);
        }
        Session state;
        testing::NoticeRecorder notices;
        notices.textAnswers = {QStringLiteral("test-only")};
        QPointer<MainWindow> main;
        QPointer<LoginWindow> login = new LoginWindow(state, dir.path(), notices);
        connect(login, &LoginWindow::mainWindowOpened, this, [&main](MainWindow *w) { main = w; });
        // With the right answer, the whole login shows exactly one notice, the password prompt, so
        // the password is asked once.
        QCOMPARE(notices.texts(), QStringList{QStringLiteral("请输入数据库服务器的口令:")});
        login->chooseDatabase(shown);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QVERIFY2(main, qPrintable(notices.texts().join(QLatin1Char('\n'))));
        // The password is kept in the session in memory.
        QCOMPARE(state.grade.password, QStringLiteral("test-only"));
        QCOMPARE(main->scoreGrid()->table().dataRowCount(), testing::samplePupils().size());
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes of Lssj.ini must not contain the password.
        QVERIFY(!file.readAll().contains("test-only"));
        delete main;
        delete login;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dropPostgresGrade(grade).ok());
    }

    void anAdministratorUploadsAFileGradeAndAGuestMayNot()
    {
        const QString conninfo = server();
        QVERIFY2(!conninfo.isEmpty(), "no test server: run through ctest (fixture server_cluster)");
        QTemporaryDir dir;
        const QString programDir = dir.path() + QLatin1Char('/');
        // A file grade with a unique name is built in the program folder; its server copy will
        // carry the same name without .mdb.
        const QString name = QStringLiteral("三年级") + QUuid::createUuid().toString(QUuid::Id128).left(6);
        QVERIFY(testing::buildGrade(programDir + name + QStringLiteral(".mdb")));
        QVERIFY(IniFile(configPath(programDir)).setValues(serverSection, {{serverKey, conninfo}}));
        const GradeLocation target = GradeLocation::serverGrade(conninfo, name);
        // The grade's full marks go along.
        QVERIFY(IniFile(configPath(programDir))
                    .setValues(name + QStringLiteral(".mdb满分值"),
                               {{QStringLiteral("1"), QStringLiteral("150")}}));

        // One recorder serves both the guest and the administrator windows; it is cleared between
        // them.
        testing::NoticeRecorder notices;
        {
            // A guest session on the file grade tries to upload it.
            Session guest = testing::sessionState(programDir, UserRole::Guest, name + QStringLiteral(".mdb"));
            MainWindow main(guest, notices);
            main.actions().upload->trigger();
            QCOMPARE(notices.lastText(), QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
            // valueOr({}) turns a failed listing into an empty list, so this also passes if
            // listing fails; the guest's upload must not have created the grade.
            QVERIFY(!ScoreStore::serverGrades(conninfo).valueOr({}).contains(name));
        }
        notices.clear();
        Session admin =
            testing::sessionState(programDir, UserRole::Administrator, name + QStringLiteral(".mdb"));
        MainWindow main(admin, notices);
        // Scripts a yes to the upload confirmation.
        notices.answers = {true};
        main.actions().upload->trigger();
        QVERIFY2(notices.lastText().startsWith(
                     QStringLiteral("年级%1.mdb已复制到数据库服务器并核对无误").arg(name)),
                 qPrintable(notices.lastText()));
        ScoreStore copy;
        QVERIFY(copy.open(target));
        // The copy must hold every sample pupil, and the full mark stored under key 1 in the file
        // grade's ini section must now be in the server grade's settings.
        QCOMPARE(copy.rowCount().valueOr(-1), qint64(testing::samplePupils().size()));
        QCOMPARE(GradeSettings(target).value(settingsection::fullMarks, QStringLiteral("1")).valueOr({}),
                 QStringLiteral("150"));
        // Never over the grade now there.
        notices.answers = {true};
        // A second upload must be refused because the grade now exists on the server, even with
        // the confirmation answered yes.
        main.actions().upload->trigger();
        QVERIFY2(notices.lastText().contains(QStringLiteral("已经存在")), qPrintable(notices.lastText()));
        // The copy's connection is closed before the grade is dropped.
        copy.close();
        QVERIFY(dropPostgresGrade(target).ok());
    }
};

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(ServerWindowTest)
#include "test_server_window.moc"
