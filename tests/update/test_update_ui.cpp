// SPDX-License-Identifier: GPL-3.0-or-later
// The help, about and update commands of the main window, driven through the window's own
// actions and the controllers it calls. Answers and messages go through the notice recorder;
// the announcement page comes from a server on 127.0.0.1.
#include "../common/testgrade.h"
#include "localserver.h"

#include "../common/noticerecorder.h"
#include "data/config.h"
#include "data/inifile.h"
#include "data/scorestore.h"
#include "data/session.h"
#include "ui/helpcontroller.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/updatecontroller.h"
#include "update/updatecheck.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

using namespace marqivo;
using namespace marqivo::ui;

namespace {

// Builds the body the local server returns: the version goes between the first pair of markers and
// the announcement between the second, encoded as UTF-8. For example, page("V4.1") makes a body
// whose version part is V4.1 and whose announcement is Hello, and the expected messages in
// checkOutcomes end with that Hello after a CRLF.
QByteArray page(const QString &version, const QString &announcement = QStringLiteral("Hello"))
{
    return (QStringLiteral("===文件头首===") + version + QStringLiteral("===文件末尾===") +
            QStringLiteral("===公告头首===") + announcement + QStringLiteral("===公告末尾==="))
        .toUtf8();
}

// The site address that init() writes into the settings; the URL handler records what the window
// opens, so tests compare against QUrl(website).
const QString website = QStringLiteral("https://www.example.edu.cn/marqivo/");
// The single message expected from a manual check whenever it fails: missing markers, a server
// error, a time-out or an empty address.
const QString failedText = QStringLiteral("检测失败,请重新检测");

// Help texts break lines with CRLF while the label is compared with LF breaks, so the text is
// normalised first; the parameter is taken by value so replace() changes only the copy.
QString shown(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// Receives what the window hands to the system's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL delivered, in order; init() clears it so each test starts with an empty list.
    QList<QUrl> opened;
public slots:
    // The slot name must match the "open" string given to setUrlHandler, which invokes it by name.
    void open(const QUrl &url) { opened.append(url); }
};

// Each test gets a fresh temporary directory, grade database, local server, notice recorder and
// main window from init(), all torn down again in cleanup().
class HelpUpdateWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pageHelp_data();
    void pageHelp();
    void chartPageHelpOpensNoWindow();
    void deletionHelpFromTheTreeMenu();
    void aboutWindow();
    void manualOpensOnceBesideTheProgram();
    void missingManualIsReported();

    void checkOutcomes_data();
    void checkOutcomes();
    void automaticNoThenManualFailure();
    void startupCheckRunsOnce();
    void emptyAddressDisablesStartupCheck();
    void visitWebsite();
    void websiteNotSet();
    // Last: ending the program leaves the application's event loops finished.
    void endValueEndsTheProgram();

private:
    // Writes both the announcement address and the site address into the system section of the
    // config file under the session's program directory; tests call it after the window exists and
    // expect later commands to see the new values.
    void writeSettings(const QString &announcement, const QString &site);
    QList<HelpWindow *> helpWindows() const;

    UrlCatcher m_urls;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testing::NoticeRecorder> m_recorder;
    std::unique_ptr<LocalHttpServer> m_server;
    Session m_state;
    // Owned here and deleted in cleanup(); it was constructed with a reference to *m_recorder, so
    // it must go before the recorder does.
    MainWindow *m_window = nullptr;
};

// Routes http and https URLs opened through QDesktopServices to m_urls instead of a real browser,
// once for the whole run.
void HelpUpdateWindowTest::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
}

// Removes the handlers so they do not outlive m_urls.
void HelpUpdateWindowTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void HelpUpdateWindowTest::writeSettings(const QString &announcement, const QString &site)
{
    IniFile ini(configPath(m_state.programDirectory));
    QVERIFY(ini.setValues(
        systemSection, {{QStringLiteral("公告页地址"), announcement}, {QStringLiteral("官网地址"), site}}));
}

