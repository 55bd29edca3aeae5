// SPDX-License-Identifier: GPL-3.0-or-later
// "打印成绩条" and "打印报告单" from the main window, and the settings window's level rule: the
// dialogs open with the selector's exam and the tree's class, write the file the save dialog names
// and say so; the level group refuses limits that do not descend or overlap with the core's words,
// saves a good rule to Lssj.ini and lets a guest look only.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "../common/whenmodal.h"
#include "data/gradesettings.h"
#include "stats/levels.h"
#include "ui/levelrulegroup.h"
#include "ui/mainwindow.h"
#include "ui/printchoices.h"
#include "ui/settingswindow.h"

using namespace marqivo;
using namespace marqivo::ui;

// Drives the main window and its settings window end to end against one grade file, which is built
// once in a temporary directory. Each test opens a fresh MainWindow with the role it needs. It
// arms whenModal before triggering an action, then reads back the recorded notices, the written
// file or Lssj.ini.
class SlipsWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew in init and deleted in cleanup. The window is constructed with it, so cleanup
    // deletes m_main first and the recorder after.
    testing::NoticeRecorder *m_notices = nullptr;
    // The window under test. open replaces it, and cleanup deletes it and resets it to null, so a
    // later delete of it does nothing.
    MainWindow *m_main = nullptr;

    // Path of a file in the temporary directory: "一年级.mdb" becomes the directory's path, a slash,
    // then "一年级.mdb".
    QString dirPath(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Replaces any earlier window with a new one for the given role over the same directory. It
    // waits until the window is exposed so that clicks and modal dialogs reach it. It then clears
    // the notices raised while opening, so each test counts only its own.
    void open(UserRole role)
    {
        delete m_main;
        m_main = new MainWindow(testing::sessionState(m_dir.path(), role), *m_notices);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
        m_notices->clear();
    }

    // Classes are the children of the grade's root item, topLevelItem(0). In the built grade,
    // index 0 is 1班 and index 1 is 2班, as the dialogs' class boxes confirm below.
    QTreeWidgetItem *classNode(int i) const { return m_main->tree()->topLevelItem(0)->child(i); }
    void chooseExam(const QString &exam)
    {
        // Selects by displayed text. findText gives -1 for an exam not in the list, and
        // setCurrentIndex(-1) leaves nothing selected.
        m_main->examSelector()->setCurrentIndex(m_main->examSelector()->findText(exam));
    }

    // Runs `answer` on the modal window of type T once it is up.
    template <typename T, typename F> void whenModal(F answer) { testing::whenModal<T>(this, answer); }

    // Runs the external pdftotext tool with -layout, so each student's cells stay on one text
    // line. It waits up to 60 seconds and returns whatever standard output holds, which is empty
    // if the tool is absent or fails.
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Removes every whitespace character, so checks do not depend on how pdftotext spaces columns;
    // for example "期中 1班 成绩条" becomes "期中1班成绩条".
    static QString compact(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

    // Clicks 6 pixels in from the left edge at half height, where the check indicator sits, rather
    // than at the middle of the label text.
    static void clickBox(QAbstractButton *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // Raw bytes of Lssj.ini in the temporary directory, or an empty array if it cannot be opened.
    // Tests compare it before and after a refused save to show nothing was written.
    QByteArray settings() const
    {
        QFile f(configPath(m_dir.path() + QLatin1Char('/')));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opens the settings window through the main window, then finds it among the main window's
    // children. It returns null when no such child exists, and callers check that before use.
    LevelRuleGroup *openLevelGroup()
    {
        m_main->openSettings();
        auto *w = m_main->findChild<SettingsWindow *>();
        return w ? w->levelGroup() : nullptr;
    }

    // Letters and limits into the boxes (key clicks cannot type Chinese letters); a limit box is
    // filled only where the group lets it be edited.
    static void type(LevelRuleGroup *g, const QStringList &letters, const QStringList &limits)
    {
        // Positions run from 1 to levelPositions. QStringList::value gives an empty string past
        // the end, so a short list clears the remaining boxes.
        for (int k = 1; k <= levelPositions; ++k)
            g->letterBox(k)->setText(letters.value(k - 1));
        for (int k = 1; k <= levelPositions; ++k)
            if (g->limitBox(k)->isEnabled()) g->limitBox(k)->setText(limits.value(k - 1));
    }

private slots:
    // Built once for the whole run. Every test reads this grade file and the full marks stored for
    // it under the section that fullMarkSection names for 一年级.mdb.
    void initTestCase()
    {
        QVERIFY(testing::buildGrade(dirPath(QStringLiteral("一年级.mdb"))));
        QVERIFY(IniFile(configPath(m_dir.path() + QLatin1Char('/')))
                    .setValues(fullMarkSection(QStringLiteral("一年级.mdb")),
                               {{"1", "100"}, {"2", "100"}, {"3", "100"}, {"4", "300"}}));
    }

    // A new recorder per test function, so neither notices nor queued text answers carry over
    // between tests.
    void init() { m_notices = new testing::NoticeRecorder; }

    // The window goes before the recorder it was built with.
    void cleanup()
    {
        delete m_main;
        m_main = nullptr;
        delete m_notices;
    }

    // The dialog starts from the selector's exam and the tree's class; what it is set to is what
    // the file holds.
    void slipsDialogWritesTheChosenSlips()
    {
        open(UserRole::Guest); // slips only read: a guest may print them
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(0));
        const QString pdf = dirPath(QStringLiteral("窗口成绩条.pdf"));
        m_notices->textAnswers = {dirPath(QStringLiteral("窗口成绩条"))}; // the suffix is added
        // Set inside the answer, so the test fails if the dialog never came up instead of passing
        // with the lambda unrun.
        bool seen = false;
        // Armed before the trigger, because the modal dialog opens inside the trigger call and
        // only the armed answer can close it.
        whenModal<SlipsDialog>([&](SlipsDialog *d) {
            seen = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("打印成绩条"));
            QCOMPARE(d->examBox()->currentText(), QStringLiteral("期中"));
            QCOMPARE(d->classBox()->currentText(), QStringLiteral("1班"));
            // The box starts at its minimum, and QSpinBox then shows its special value text
            // instead of a number.
            QCOMPARE(d->perPageBox()->text(), QStringLiteral("尽量多放"));
            // Ranks goes from on to off and levels from off to on, giving the scores-and-levels
            // line checked below.
            clickBox(d->ranksBox());
            clickBox(d->levelsBox());
            // With 2 slips per page, the 3 slips of 1班 need a second page, hence the "第2页" check.
            d->perPageBox()->setValue(2);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        m_main->actions().printSlips->trigger();
        QVERIFY(seen);
        // The first notice is the save dialog. It was answered with a path without ".pdf", and the
        // suffix was added to make the pdf path above.
        QCOMPARE(m_notices->seen.first().kind, testing::RecordedNotice::Kind::FileDialog);
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩条已生成,共3张."));
        QVERIFY(QFile::exists(pdf));
        const QString text = pdfText(pdf);
        // One slip per student of 1班 in 期中, 3 in all, matching the "共3张" notice.
        QCOMPARE(compact(text).count(QStringLiteral("期中1班成绩条")), 3);
        QVERIFY(compact(text).contains(QStringLiteral("第2页")));
        // 赵六 is in 2班 (see the class report card test), so it must not appear on 1班's slips.
        QVERIFY(!text.contains(QStringLiteral("赵六")));
        // Scores and levels, no rank: 张三 90 A, 80 B, 70 B, 240 B.
        const qsizetype a = text.indexOf(QStringLiteral("张三"));
        // Takes 张三's text line up to the next newline and collapses runs of spaces, so the cells
        // compare in order whatever the column widths.
        QCOMPARE(text.mid(a, text.indexOf(QLatin1Char('\n'), a) - a).simplified(),
                 QStringLiteral("张三 90 A 80 B 70 B 240 B"));
        // The progress bar shown during the export is hidden again once it ends.
        QVERIFY(!m_main->progressBar()->isVisible());
    }

    void slipsDialogWritesAWorkbookAndSaysWhatIsWrong()
    {
        // No exam is chosen here, so the dialog falls back to one itself.
        open(UserRole::Administrator);
        m_main->tree()->setCurrentItem(classNode(1));
        m_notices->textAnswers = {dirPath(QStringLiteral("成绩条.xlsx"))};
        whenModal<SlipsDialog>([](SlipsDialog *d) {
            QCOMPARE(d->examBox()->currentText(), QStringLiteral("期末")); // none chosen: the latest
            QCOMPARE(d->classBox()->currentText(), QStringLiteral("2班"));
            // Choosing the workbook disables the per-page box, which only applies to pages.
            d->xlsxButton()->setChecked(true);
            QVERIFY(!d->perPageBox()->isEnabled());
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        m_main->actions().printSlips->trigger();
        // 2班 in 期末 gives a single slip.
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩条已生成,共1张."));
        QFile book(dirPath(QStringLiteral("成绩条.xlsx")));
        // An .xlsx workbook is a zip archive, and a zip starts with the two bytes "PK".
        QVERIFY(book.open(QIODevice::ReadOnly) && book.read(2) == "PK");

        // Nothing chosen to show: the core's words, no file dialog, nothing written.
        m_notices->clear();
        whenModal<SlipsDialog>([](SlipsDialog *d) {
            // With scores and ranks unchecked and levels left as the dialog opens, none of the
            // three is shown.
            d->scoresBox()->setChecked(false);
            d->ranksBox()->setChecked(false);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        m_main->actions().printSlips->trigger();
        // The list holding only this text shows that no file dialog was recorded before it, so
        // nothing was written.
        QCOMPARE(m_notices->texts(),
                 QStringList{QStringLiteral("成绩条至少要显示分数、名次、等级中的一项.")});

        // 取消 does nothing at all.
        m_notices->clear();
        // reject closes the dialog as 取消 would, and the action then does nothing more.
        whenModal<SlipsDialog>([](SlipsDialog *d) { d->reject(); });
        m_main->actions().printSlips->trigger();
        // Not even a file dialog was recorded.
        QVERIFY(m_notices->seen.isEmpty());
    }

    // On a student node only that student's card; the tree's pop-up offers it to a guest too.
    void reportCardOfAStudentNode()
    {
        open(UserRole::Guest);
        chooseExam(QStringLiteral("期中"));
        // Child 1 of 1班 is 李四, whose 学号 02 is checked on the card below.
        m_main->tree()->setCurrentItem(classNode(0)->child(1)); // 李四
        // Scrolled into view so that the item's visual rect is on screen and the right click lands
        // on it.
        m_main->tree()->scrollToItem(m_main->tree()->currentItem());
        const QRect at = m_main->tree()->visualItemRect(m_main->tree()->currentItem());
        // A right click on the viewport at the item's centre opens the node menu. For a guest, the
        // report card action is listed there and no permission notice is raised.
        QTest::mouseClick(m_main->tree()->viewport(), Qt::RightButton, {}, at.center());
        QVERIFY(m_main->nodeMenu()->isVisible());
        QVERIFY(m_main->nodeMenu()->actions().contains(m_main->actions().reportCards));
        QVERIFY(m_notices->seen.isEmpty());
        m_main->nodeMenu()->hide();

        const QString pdf = dirPath(QStringLiteral("李四.pdf"));
        m_notices->textAnswers = {pdf};
        whenModal<ReportCardDialog>([](ReportCardDialog *d) {
            QCOMPARE(d->examBox()->currentText(), QStringLiteral("期中"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        m_main->actions().reportCards->trigger();
        // One student, one page.
        QCOMPARE(m_notices->lastText(), QStringLiteral("报告单已生成,共1页."));
        const QString text = compact(pdfText(pdf));
        QVERIFY(text.contains(QStringLiteral("一年级期中成绩报告单")));
        // compact removed the spaces between the header fields, so they read as one run.
        QVERIFY(text.contains(QStringLiteral("班级:1班姓名:李四学号:02")));
        QVERIFY(!text.contains(QStringLiteral("张三")));
        QVERIFY(text.contains(QStringLiteral("语文9591.6786"))); // score, class and grade averages

        // On the grade's root there is no card to print.
        m_notices->clear();
        // The root item is neither a class nor a student. The action stops with the core's message
        // and shows no dialog.
        m_main->tree()->setCurrentItem(m_main->tree()->topLevelItem(0));
        m_main->actions().reportCards->trigger();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("请选择一个班级或一名学生.")});
    }

    void reportCardsOfAClassWithLevelsOnly()
    {
        open(UserRole::Administrator);
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(1));
        const QString pdf = dirPath(QStringLiteral("2班.pdf"));
        m_notices->textAnswers = {pdf};
        whenModal<ReportCardDialog>([](ReportCardDialog *d) {
            // Toggles the levels-only option on before confirming.
            clickBox(d->levelsOnlyBox());
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        m_main->actions().reportCards->trigger();
        // One page for each of 2班's two students, 赵六 and O'Neil.
        QCOMPARE(m_notices->lastText(), QStringLiteral("报告单已生成,共2页."));
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("赵六")) && text.contains(QStringLiteral("O'Neil")));
        // Word boundaries stop a number matching inside a longer one: 70 does not match in 170, so
        // only a standalone score fails the check.
        for (const char *score : {"70", "75", "80", "85", "225", "255"})
            QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(score)))),
                     score);
        // With levels only, no rank heading is printed either.
        QVERIFY(!text.contains(QStringLiteral("名次")));
    }

    // ---- the settings window's level rule ---------------------------------------------------

    void levelGroupRefusesBadLimitsWithTheCoresWords_data()
    {
        // byPosition clicks the position kind before typing. letters and limits go into the boxes
        // through type. message is the single notice expected.
        QTest::addColumn<bool>("byPosition");
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<QStringList>("limits");
        QTest::addColumn<QString>("message");
        const QStringList abcd = {"A", "B", "C", "D"};
        // The second limit, 90, is above the first, 85, so the limits do not descend.
        QTest::newRow("rising") << false << abcd << QStringList{"85", "90", "60"}
                                << "各等级的下限必须从高到低排列,并在0到100之间.";
        // Equal limits are refused just as rising ones are.
        QTest::newRow("equal") << false << abcd << QStringList{"85", "85", "60"}
                               << "各等级的下限必须从高到低排列,并在0到100之间.";
        // A limit that is not a number gets the same message as an out-of-order one.
        QTest::newRow("not a number") << false << abcd << QStringList{"85", "七十", "60"}
                                      << "各等级的下限必须从高到低排列,并在0到100之间.";
        // By position the limits are shares: 40 + 40 + 40 makes 120, over 100.
        QTest::newRow("over 100") << true << abcd << QStringList{"40", "40", "40"}
                                  << "各等级所占比例必须大于0,合计不能超过100.";
        // An empty share counts as not greater than 0.
        QTest::newRow("empty part") << true << abcd << QStringList{"20", "", "30"}
                                    << "各等级所占比例必须大于0,合计不能超过100.";
        // A appears twice. The fourth letter box is cleared because the list has only three
        // entries.
        QTest::newRow("same letter") << false << QStringList{"A", "A", "B"} << QStringList{"85", "70"}
                                     << "等级名称不能为空,不能重复,也不能含有逗号、等号或冒号.";
        // One letter and three empty boxes make fewer than two levels.
        QTest::newRow("one letter") << false << QStringList{"A"} << QStringList{} << "至少要有两个等级.";
    }

    void levelGroupRefusesBadLimitsWithTheCoresWords()
    {
        QFETCH(bool, byPosition);
        QFETCH(QStringList, letters);
        QFETCH(QStringList, limits);
        QFETCH(QString, message);
        open(UserRole::Administrator);
        // Read before the window opens, so any write made by the refused save would show as a
        // difference.
        const QByteArray before = settings();
        LevelRuleGroup *g = openLevelGroup();
        QVERIFY(g);
        // The kind is switched before typing, because switching refills the limit boxes with that
        // kind's usual values.
        if (byPosition) clickBox(g->byPositionButton());
        type(g, letters, limits);
        QTest::mouseClick(g->saveButton(), Qt::LeftButton);
        // Exactly one notice: the core's text for this case.
        QCOMPARE(m_notices->texts(), QStringList{message});
        QCOMPARE(settings(), before);
        QVERIFY(g->isVisible()); // the window stays for the correction
    }

    void levelGroupSavesARuleTheCoreReadsBack()
    {
        open(UserRole::Administrator);
        LevelRuleGroup *g = openLevelGroup();
        QVERIFY(g);
        // A grade with no saved rule opens with the share kind, letters A to D and A's limit 85.
        QVERIFY(g->byShareButton()->isChecked());
        QCOMPARE(g->letterBox(1)->text(), QStringLiteral("A"));
        QCOMPARE(g->limitBox(1)->text(), QStringLiteral("85"));
        QVERIFY(!g->limitBox(4)->isEnabled()); // D takes the rest
        // The other kind starts from its usual limits.
        clickBox(g->byPositionButton());
        QCOMPARE(g->limitBox(1)->text(), QStringLiteral("20"));
        QCOMPARE(g->limitBox(2)->text(), QStringLiteral("30"));
        // Three limits for four letters. The fourth limit box is disabled, so type leaves it
        // alone.
        type(g, {"优秀", "良好", "合格", "待合格"}, {"25", "35", "30"});
        QTest::mouseClick(g->saveButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("等级规则已保存."));
        // Read back through the core from the grade's settings, not from the window, so this
        // checks what was stored.
        const LevelRule saved =
            *loadLevelRule(GradeSettings(GradeLocation::file(m_dir.path() + QStringLiteral("/一年级.mdb"))));
        QCOMPARE(saved.kind, LevelKind::ByPosition);
        QCOMPARE(saved.letters, (QStringList{"优秀", "良好", "合格", "待合格"}));
        QCOMPARE(saved.limits, (QList<double>{25, 35, 30}));
        // The rule is stored in Lssj.ini under a section named after the grade file.
        QVERIFY(settings().contains("一年级.mdb等级规则"));

        // Opened again it shows what was saved.
        delete m_main->findChild<SettingsWindow *>();
        g = openLevelGroup();
        QVERIFY(g->byPositionButton()->isChecked());
        QCOMPARE(g->letterBox(4)->text(), QStringLiteral("待合格"));
        QCOMPARE(g->limitBox(2)->text(), QStringLiteral("35"));
        // Puts the default share rule back, since the grade file is shared by the tests that
        // follow.
        QVERIFY(saveLevelRule(UserRole::Administrator,
                              GradeLocation::file(m_dir.path() + QStringLiteral("/一年级.mdb")),
                              LevelRule::byShare()));
    }

    void guestSeesTheLevelRuleAndCannotChangeIt()
    {
        open(UserRole::Guest);
        const QByteArray before = settings();
        LevelRuleGroup *g = openLevelGroup();
        QVERIFY(g);
        // Cleared after opening, so only the save's notice is compared below.
        m_notices->clear();
        QCOMPARE(g->letterBox(1)->text(), QStringLiteral("A"));
        QVERIFY(g->letterBox(1)->isReadOnly());
        // The kind buttons are disabled for a guest, as the read-only letter boxes are.
        QVERIFY(!g->byPositionButton()->isEnabled());
        // Save can still be clicked, but it only raises the role message, and Lssj.ini stays byte
        // for byte the same.
        QTest::mouseClick(g->saveButton(), Qt::LeftButton);
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("游客没有此权限,请以管理员身份重新登录.")});
        QCOMPARE(settings(), before);
    }
};

// QTEST_MAIN supplies main with an application object, which the widgets need.
QTEST_MAIN(SlipsWindowTest)
#include "test_slips_ui.moc"
