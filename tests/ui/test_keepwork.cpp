// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps a teacher's work and the grade safe, through the real main window: the unsaved-edits
// question on every way of closing and of moving away, with its three answers; the questions
// before deletions and the backup offered; restoring a backup; a guest refused at every write;
// copy and paste; the usual keys; the real message boxes' defaults; Qt's dialogs in Chinese.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "../common/gridtyping.h"
#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "data/config.h"
#include "data/scorelayout.h"
#include "ops/login.h"
#include "ops/maintenance.h"
#include "ui/browsecontroller.h"
#include "ui/fullmarkgroup.h"
#include "ui/importcontroller.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"
#include "ui/settingswindow.h"
#include "ui/translations.h"

using namespace marqivo;
using namespace marqivo::ui;

namespace {
// Each way of closing or moving away is checked against this exact text.
const QString unsavedQuestion = QStringLiteral("刚才的修改尚未保存,是否需要保存?");
// The text every guest write must end with.
const QString refusal = QStringLiteral("游客没有此权限,请以管理员身份重新登录.");

// What the close is done by.
enum class CloseBy { TitleBar, Toolbar, Menu, UpdateCheck };
} // namespace

// Registered so QTest data rows can carry CloseBy and SaveChoice values to QFETCH.
Q_DECLARE_METATYPE(CloseBy)
Q_DECLARE_METATYPE(marqivo::ui::SaveChoice)

class KeepWorkTest : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    Session m_state;
    testing::NoticeRecorder *m_notices = nullptr;
    // A QPointer, because a title-bar close can delete the window; the pointer then reads null
    // instead of dangling.
    QPointer<MainWindow> m_main;

    ScoreGrid *grid() const { return m_main->scoreGrid(); }
    QTreeWidgetItem *classNode(int i) const { return m_main->tree()->topLevelItem(0)->child(i); }
    void chooseExam(const QString &exam)
    {
        m_main->examSelector()->setCurrentIndex(m_main->examSelector()->findText(exam));
    }
    // Replaces the window with a new one for the given role. The recorder is cleared so messages
    // from opening do not count in the test.
    void open(UserRole role)
    {
        delete m_main;
        m_state = testing::sessionState(m_dir->path(), role);
        m_main = new MainWindow(m_state, *m_notices);
        m_main->show();
        m_notices->clear();
    }
    // Types into a cell as a user would: start the editor, type, Enter.
    void typeInto(int row, int column, const QString &text) { testing::typeInto(grid(), row, column, text); }
    // The grade as stored, and the settings file, to show that nothing changed.
    QByteArray stored() const
    {
        ScoreStore store;
        // The whole stored grade as CSV, or an empty array when the file does not open; tests
        // compare it before and after an action.
        return store.open(m_state.databasePath).ok() ? toCsv(store.loadAll()->table) : QByteArray();
    }
    QByteArray settings() const
    {
        QFile f(configPath(m_state.programDirectory));
        // Raw bytes of the settings file, or empty when it does not open.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList backups() const
    {
        // Backup file names sorted by name, so first() is the earliest name.
        return QDir(backupDirectory(m_state.programDirectory)).entryList(QDir::Files, QDir::Name);
    }
    // 张三's 语文 of 期中 as stored.
    QString storedChinese() const
    {
        ScoreStore store;
        if (!store.open(m_state.databasePath)) return {};
        // 张三's rows over every exam: row 1 is 期中, and column 6 is 语文.
        const auto rows =
            store.loadSelection(Selection::ofStudent(QStringLiteral("1班"), QStringLiteral("张三")));
        // Empty when the store does not open or the selection does not load.
        return rows ? rows->table.text(1, 6) : QString();
    }
    // 期中, class 1班, and 张三's 语文 typed as 66 (stored: 90).
    void editChinese()
    {
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(0));
        typeInto(1, 6, QStringLiteral("66"));
        QVERIFY(m_main->browse().hasUnsavedEdits());
        // Cleared so the tests see only what the next step shows.
        m_notices->clear();
    }
    // Answers the next message box that comes up with `key`; gives back its buttons' texts.
    void answerBox(Qt::Key key, QStringList *buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The box's exec blocks the test until it is answered, so the answer must come from a
        // timer started before the call that opens the box. It polls every 10 ms for an active
        // modal QMessageBox, then stops and deletes itself, adds the box's button texts to buttons
        // and sends the key. The buttons list must outlive the box, and successive calls append to
        // it.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, key, buttons, modifiers] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                for (QAbstractButton *b : box->buttons())
                    buttons->append(b->text());
                QTest::keyClick(box, key, modifiers);
            }
        });
        timer->start(10);
    }