// The order of steps matters: the session needs the temporary path, the settings need both the
// session's program directory and the server's URL, and the window needs the recorder. The
// 2-second checker time-out lets the silent-server rows finish well within the 10 000 ms waits
// used by the tests.
void HelpUpdateWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_state = testing::sessionState(m_dir->path(), UserRole::Administrator);
    QVERIFY(ScoreStore::createGradeDatabase(m_state.databasePath, QStringLiteral("60917")));
    m_server = std::make_unique<LocalHttpServer>();
    writeSettings(m_server->url(QStringLiteral("/notice.html")), website);
    m_urls.opened.clear();
    m_recorder = std::make_unique<testing::NoticeRecorder>();
    m_window = new MainWindow(m_state, *m_recorder);
    m_window->updates().checker().setTimeoutSeconds(2);
    m_window->show();
    QCoreApplication::processEvents();
}

// Teardown runs in reverse order of creation; the window goes first because it refers to the
// recorder, and the directory goes last, after everything that used its files is gone.
void HelpUpdateWindowTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_recorder.reset();
    m_server.reset();
    m_dir.reset();
}

// QApplication::topLevelWidgets lists every window, including windows that have a parent such as
// these help windows, so filtering by type and visibility counts only the ones currently shown.
QList<HelpWindow *> HelpUpdateWindowTest::helpWindows() const
{
    QList<HelpWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *help = qobject_cast<HelpWindow *>(w); help && help->isVisible()) out.append(help);
    return out;
}

// Pages 3 and 4 are absent here because their help is a notice rather than a window;
// chartPageHelpOpensNoWindow covers them.
void HelpUpdateWindowTest::pageHelp_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("scores") << 0 << "    本窗口的功能主要有四个:";
    QTest::newRow("three rates") << 1 << "    本窗口的主要功能为统计三率并排名.";
    QTest::newRow("averages") << 2 << "    本窗口的主要功能为统计平均分并排名.";
    QTest::newRow("score bands")
        << 5 << "    一.个体分析:直接点击学生姓名即可分析任何该生历次考试各科分数段分布并生成饼形图比较分析.";
    QTest::newRow("extreme values")
        << 6 << "    本窗口的主要功能是统计当前项目参考人数、总分、平均分、最高分、最低分等值.";
}

// Toolbar action 7 is the help command. The text must equal helptexts::pageHelp for the page and
// begin with CRLF, the first line, then CRLF. The label height check (heightForWidth at the
// current width no greater than the height) shows that the wrapped text fits.
void HelpUpdateWindowTest::pageHelp()
{
    QFETCH(int, page);
    QFETCH(QString, firstLine);
    m_window->selectPage(page);
    m_recorder->clear(); // what entering the page said about the empty grade
    m_window->toolbarAction(7)->trigger();
    const QList<HelpWindow *> open = helpWindows();
    QCOMPARE(open.size(), 1);
    HelpWindow *help = open.first();
    QCOMPARE(help->windowTitle(), QStringLiteral("使用帮助"));
    QCOMPARE(help->parentWidget(), m_window);
    QVERIFY(!help->isModal());
    QCOMPARE(help->text(), helptexts::pageHelp(page));
    QVERIFY(help->text().startsWith(QStringLiteral("\r\n") + firstLine + QStringLiteral("\r\n")));
    auto *label = help->findChild<QLabel *>(QStringLiteral("标签1"));
    QVERIFY(label);
    QCOMPARE(label->text(), shown(help->text()));
    QVERIFY(help->width() >= 380 && help->height() >= 250);
    QVERIFY(label->heightForWidth(label->width()) <= label->height()); // nothing cut off
    QVERIFY(m_recorder->seen.isEmpty());

    // Every request opens a window of its own.
    m_window->toolbarAction(7)->trigger();
    QCOMPARE(helpWindows().size(), 2);
}

