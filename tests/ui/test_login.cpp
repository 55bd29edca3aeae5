// SPDX-License-Identifier: GPL-3.0-or-later
// The login window driven as a user would: choosing a database, typing, clicking, Enter keys.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "../common/damage.h"
#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "data/scorestore.h"
#include "ops/login.h"
#include "ui/loginwindow.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"

using namespace marqivo;
using namespace marqivo::ui;

class LoginTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *m_dir = nullptr;
    Session *m_state = nullptr;
    QPointer<LoginWindow> m_login;
    QPointer<MainWindow> m_main;
    testing::NoticeRecorder *m_notices = nullptr;

    QString dir() const { return m_dir->path() + QLatin1Char('/'); }

    void openLogin()
    {
        m_login = new LoginWindow(*m_state, m_dir->path(), *m_notices);
        connect(m_login, &LoginWindow::mainWindowOpened, this, [this](MainWindow *w) { m_main = w; });
        m_login->show();
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        m_state = new Session;
        m_notices = new testing::NoticeRecorder;
        QVERIFY(testing::buildGrade(dir() + QStringLiteral("一年级.mdb")));
    }

    // Deleting through the QPointers is a no-op for any window that is already gone.
    void cleanup()
    {
        delete m_main;
        delete m_login;
        // Flushes windows queued with deleteLater, which hold references to the session and the
        // recorder, so they are destroyed before those two are deleted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_notices;
        delete m_state;
        delete m_dir;
    }

    void emptyDirectoryOnlyAsksForADatabase()
    {
        QFile::remove(dir() + QStringLiteral("一年级.mdb"));
        openLogin();
        // With no database, the combo box is empty and shows only its placeholder.
        QCOMPARE(m_login->databaseList()->count(), 0);
        QCOMPARE(m_login->databaseList()->placeholderText(), QStringLiteral("请选择年级段数据库"));
        // Both buttons are clicked, and each gives the same notice, so the list holds two
        // identical texts.
        QTest::mouseClick(m_login->loginButton(), Qt::LeftButton);
        QTest::mouseClick(m_login->guestButton(), Qt::LeftButton);
        QCOMPARE(m_notices->texts(), (QStringList{QStringLiteral("年级段数据不能为空.."),
                                                  QStringLiteral("年级段数据不能为空..")}));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("操作提示"));
        // m_main stays null because mainWindowOpened is the only place it is set.
        QVERIFY(!m_main);
    }

    // The folder is built under the temporary directory, so the test does not depend on where the
    // system puts temporary files.
    void theWindowShowsWhereTheGradesAre()
    {
        // A long folder is shortened on screen; the tip holds all of it.
        const QString deep = dir() + QStringLiteral("学校/教务处/成绩统计/二〇二六学年/第二学期/期中");
        QVERIFY(QDir().mkpath(deep));
        // This test is built directly instead of through openLogin, so that the data folder can be
        // the deep path.
        m_login = new LoginWindow(*m_state, deep, *m_notices);
        m_login->show();
        QLabel *folder = m_login->dataFolderLabel();
        QCOMPARE(folder->toolTip(), QStringLiteral("数据目录: ") + QDir::toNativeSeparators(deep));
        QVERIFY(folder->text().startsWith(QStringLiteral("数据目录: ")));
        QVERIFY(folder->text().endsWith(QStringLiteral("期中")));
        QVERIFY(folder->isVisible());
        // Together with the width check below, this shows that the shortened text fits inside the
        // label and the label fits inside the window.
        QVERIFY(folder->geometry().right() < m_login->width());
        QVERIFY(folder->fontMetrics().horizontalAdvance(folder->text()) <= folder->width());
    }

    void onlyNamesEndingInLowerCaseMdbAreListed()
    {
        // Each temporary QFile creates an empty file and closes it when the statement ends, which
        // is enough for the directory listing.
        QFile(dir() + QStringLiteral("备份.MDB")).open(QIODevice::WriteOnly);
        QFile(dir() + QStringLiteral("说明.txt")).open(QIODevice::WriteOnly);
        openLogin();
        QCOMPARE(m_login->databaseList()->count(), 1);
        QCOMPARE(m_login->databaseList()->itemText(0), QStringLiteral("一年级.mdb"));
    }

    void defaultPasswordIsFilledInAndLoginOpensTheMainWindow()
    {
        openLogin();
        // Choosing the database is what fills in the user and password boxes checked next.
        m_login->chooseDatabase(QStringLiteral("一年级.mdb"));
        QCOMPARE(m_login->userBox()->currentText(), QStringLiteral("admin"));
        QCOMPARE(m_login->passwordBox()->text(), QStringLiteral("60917"));
        QTest::mouseClick(m_login->loginButton(), Qt::LeftButton);
        QVERIFY(m_main);
        QCOMPARE(m_state->role, UserRole::Administrator);
        QCOMPARE(m_state->userName, QStringLiteral("admin"));
        QCOMPARE(m_state->databaseFileName, QStringLiteral("一年级.mdb"));
        QCOMPARE(m_state->databasePath, dir() + QStringLiteral("一年级.mdb"));
        QCOMPARE(m_main->statusUserName(), QStringLiteral("admin"));
        // The login window removes itself through deferred deletion, so pending deletes are
        // flushed before the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_login); // the main window took over and the login window went
        QVERIFY(m_notices->seen.isEmpty());
    }

    void loginValidationMessagesInOrder()
    {
        openLogin();
        m_login->chooseDatabase(QStringLiteral("一年级.mdb"));
        // Each step fixes the previous error and exposes the next one: first the user name, then
        // the password, then a wrong password.
        m_login->userBox()->setEditText(QString());
        QTest::mouseClick(m_login->loginButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("用户名不能为空."));
        m_login->userBox()->setEditText(QStringLiteral("admin"));
        m_login->passwordBox()->clear();
        QTest::mouseClick(m_login->loginButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("密码不能为空."));
        QTest::keyClicks(m_login->passwordBox(), QStringLiteral("12345"));
        QTest::mouseClick(m_login->loginButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("您输入的口令不对,请重新输入."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("操作提示!"));
        // After a wrong password, the password box is cleared so the next keyClicks start from
        // empty.
        QVERIFY(m_login->passwordBox()->text().isEmpty());
        QVERIFY(m_login->openingPicture()->isHidden());
        // A name containing a quote gets the same wrong-password notice as a wrong password does,
        // not some other failure.
        m_login->userBox()->setEditText(QStringLiteral("nobody'"));
        QTest::keyClicks(m_login->passwordBox(), QStringLiteral("60917"));
        QTest::mouseClick(m_login->loginButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("您输入的口令不对,请重新输入."));
        QVERIFY(!m_main);
    }

    void enterKeysWalkToTheLogin()
    {
        openLogin();
        m_login->chooseDatabase(QStringLiteral("一年级.mdb"));
        m_login->databaseList()->setFocus();
        QTest::keyClick(m_login->databaseList(), Qt::Key_Return);
        // An editable combo box may hand focus to its own line edit, so either widget counts as
        // the user box having focus.
        QVERIFY(m_login->focusWidget() == m_login->userBox() ||
                m_login->focusWidget() == m_login->userBox()->lineEdit());
        QTest::keyClick(m_login->userBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(m_login->focusWidget(), m_login->passwordBox());
        // Blanks around the default password still let the Enter key log in.
        m_login->passwordBox()->setText(QStringLiteral("  60917 "));
        QTest::keyClick(m_login->passwordBox(), Qt::Key_Return);
        QVERIFY(m_main);
    }

    void missingDatabaseDisablesBothButtonsUntilAGoodChoice()
    {
        // A second grade is built and then removed after the list is filled, so the list shows a
        // name whose file is gone.
        QVERIFY(testing::buildGrade(dir() + QStringLiteral("二年级.mdb")));
        openLogin();
        QFile::remove(dir() + QStringLiteral("二年级.mdb"));
        m_login->chooseDatabase(QStringLiteral("二年级.mdb"));
        QCOMPARE(m_notices->lastText(), QStringLiteral("数据库不存在.请重新下载或建立数据库."));
        QVERIFY(!m_login->loginButton()->isEnabled());
        QVERIFY(!m_login->guestButton()->isEnabled());
        m_login->chooseDatabase(QStringLiteral("一年级.mdb"));
        QVERIFY(m_login->loginButton()->isEnabled());
    }

    void corruptDatabaseIsRefusedWithAReason()
    {
        QFile bad(dir() + QStringLiteral("坏.mdb"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The contents are plain text, so the file exists but fails the database check.
        bad.write("this is no database");
        bad.close();
        openLogin();
        m_login->chooseDatabase(QStringLiteral("坏.mdb"));
        QVERIFY(m_notices->lastText().contains(QStringLiteral("不是本软件的年级数据库")));
        QVERIFY(!m_login->loginButton()->isEnabled());
    }

    // An administrator's login comes before the first write: a grade whose file fails the
    // quick check is refused with its reason; a guest may still look.
    void damagedGradeRefusesTheAdministratorOnly()
    {
        // The grade is damaged before the window opens, so the check runs on the damaged file.
        QVERIFY(testing::damageScoreTable(dir() + QStringLiteral("一年级.mdb")));
        openLogin();
        m_login->chooseDatabase(QStringLiteral("一年级.mdb"));
        QTest::mouseClick(m_login->loginButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), logintexts::damagedDatabase.arg(QStringLiteral("一年级.mdb")));
        QVERIFY(!m_main);
        QTest::mouseClick(m_login->guestButton(), Qt::LeftButton);
        QVERIFY(m_main);
        QCOMPARE(m_state->role, UserRole::Guest);
    }

    void guestEntersWithoutAName()
    {
        openLogin();
        // Picking by index rather than through chooseDatabase still lets a guest in with no user
        // name or password.
        m_login->databaseList()->setCurrentIndex(0);
        QTest::mouseClick(m_login->guestButton(), Qt::LeftButton);
        QVERIFY(m_main);
        QCOMPARE(m_state->role, UserRole::Guest);
        QCOMPARE(m_main->statusUserName(), QStringLiteral("游客")); // the status bar says who it is
    }

    void cancelEndsTheProgram()
    {
        openLogin();
        // The click is queued to run once exec starts the event loop. The 5000 ms timer exits with
        // 99, so if cancel does not end the loop, the test fails instead of hanging.
        QTimer::singleShot(0, m_login->cancelButton(),
                           [this] { QTest::mouseClick(m_login->cancelButton(), Qt::LeftButton); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        // An exit code of 0 means the cancel button itself ended the event loop.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!m_main);
    }
};

QTEST_MAIN(LoginTest)
#include "test_login.moc"