private slots:
    void init()
    {
        // Each test gets a fresh folder holding the sample grade as 一年级.mdb.
        m_dir = new QTemporaryDir;
        QVERIFY(testing::buildGrade(m_dir->path() + QStringLiteral("/一年级.mdb")));
        m_notices = new testing::NoticeRecorder;
        open(UserRole::Administrator);
    }

    void cleanup()
    {
        delete m_main;
        delete m_notices;
        delete m_dir;
        // 退出系统 ends the application's event loop. A test runs none, so the request would stay
        // and end the next dialog's loop at once: one loop of our own takes it up.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    void closingWithUnsavedEditsAsks_data()
    {
        // Four ways of closing, each with the three answers, give twelve rows.
        QTest::addColumn<CloseBy>("way");
        QTest::addColumn<SaveChoice>("choice");
        const struct
        {
            const char *name;
            CloseBy way;
        } ways[] = {{"title bar", CloseBy::TitleBar},
                    {"toolbar 退出系统", CloseBy::Toolbar},
                    {"menu 退出系统", CloseBy::Menu},
                    {"the update check's end", CloseBy::UpdateCheck}};
        for (const auto &w : ways) {
            QTest::addRow("%s, 保存", w.name) << w.way << SaveChoice::Save;
            QTest::addRow("%s, 不保存", w.name) << w.way << SaveChoice::Discard;
            QTest::addRow("%s, 取消", w.name) << w.way << SaveChoice::Cancel;
        }
    }
    void closingWithUnsavedEditsAsks()
    {
        QFETCH(CloseBy, way);
        QFETCH(SaveChoice, choice);
        editChinese();
        // The recorder answers the one save question with this choice.
        m_notices->saveChoices = {choice};
        switch (way) {
        case CloseBy::TitleBar:
            m_main->close();
            break;
        case CloseBy::Toolbar:
            m_main->toolbarAction(10)->trigger();
            break;
        case CloseBy::Menu:
            m_main->actions().quit->trigger();
            break;
        case CloseBy::UpdateCheck:
            m_main->exitProgram(); // what the update check's end calls
            break;
        }
        // Other notices may follow, such as a save's report, but the question comes first.
        QCOMPARE(m_notices->seen.size() >= 1, true);
        QCOMPARE(m_notices->seen.first().kind, testing::RecordedNotice::Kind::SaveQuestion);
        QCOMPARE(m_notices->seen.first().notice.text, unsavedQuestion);
        // The window is gone (title bar) or has let go of the grade (the others).
        const bool closed = m_main.isNull() || !m_main->databaseOpen();
        // Only 取消 keeps the window open and holding the grade.
        QCOMPARE(closed, choice != SaveChoice::Cancel);
        // The file has the typed 66 only after 保存; the two other answers leave the stored 90.
        QCOMPARE(storedChinese(), choice == SaveChoice::Save ? QStringLiteral("66") : QStringLiteral("90"));
        if (choice == SaveChoice::Cancel) {
            QVERIFY(m_main->isVisible());
            QVERIFY(m_main->browse().hasUnsavedEdits());
            QCOMPARE(grid()->getCell(1, 6), QStringLiteral("66"));
        }
    }

    void closingWithoutEditsAsksNothing()
    {
        QVERIFY(m_main->close());
        // QTRY_VERIFY keeps running the event loop until the window has been deleted.
        QTRY_VERIFY(m_main.isNull());
        QVERIFY(m_notices->seen.isEmpty());
    }

    // 保存 that does not go through (here a text in a score cell) keeps the window and the edits.
    void aSaveThatFailsOnClosingKeepsTheWindow()
    {
        chooseExam(QStringLiteral("期中"));
        typeInto(1, 6, QStringLiteral("良好"));
        m_notices->saveChoices = {SaveChoice::Save};
        // close() returns false because the save failed, and the window stays.
        QVERIFY(!m_main->close());
        QVERIFY(!m_main.isNull());
        QVERIFY(m_notices->lastText().contains(QStringLiteral("不是数字")));
        QVERIFY(m_main->browse().hasUnsavedEdits());
    }

    // 取消 on the tree or the exam selector returns to the edited selection with the edits; a
    // statistic or an import asked for meanwhile does not start.
    void cancelOnMovingAwayReturnsToTheEdits()
    {
        editChinese();
        QTreeWidgetItem *edited = m_main->tree()->currentItem();
        // Five 取消 answers, one for each attempt below: the tree, the exam selector, a real click,
        // 一键三率 and an import.
        m_notices->saveChoices = QList<SaveChoice>(5, SaveChoice::Cancel);
        m_main->tree()->setCurrentItem(classNode(1));
        QCOMPARE(m_main->tree()->currentItem(), edited);
        chooseExam(QStringLiteral("期末"));
        // The selector goes back to 期中.
        QCOMPARE(m_main->currentExam(), QStringLiteral("期中"));
        // A real click on another class: the question, and the tree shows the edited class again.
        QTreeWidget *tree = m_main->tree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(classNode(1)).center());
        QTest::qWait(0); // the tree is put back again once the click is over
        QCOMPARE(tree->currentItem(), edited);
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{edited});
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("66"));
        QVERIFY(m_main->browse().hasUnsavedEdits());
        m_main->selectPage(MainWindow::ThreeRatePage);
        m_main->toolbarAction(4)->trigger(); // 一键三率
        // Only the header row: the statistic did not run.
        QCOMPARE(m_main->grid(MainWindow::ThreeRatePage)->gridRowCount(), 1);
        m_main->selectPage(MainWindow::ScoresPage);
        m_main->importer().importFiles(
            {m_dir->path() + QStringLiteral("/期末.xlsx")}); // its end would reload
        // The import never started.
        QVERIFY(!m_main->importer().isRunning());
        QCOMPARE(m_notices->texts(), QStringList(5, unsavedQuestion));

        // 不保存 goes on and drops the edits.
        m_notices->saveChoices = {SaveChoice::Discard};
        // 不保存 lets the move through, and the file keeps the stored 90.
        m_main->tree()->setCurrentItem(classNode(1));
        QCOMPARE(m_main->tree()->currentItem(), classNode(1));
        QVERIFY(!m_main->browse().hasUnsavedEdits());
        QCOMPARE(storedChinese(), QStringLiteral("90"));
    }

    // The real boxes: Escape is 取消 and No; Enter on a deletion's question is No.
    void realQuestionsDefaultToTheSafeAnswer()
    {
        // DialogNotices shows real QMessageBoxes, which answerBox answers by key.
        DialogNotices dialogs;
        QStringList buttons;
        answerBox(Qt::Key_Escape, &buttons);
        // Escape answers 取消.
        QCOMPARE(dialogs.askSaveEdits(m_main, unsavedQuestion, QStringLiteral("操作提示")),
                 SaveChoice::Cancel);
        // Sorted so the check does not depend on how the style orders the buttons.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("不保存(&N)"), QStringLiteral("保存(&S)"),
                                       QStringLiteral("取消")}));
        answerBox(Qt::Key_Return, &buttons);
        // Return takes the default button, 保存.
        QCOMPARE(dialogs.askSaveEdits(m_main, unsavedQuestion, QStringLiteral("操作提示")), SaveChoice::Save);
        // The access keys answer as their buttons do.
        answerBox(Qt::Key_N, &buttons, Qt::AltModifier);
        QCOMPARE(dialogs.askSaveEdits(m_main, unsavedQuestion, QStringLiteral("操作提示")),
                 SaveChoice::Discard);
        answerBox(Qt::Key_S, &buttons, Qt::AltModifier);
        QCOMPARE(dialogs.askSaveEdits(m_main, unsavedQuestion, QStringLiteral("操作提示")), SaveChoice::Save);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            answerBox(key, &buttons);
            // Return and Escape both answer a destructive question with no.
            QVERIFY(
                !dialogs.confirmDestructive(m_main, QStringLiteral("将删除 …"), QStringLiteral("操作提示")));
        }
    }

    void deletionsNameWhatGoesAndOfferABackup()
    {
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(m_main->tree()->topLevelItem(0));
        // A grade node with 期中 chosen aims the deletion at all of 期中.
        const QByteArray before = stored();
        m_notices->answers = {false};
        m_main->actions().deleteExam->trigger();
        QCOMPARE(m_notices->seen.size(), 1);
        QCOMPARE(m_notices->seen[0].kind, testing::RecordedNotice::Kind::Confirmation);
        QCOMPARE(m_notices->seen[0].notice.text,
                 QStringLiteral("将删除 期中 全年级 的 5 条成绩记录, 删除后无法恢复."));
        // No deletes nothing.
        QCOMPARE(stored(), before);

        // A whole exam: Yes, then the backup offered first is made before anything goes.
        m_notices->clear();
        // Yes to the deletion, yes to the backup.
        m_notices->answers = {true, true};
        m_main->actions().deleteExam->trigger();
        QCOMPARE(
            m_notices->texts().mid(0, 2),
            (QStringList{QStringLiteral("将删除 期中 全年级 的 5 条成绩记录, 删除后无法恢复."),
                         QStringLiteral(
                             "删除之前是否先备份当前数据库?备份文件保存在本软件同目录下的“备份”文件夹中.")}));
        QCOMPARE(backups().size(), 1);
        ScoreStore copy;
        QVERIFY(copy.open(backupDirectory(m_state.programDirectory) + backups().first()));
        // The backup holds the grade as it was before anything was deleted.
        QCOMPARE(toCsv(copy.loadAll()->table), before);
        // The header plus 期末's three rows.
        QCOMPARE(m_main->scoreGrid()->gridRowCount(), 4); // reloaded: 期末's three rows

        // A class of one exam: no backup offered.
        m_notices->clear();
        chooseExam(QStringLiteral("期末"));
        m_main->tree()->setCurrentItem(classNode(1));
        m_notices->answers = {true};
        m_main->actions().deleteExam->trigger();
        // Deleting one class in one exam is not offered a backup: 期末 2班 holds only 赵六, one record.
        QCOMPARE(m_notices->texts(),
                 QStringList{QStringLiteral("将删除 期末 2班 的 1 条成绩记录, 删除后无法恢复.")});
        // The header plus the two 期末 rows of 1班 left.
        QCOMPARE(m_main->scoreGrid()->gridRowCount(), 3);
    }

    void restoringABackupAsksAndKeepsTheGradeFirst()
    {
        m_main->toolbarAction(3)->trigger(); // 数据备份
        QCOMPARE(backups().size(), 1);
        const QString backup = backupDirectory(m_state.programDirectory) + backups().first();
        const QByteArray saved = stored();
        m_main->tree()->setCurrentItem(classNode(0));
        // Yes to deleting 张三 over every exam, no to a backup.
        m_notices->answers = {true, false};
        m_main->actions().deleteAllExams->trigger();
        const QByteArray changed = stored();
        QVERIFY(changed != saved);

        m_notices->clear();
        m_notices->textAnswers = {backup};
        m_notices->answers = {false};
        // The file dialog returns the backup path, and a no to the confirmation leaves the grade
        // as changed.
        m_main->actions().restoreBackup->trigger();
        QCOMPARE(m_notices->seen[0].kind, testing::RecordedNotice::Kind::FileDialog);
        QCOMPARE(m_notices->seen[1].kind, testing::RecordedNotice::Kind::Confirmation);
        QCOMPARE(m_notices->seen[1].notice.text, restoreQuestion(backup, QStringLiteral("一年级.mdb")));
        QCOMPARE(stored(), changed);

        m_notices->textAnswers = {backup};
        m_notices->answers = {true};
        m_main->actions().restoreBackup->trigger();
        QVERIFY2(m_notices->lastText().startsWith(QStringLiteral("已用备份文件")),
                 qPrintable(m_notices->lastText()));
        QCOMPARE(stored(), saved);
        // The header plus all 8 records.
        QCOMPARE(m_main->scoreGrid()->gridRowCount(), 9); // the grade as restored
        // Restoring first backs up the grade being replaced.
        QCOMPARE(backups().size(), 2);                    // and the grade as it was before
    }

    // Nothing a guest does writes to the grade database or its settings; each write is refused
    // with the guest notice.
    void guestIsRefusedEveryWrite()
    {
        open(UserRole::Guest);
        // Writes a full-mark value first, so the settings file exists and has content to compare.
        QVERIFY(IniFile(configPath(m_state.programDirectory))
                    .setValues(fullMarkSection(m_state.databaseFileName),
                               {{QStringLiteral("1"), QStringLiteral("100")}}));
        const QByteArray scores = stored();
        const QByteArray marks = settings();
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(0));
        grid()->setCurrentIndex(grid()->model()->index(0, 6));
        QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\n"));
        // Enough yes answers and file paths that any question or file dialog would be answered to
        // go ahead; the test passes only if each write is refused before asking.
        m_notices->answers = QList<bool>(20, true);
        m_notices->textAnswers = QStringList(5, m_dir->path() + QStringLiteral("/一年级.mdb"));
        const QList<std::pair<const char *, std::function<void()>>> writes = {
            {"保存修改", [&] { m_main->actions().save->trigger(); }},
            {"插入一行", [&] { m_main->actions().insertRow->trigger(); }},
            {"班级排名", [&] { m_main->actions().classRank->trigger(); }},
            {"清空数据", [&] { m_main->actions().emptyTable->trigger(); }},
            {"删除当前考试成绩", [&] { m_main->actions().deleteExam->trigger(); }},
            {"删除历次考试成绩", [&] { m_main->actions().deleteAllExams->trigger(); }},
            {"清空成绩", [&] { m_main->actions().clearScores->trigger(); }},
            {"恢复备份", [&] { m_main->actions().restoreBackup->trigger(); }},
            {"导入成绩", [&] { m_main->actions().importScores->trigger(); }},
            {"粘贴", [&] { m_main->actions().pasteCells->trigger(); }},
            {"满分值 修改",
             [&] {
                 SettingsWindow settings(*m_main);
                 settings.findChild<FullMarkGroup *>()->save();
             }},
            {"添加用户",
             [&] {
                 SettingsWindow settings(*m_main);
                 settings.nameBox()->setText(QStringLiteral("hacker"));
                 settings.passwordBox()->setText(QStringLiteral("x"));
                 settings.repeatBox()->setText(QStringLiteral("x"));
                 settings.addButton()->click();
             }},
            {"改密码",
             [&] {
                 SettingsWindow settings(*m_main);
                 settings.passwordBox()->setText(QStringLiteral("x"));
                 settings.repeatBox()->setText(QStringLiteral("x"));
                 settings.changeButton()->click();
             }},
            {"删除用户", [&] { SettingsWindow(*m_main).deleteButton()->click(); }},
        };
        for (const auto &[name, write] : writes) {
            m_notices->clear();
            write();
            // Each write must show at least one notice, the last being the refusal titled 非法操作!,
            // and all of them plain notices.
            QVERIFY2(!m_notices->seen.isEmpty(), name);
            QCOMPARE(m_notices->lastText(), refusal);
            QCOMPARE(m_notices->lastTitle(), QStringLiteral("非法操作!"));
            for (const testing::RecordedNotice &n : m_notices->seen)
                QVERIFY2(n.kind == testing::RecordedNotice::Kind::Notice, name); // nothing asked first
        }
        // The grid is unchanged: 张三's 语文 is still 90, and the header plus three rows remain.
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("90"));
        QCOMPARE(grid()->gridRowCount(), 4);
        QVERIFY(!m_main->browse().hasUnsavedEdits());
        QVERIFY(!m_main->browse().clearing());
        QCOMPARE(stored(), scores);
        QCOMPARE(settings(), marks);
        QVERIFY(backups().isEmpty());
        ScoreStore store;
        QVERIFY(store.open(m_state.databasePath));
        // Still one account, which still logs in with the original password.
        QCOMPARE(store.accounts()->size(), 1);
        QVERIFY(*checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917")));
    }

    void copyGivesTabSeparatedCellsAndPasteFollowsTheSave()
    {
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(0));
        // Model rows 0 and 1 are 张三 and 李四, and columns 4 to 6 are 姓名, 班名 and 语文.
        grid()->selectionModel()->select(
            QItemSelection(grid()->model()->index(0, 4), grid()->model()->index(1, 6)),
            QItemSelectionModel::ClearAndSelect);
        m_main->actions().copyCells->trigger();
        // 班名 is empty, hence the doubled tab: "张三", "", "90".
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("张三\t\t90\n李四\t\t95\n"));

        // A word in a score column refuses the whole block.
        grid()->setCurrentIndex(grid()->model()->index(0, 6));
        // CRLF line ends are read too. 良好 in the second line falls in 语文, so the whole block is
        // refused and nothing changes.
        QGuiApplication::clipboard()->setText(QStringLiteral("77\t1\r\n良好\t2\r\n"));
        m_main->actions().pasteCells->trigger();
        QVERIFY2(m_notices->lastText().contains(QStringLiteral("第2行“语文”列不能粘贴“良好”")),
                 qPrintable(m_notices->lastText()));
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("90"));
        QVERIFY(!m_main->browse().hasUnsavedEdits());

        // A block from a spreadsheet goes in from the cursor cell; what does not fit is said.
        m_notices->clear();
        // Four lines pasted from grid row 1 go into 语文 and its rank column. 1班 has three rows, so
        // 77, 88, 99 and 1, 2, 3 go in and the fourth line is reported.
        QGuiApplication::clipboard()->setText(QStringLiteral("77\t1\n88\t2\n99\t3\n100\t4\n"));
        m_main->actions().pasteCells->trigger();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("粘贴的内容超出了表格,超出的部分没有粘贴.")});
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("77"));
        QCOMPARE(grid()->getCell(3, 7), QStringLiteral("3"));
        QVERIFY(m_main->browse().hasUnsavedEdits());
        m_notices->clear();
        m_main->actions().save->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("修改数据成功,共3条记录."));
        QCOMPARE(storedChinese(), QStringLiteral("77"));
    }

    void theUsualKeys()
    {
        QCOMPARE(m_main->actions().save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(m_main->actions().importScores->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(m_main->actions().exportTable->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        QCOMPARE(m_main->toolbarAction(9)->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(m_main->actions().manual->shortcut(), QKeySequence(QStringLiteral("F1")));
        QCOMPARE(m_main->actions().copyCells->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
        QCOMPARE(m_main->actions().pasteCells->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));

        // Typed into the window: Ctrl+V on the grid, then Ctrl+S saves.
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main));
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(0));
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(0, 6));
        QGuiApplication::clipboard()->setText(QStringLiteral("55\n"));
        // The cursor is at model row 0, that is grid row 1, 张三's 语文.
        QTest::keyClick(grid(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("55"));
        QTest::keyClick(grid(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_notices->lastText(), QStringLiteral("修改数据成功,共3条记录."));
        QCOMPARE(storedChinese(), QStringLiteral("55"));
    }

    // 刷新 (F5) shows what others saved and stays on the class and exam being looked at; when
    // that class is gone, on the grade.
    void refreshKeepsTheSelection()
    {
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(0));
        const QString className = classNode(0)->text(0);
        {
            // A second store changes the file while the window shows it; the block ends that store
            // before the window reloads.
            ScoreStore other;
            QVERIFY(other.open(m_state.databasePath));
            QVERIFY(other.exec(QStringLiteral("update gy_cj set 姓名='张三丰' where 姓名='张三'")).ok());
        }
        QCOMPARE(m_main->actions().reload->shortcut(), QKeySequence(Qt::Key_F5));
        m_main->actions().reload->trigger();
        // Reloading keeps the class and exam shown, and the rename appears.
        QCOMPARE(m_main->tree()->currentItem()->text(0), className);
        QCOMPARE(m_main->examSelector()->currentText(), QStringLiteral("期中"));
        QVERIFY(grid()->table().dataRowCount() > 0);
        QStringList names;
        for (int r = 1; r <= grid()->table().dataRowCount(); ++r) {
            QCOMPARE(grid()->table().text(r, layout::ClassAt), className);
            names << grid()->table().text(r, layout::NameAt);
        }
        QVERIFY(names.contains(QStringLiteral("张三丰")));

        {
            ScoreStore other;
            QVERIFY(other.open(m_state.databasePath));
            QVERIFY(other.exec(QStringLiteral("delete from gy_cj where 班级=?"), {className}).ok());
        }
        m_main->actions().reload->trigger();
        // With the class's rows gone, the tree falls back to the grade node.
        QCOMPARE(m_main->tree()->currentItem(), m_main->tree()->topLevelItem(0));
    }

    void qtDialogsSpeakChinese()
    {
        // Installing the translations must succeed before the checks below mean anything.
        QVERIFY(installQtTranslations(*qApp));
        QMessageBox box(QMessageBox::Information, QStringLiteral("操作提示"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        for (QMessageBox::StandardButton b :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel}) {
            const QString text = box.button(b)->text();
            // The range is the CJK Unified Ideographs block, so each standard button's text must
            // contain a Chinese character.
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
                     qPrintable(text));
        }
        QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:").startsWith(QStringLiteral("查找")));
        QVERIFY(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview")
                    .contains(QStringLiteral("预览")));
    }
};

// QTEST_MAIN makes the application object and runs each private slot between init and cleanup.
QTEST_MAIN(KeepWorkTest)
#include "test_keepwork.moc"