// Page 3 maps to expected[0] and page 4 to expected[1]; each gives exactly one information notice
// with its own title and opens no help window.
void HelpUpdateWindowTest::chartPageHelpOpensNoWindow()
{
    const QStringList expected = {QStringLiteral("第一步：先选择考试名称 第二步：选择需要比较的科目"),
                                  QStringLiteral("第一步：先选择考试科目 第二步：选择需要分析的学生")};
    for (int page : {3, 4}) {
        m_window->selectPage(page);
        m_recorder->clear();
        m_window->toolbarAction(7)->trigger();
        QCOMPARE(m_recorder->seen.size(), 1);
        QCOMPARE(m_recorder->lastText(), expected[page - 3]);
        QCOMPARE(m_recorder->lastTitle(), QStringLiteral("使用帮助!"));
        QCOMPARE(m_recorder->seen.first().notice.kind, Notice::Kind::Information);
    }
    QVERIFY(helpWindows().isEmpty());
}

// The deletion help comes from the tree menu's action, not from toolbar action 7, yet it shows the
// same kind of window and must also fit its label.
void HelpUpdateWindowTest::deletionHelpFromTheTreeMenu()
{
    QAction *item = m_window->actions().deletionHelp;
    QVERIFY(item);
    item->trigger();
    const QList<HelpWindow *> open = helpWindows();
    QCOMPARE(open.size(), 1);
    QVERIFY(open.first()->text().startsWith(
        QStringLiteral("    请先选中操作对象,点击年级或班级或个人(建议删除前一键备份数据).\r\n    "
                       "一.删除当前考试成绩;\r\n")));
    QVERIFY(open.first()->text().endsWith(QStringLiteral("输入完毕一定注意点击保存修改按钮即可.")));
    auto *label = open.first()->findChild<QLabel *>(QStringLiteral("标签1"));
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
}

// The about window is modal, so trigger() blocks. The zero-delay timer fires inside that modal
// event loop, reads the window and accepts it so trigger() can return. If no AboutWindow is
// active, the captured values stay empty and the comparisons fail.
void HelpUpdateWindowTest::aboutWindow()
{
    QString caption, title, summary;
    bool modal = false;
    QTimer::singleShot(0, this, [&] {
        auto *about = qobject_cast<AboutWindow *>(QApplication::activeModalWidget());
        if (!about) return;
        caption = about->windowTitle();
        modal = about->isModal();
        title = about->findChild<QLabel *>(QStringLiteral("标签1"))->text();
        summary = about->findChild<QLabel *>(QStringLiteral("标签2"))->text();
        about->accept();
    });
    m_window->actions().about->trigger();
    QCOMPARE(caption, QStringLiteral("软件说明"));
    QVERIFY(modal);
    QCOMPARE(title, QStringLiteral("ZemviaMarqivoV4.0版"));
    QVERIFY(summary.startsWith(
        QStringLiteral("    主要功能简介:\n    1.数据处理:一键导入成绩,同时自动合成总分并按各学科排名.\n")));
    QVERIFY(summary.contains(QStringLiteral("机械的软件人性化.\n")));
    QVERIFY(summary.contains(QStringLiteral("电子邮件")));
}

// Copies the manual from the source tree into a help folder under the program directory, then
// checks that the browser shows key sections. The second trigger must reuse the open window,
// leaving exactly one ManualWindow child.
void HelpUpdateWindowTest::manualOpensOnceBesideTheProgram()
{
    const QString help = m_state.programDirectory + QStringLiteral("help");
    QVERIFY(QDir().mkpath(help));
    QVERIFY(QFile::copy(QStringLiteral(MARQIVO_SOURCE_DIR "/docs/manual/index.html"),
                        help + QStringLiteral("/index.html")));
    m_window->actions().manual->trigger();
    ManualWindow *manual = m_window->findChild<ManualWindow *>();
    QVERIFY(manual);
    QVERIFY(manual->isVisible());
    const QString text = manual->browser()->toPlainText();
    for (const QString &part :
         {QStringLiteral("成绩名称"), QStringLiteral("成绩导入模板.xlsx"), QStringLiteral("三率统计窗口"),
          QStringLiteral("自由打印"), QStringLiteral("数据备份"), QStringLiteral("marqivo-cli"),
          QStringLiteral("check-update")})
        QVERIFY2(text.contains(part), qPrintable(part));
    QVERIFY(m_recorder->seen.isEmpty());

    m_window->actions().manual->trigger();
    QCOMPARE(m_window->findChildren<ManualWindow *>().size(), 1);
}

// The fresh temporary directory has no help folder, so manual() returns null and records exactly
// one notice mentioning the help.
void HelpUpdateWindowTest::missingManualIsReported()
{
    QCOMPARE(m_window->help().manual(), nullptr);
    QCOMPARE(m_recorder->seen.size(), 1);
    QVERIFY(m_recorder->lastText().contains(QStringLiteral("使用帮助")));
}

// A status of -1 means the server accepts the request but never answers, so only the checker's
// time-out ends the check. An empty text or title means no notice is expected at all.
void HelpUpdateWindowTest::checkOutcomes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("text"); // empty: nothing shown
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("websiteOpened");

    // Each expected message puts the version text first, then CRLF, then the announcement Hello
    // from page().
    const QString upToDate = QStringLiteral("您正在使用的是ZemviaMarqivoV4.0版,已经是最新版本了.\r\nHello");
    const QString newer =
        QStringLiteral("您使用的ZemviaMarqivoV4.0版,最新版为V4.1版,软件需要下载更新.\r\n"
                       "非最新版本会影响正常使用.是否需要到官方网站下载最新版本使用?\r\nHello");
    QTest::newRow("manual, current") << page("V4.0") << 200 << false << true << upToDate << "信息：" << false
                                     << false;
    QTest::newRow("automatic, current: silent") << page("V4.0") << 200 << true << true << ""
                                                << "" << false << false;
    QTest::newRow("manual, newer, No")
        << page("V4.1") << 200 << false << false << newer << "升级提示" << true << false;
    QTest::newRow("automatic, newer, Yes opens the site")
        << page("V4.1") << 200 << true << true << newer << "升级提示" << true << true;
    QTest::newRow("manual, missing markers")
        << QByteArray("<html/>") << 200 << false << true << failedText << "信息：" << false << false;
    QTest::newRow("automatic, missing markers: silent") << QByteArray("<html/>") << 200 << true << true << ""
                                                        << "" << false << false;
    QTest::newRow("manual, server error")
        << page("V4.1") << 503 << false << true << failedText << "信息：" << false << false;
    QTest::newRow("manual, no answer within the time-out")
        << QByteArray() << -1 << false << true << failedText << "信息：" << false << false;
    QTest::newRow("automatic, no answer within the time-out: silent")
        << QByteArray() << -1 << true << true << ""
        << "" << false << false;
}

// A negative status becomes a 200 page sent with silent set. m_recorder->answers queues the reply
// given to a question notice.
void HelpUpdateWindowTest::checkOutcomes()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, automatic);
    QFETCH(bool, answer);
    QFETCH(QString, text);
    QFETCH(bool, question);
    QFETCH(bool, websiteOpened);
    HttpAnswer reply = HttpAnswer::page(body, status < 0 ? 200 : status);
    reply.silent = status < 0;
    m_server->answerAlways(reply);
    m_recorder->answers = {answer};

    QSignalSpy finished(&m_window->updates(), &UpdateController::checkFinished);
    if (automatic)
        m_window->updates().startupCheck();
    else
        m_window->actions().checkUpdate->trigger();
    // The check runs in the background: the command returns before any answer is shown.
    QVERIFY(m_recorder->seen.isEmpty());
    // checkFinished marks the end of the background check, whether or not anything was shown.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);

    // Exactly one request must reach the configured /notice.html path, so a failure is not
    // retried.
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(m_server->requests.first().target, QByteArray("/notice.html"));
    if (text.isEmpty()) {
        QVERIFY(m_recorder->seen.isEmpty());
    } else {
        QCOMPARE(m_recorder->seen.size(), 1);
        QCOMPARE(m_recorder->lastText(), text);
        // QTEST compares the value against the "title" column of the current data row without a
        // separate QFETCH.
        QTEST(m_recorder->lastTitle(), "title");
        QCOMPARE(m_recorder->seen.first().kind == testing::RecordedNotice::Kind::Question, question);
    }
    // Only a Yes to the newer-version question, in the automatic row, opens the site.
    QCOMPARE(m_urls.opened, websiteOpened ? QList<QUrl>{QUrl(website)} : QList<QUrl>{});
    QVERIFY(m_window->databaseOpen());
}

// The finished spy keeps counting across both checks, so the second wait is for a count of 2. The
// second body lacks the markers, so the manual check reports failure even after an earlier No.
void HelpUpdateWindowTest::automaticNoThenManualFailure()
{
    m_server->answerAlways(HttpAnswer::page(page("V4.1")));
    m_recorder->answers = {false};
    QSignalSpy finished(&m_window->updates(), &UpdateController::checkFinished);
    m_window->updates().startupCheck();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(m_recorder->lastTitle(), QStringLiteral("升级提示"));
    QVERIFY(m_urls.opened.isEmpty());

    m_recorder->clear();
    m_server->answerAlways(HttpAnswer::page("down for maintenance"));
    m_window->actions().checkUpdate->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
    QCOMPARE(m_recorder->texts(), QStringList{failedText});
}

// Two calls in a row must produce one request and one signal; the extra 200 ms wait gives a second
// check time to show up if one were started.
void HelpUpdateWindowTest::startupCheckRunsOnce()
{
    m_server->answerAlways(HttpAnswer::page(page("V4.0")));
    QSignalSpy finished(&m_window->updates(), &UpdateController::checkFinished);
    m_window->updates().startupCheck();
    m_window->updates().startupCheck();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QTest::qWait(200);
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(finished.size(), 1);
}

// With an empty announcement address the startup check does nothing visible: no request, no
// signal, no notice within 300 ms.
void HelpUpdateWindowTest::emptyAddressDisablesStartupCheck()
{
    writeSettings(QString(), website);
    QSignalSpy finished(&m_window->updates(), &UpdateController::checkFinished);
    m_window->updates().startupCheck();
    QTest::qWait(300);
    QVERIFY(m_server->requests.isEmpty());
    QVERIFY(finished.isEmpty());
    QVERIFY(m_recorder->seen.isEmpty());

    // Asked for by hand, a check without an address fails visibly.
    m_window->actions().checkUpdate->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(m_recorder->texts(), QStringList{failedText});
}

// The site action hands the configured address to the URL handler and records no notice.
void HelpUpdateWindowTest::visitWebsite()
{
    m_window->actions().website->trigger();
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(website)});
    QVERIFY(m_recorder->seen.isEmpty());
}

// Only the site address is emptied; the action then opens nothing and records one notice naming
// the site address setting.
void HelpUpdateWindowTest::websiteNotSet()
{
    writeSettings(m_server->url(), QString());
    m_window->actions().website->trigger();
    QVERIFY(m_urls.opened.isEmpty());
    QCOMPARE(m_recorder->seen.size(), 1);
    QVERIFY(m_recorder->lastText().contains(QStringLiteral("官网地址")));
}

// The version field holds the end value; the check finishes silently and the window's database is
// closed afterwards.
void HelpUpdateWindowTest::endValueEndsTheProgram()
{
    m_server->answerAlways(HttpAnswer::page(page("结束")));
    QSignalSpy finished(&m_window->updates(), &UpdateController::checkFinished);
    m_window->updates().startupCheck();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QVERIFY(m_recorder->seen.isEmpty());
    QVERIFY(!m_window->databaseOpen()); // the window's release list ran
}

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots in declaration
// order, which keeps endValueEndsTheProgram last.
QTEST_MAIN(HelpUpdateWindowTest)
#include "test_update_ui.moc"
