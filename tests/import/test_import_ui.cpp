// SPDX-License-Identifier: GPL-3.0-or-later
// The import through the main window: the drop rule, the guest refusal, the sheet picker, the
// full-mark window (save rules; closing it cancels), a whole import on the worker with the window
// locked and its reload, later workbooks keyed by subject name, cancel and closing the window
// half-way, and the settings window's full-mark group.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "../common/fulldisk.h"
#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "../common/whenmodal.h"
#include "data/config.h"
#include "data/importstore.h"
#include "data/inifile.h"
#include "data/scorestore.h"
#include "importfixtures.h"
#include "ui/browsecontroller.h"
#include "ui/fullmarkgroup.h"
#include "ui/fullmarkwindow.h"
#include "ui/importcontroller.h"
#include "ui/importpreview.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"
#include "ui/sheetpicker.h"
#include "ui/updatecontroller.h"

using namespace marqivo;
using namespace marqivo::ui;
using namespace marqivo::test;

class ImportUiTest : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    Session m_state;
    testing::NoticeRecorder *m_notices = nullptr;
    QPointer<MainWindow> m_main;

    QString book(const QString &name, const QList<SheetSpec> &sheets)
    {
        const QString p = m_dir->filePath(name);
        writeXlsx(p, sheets);
        return p;
    }
    static Rows scores()
    {
        return {
            header(),
            {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("n:1001"),
             QStringLiteral("张三"), QStringLiteral("n:98"), QStringLiteral("n:95"), QStringLiteral("n:90")},
            {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("n:1002"),
             QStringLiteral("李四"), QStringLiteral("n:95"), QStringLiteral("缺考"),
             QStringLiteral("n:88.5")},
            {QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("03"), QStringLiteral("n:2001"),
             QStringLiteral("王五"), QStringLiteral("n:95"), QStringLiteral("n:90"), QStringLiteral("")}};
    }
    // Runs `answer` on the modal window of type T once it is up.
    template <typename T, typename F> void whenModal(F answer) { testing::whenModal<T>(this, answer); }
    static void fillIn(FullMarkWindow *w, const QStringList &marks, const QList<int> &mains)
    {
        for (int k = 1; k <= marks.size(); ++k)
            w->markBox(k)->setText(marks[k - 1]);
        for (int k : mains)
            w->mainBox(k)->setChecked(true);
    }
    // Answers the full-mark window when it comes up: marks typed in, main subjects ticked, saved.
    void answerFullMarks(const QStringList &marks, const QList<int> &mains)
    {
        whenModal<FullMarkWindow>([marks, mains](FullMarkWindow *w) {
            fillIn(w, marks, mains);
            QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        });
    }
    // Starts an import and waits until it has ended; whether it stored.
    template <typename Start> bool imported(Start start)
    {
        QSignalSpy finished(&m_main->importer(), &ImportController::finished);
        start();
        if (!finished.wait(30000)) return false;
        return finished.first().first().toBool();
    }
    QByteArray settings() const
    {
        QFile f(configPath(m_state.programDirectory));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray stored() const
    {
        ScoreStore store;
        return store.open(m_state.databasePath).ok() ? toCsv(store.loadAll()->table) : QByteArray();
    }
    // A first import of scores() with 150, 150, 100 and 语文 and 数学 as main subjects.
    void importFirst()
    {
        answerFullMarks({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")}, {1, 2});
        QVERIFY(imported([&] {
            m_main->importer().importFiles(
                {book(QStringLiteral("a.xlsx"), {{QStringLiteral("S"), scores()}})});
        }));
        m_notices->clear();
    }

    // 语文 and 数学 with 总分 in the grade, one student, loaded as the window shows it.
    bool gradeWithTwoSubjects()
    {
        {
            ScoreStore store;
            testing::GradeWriter grade(store);
            if (!store.open(m_state.databasePath) ||
                !grade.addSubjects(
                    {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("总分")}) ||
                !grade.addScores(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                                 QStringLiteral("张三"), {90, 80, 170}))
                return false;
        }
        m_main->browse().fullLoad();
        return true;
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(ScoreStore::createGradeDatabase(m_dir->filePath(QStringLiteral("一年级.mdb")),
                                                QStringLiteral("60917")));
        m_notices = new testing::NoticeRecorder;
        m_state = testing::sessionState(m_dir->path(), UserRole::Administrator);
        m_main = new MainWindow(m_state, *m_notices);
        m_main->show();
        m_notices->clear();
    }

    void reopenAs(UserRole role)
    {
        delete m_main;
        m_state.role = role;
        m_main = new MainWindow(m_state, *m_notices);
        m_main->show();
    }

    void cleanup()
    {
        delete m_main;
        delete m_notices;
        delete m_dir;
    }

    void dropRuleAndGuestRefusal()
    {
        m_main->importer().importFiles({m_dir->filePath(QStringLiteral("SCORES.XLS"))});
        QCOMPARE(m_notices->lastText(), QStringLiteral("拖入的文件不是电子表格Excel文件."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("错误提示!"));
        reopenAs(UserRole::Guest);
        m_main->importer().importFiles({book(QStringLiteral("a.xlsx"), {{QStringLiteral("S"), scores()}})});
        QCOMPARE(m_notices->lastText(), QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
        m_main->importer().importFromDialog();
        QCOMPARE(m_notices->seen.size(), 3);
        QVERIFY(!m_main->importer().isRunning());
    }

    void wholeImportStoresAndReloads()
    {
        // The start-up update check comes due during the import: it waits until the import is
        // over (the address answers at once, refused).
        QVERIFY(IniFile(configPath(m_state.programDirectory))
                    .setValue(systemSection, QStringLiteral("公告页地址"),
                              QStringLiteral("http://127.0.0.1:1/")));
        QSignalSpy checked(&m_main->updates(), &UpdateController::checkFinished);
        const QString path = book(QStringLiteral("a.xlsx"), {{QStringLiteral("S"), scores()}});
        whenModal<FullMarkWindow>([this, &checked](FullMarkWindow *w) {
            // The window is locked while the worker waits for this answer; only cancel is offered.
            QVERIFY(!m_main->centralWidget()->isEnabled());
            QVERIFY(!m_main->menuBar()->isEnabled());
            QVERIFY(!m_main->toolbarAction(1)->isEnabled());
            QVERIFY(m_main->importer().cancelAction()->isVisible());
            QVERIFY(m_main->progressBar()->isVisible());
            QCOMPARE(m_main->info(), QStringLiteral("正在计算总分,请稍候......."));
            m_main->updates().startupCheck();
            QTest::qWait(300);
            QCOMPARE(checked.size(), 0);
            fillIn(w, {QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")}, {1, 2});
            QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        });
        m_notices->textAnswers = {path};
        QVERIFY(imported([&] { m_main->importer().importFromDialog(); }));
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩保存成功,共3条记录."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("成绩导入并保存成功!"));
        QCOMPARE(m_main->info(), QStringLiteral("成绩数据导入完毕并成功保存."));
        QVERIFY(m_main->scoreGrid()->isVisible());
        QVERIFY(m_main->centralWidget()->isEnabled());
        QVERIFY(m_main->toolbarAction(1)->isEnabled());
        QVERIFY(!m_main->importer().cancelAction()->isVisible());
        QCOMPARE(m_main->scoreGrid()->gridRowCount(), 4);
        QCOMPARE(m_main->browse().lists().subjectList.last(), QStringLiteral("主总"));
        QCOMPARE(IniFile(configPath(m_state.programDirectory))
                     .value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("5")),
                 QStringLiteral("300"));
        QTRY_COMPARE(checked.size(), 1);

        // Again, dropped: the stored marks are shown, saving at once goes through, all duplicates.
        m_notices->clear();
        whenModal<FullMarkWindow>([](FullMarkWindow *w) {
            QCOMPARE(w->markBox(1)->text(), QStringLiteral("150"));
            QVERIFY(w->mainBox(2)->isChecked());
            QVERIFY(!w->mainBox(3)->isChecked());
            QVERIFY(w->markBox(4)->isHidden());
            QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        });
        QVERIFY(imported([&] { m_main->importer().importFiles({path}); }));
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩保存成功,共0条记录."));
        QCOMPARE(m_main->scoreGrid()->gridRowCount(), 4);
    }

    // A later workbook lists the subjects in another order and has one the grade lacks: each
    // box shows its subject's stored mark, the subject is left out with a notice, the full marks
    // stay under their keys and 总分 and 主总 add up the stored subjects only.
    void laterWorkbookKeepsFullMarksAndTotalsByName()
    {
        importFirst();
        const QByteArray settingsBefore = settings();
        const Rows later = {header({QStringLiteral("英语"), QStringLiteral("物理"), QStringLiteral("数学"),
                                    QStringLiteral("语文")}),
                            {QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("01"),
                             QStringLiteral("n:1001"), QStringLiteral("张三"), QStringLiteral("n:80"),
                             QStringLiteral("n:99"), QStringLiteral("n:70"), QStringLiteral("n:60")}};
        whenModal<FullMarkWindow>([](FullMarkWindow *w) {
            QCOMPARE(w->captionBox(1)->text(), QStringLiteral("英语"));
            QCOMPARE(w->markBox(1)->text(), QStringLiteral("100"));
            QCOMPARE(w->captionBox(2)->text(), QStringLiteral("数学"));
            QCOMPARE(w->markBox(3)->text(), QStringLiteral("150"));
            QVERIFY(w->captionBox(4)->isHidden());
            QVERIFY(!w->mainBox(1)->isChecked());
            QVERIFY(w->mainBox(2)->isChecked());
            QVERIFY(w->mainBox(3)->isChecked());
            QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        });
        QVERIFY(imported([&] {
            m_main->importer().importFiles({book(QStringLiteral("b.xlsx"), {{QStringLiteral("S"), later}})});
        }));
        QCOMPARE(m_notices->texts().first(), storetexts::subjectMissing.arg(QStringLiteral("物理")));
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩保存成功,共1条记录."));
        QCOMPARE(settings(), settingsBefore);
        ScoreStore store;
        QVERIFY(store.open(m_state.databasePath));
        const auto rows = store.loadSelection({NodeLevel::Grade, QStringLiteral("期末"), {}, {}});
        QVERIFY(rows.ok());
        const QStringList head = rows->table.header();
        QVERIFY(!head.contains(QStringLiteral("物理")));
        QCOMPARE(rows->table.text(1, int(head.indexOf(QStringLiteral("总分")))), QStringLiteral("210"));
        QCOMPARE(rows->table.text(1, int(head.indexOf(QStringLiteral("主总")))), QStringLiteral("130"));
    }

    // Cancelled half-way, by "取消导入" after the full marks were saved, or by Escape or the title
    // bar's close in the full-mark window: the grade and Lssj.ini stay as they were, a notice
    // says so and the window is as before.
    void cancelLeavesDatabaseAndSettingsAsTheyWere_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"取消导入", "Escape", "title bar"})
            QTest::newRow(way) << QString::fromUtf8(way);
    }
    void cancelLeavesDatabaseAndSettingsAsTheyWere()
    {
        QFETCH(QString, way);
        importFirst();
        const QByteArray settingsBefore = settings();
        const QByteArray scoresBefore = stored();
        Rows later = scores();
        for (int r = 1; r < later.size(); ++r)
            later[r][0] = QStringLiteral("期末");
        whenModal<FullMarkWindow>([this, way](FullMarkWindow *w) {
            fillIn(w, {QStringLiteral("120"), QStringLiteral("120"), QStringLiteral("120")}, {});
            if (way == QStringLiteral("Escape")) {
                QTest::keyClick(w, Qt::Key_Escape);
            } else if (way == QStringLiteral("title bar")) {
                w->close();
            } else {
                // New marks saved, then cancelled before the worker goes on.
                QTest::mouseClick(w->saveButton(), Qt::LeftButton);
                m_main->importer().cancelAction()->trigger();
                QCOMPARE(m_main->info(), QStringLiteral("正在取消导入,请稍候......."));
            }
        });
        QVERIFY(!imported([&] {
            m_main->importer().importFiles({book(QStringLiteral("b.xlsx"), {{QStringLiteral("S"), later}})});
        }));
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("导入已取消,数据库和满分值设置都没有改动.")});
        QCOMPARE(settings(), settingsBefore);
        QCOMPARE(stored(), scoresBefore);
        QVERIFY(m_main->scoreGrid()->isVisible());
        QVERIFY(m_main->centralWidget()->isEnabled());
        QVERIFY(!m_main->progressBar()->isVisible());
        QVERIFY(!m_main->importer().isRunning());
    }

    // Closing the window while the worker waits for the full-mark window: after a Yes the import
    // is cancelled and waited for (no deadlock), the question's window goes, nothing is stored.
    void closingTheWindowCancelsTheImport()
    {
        const QString path = book(QStringLiteral("a.xlsx"), {{QStringLiteral("S"), scores()}});
        m_notices->answers = {false, true};
        bool firstRefused = false;
        whenModal<FullMarkWindow>([this, &firstRefused](FullMarkWindow *w) {
            QVERIFY(!m_main->close()); // No: the window stays and so does the import
            firstRefused = m_main->importer().isRunning() && w->isVisible();
            QVERIFY(m_main->close());
        });
        m_main->importer().importFiles({path});
        QTRY_VERIFY(m_main.isNull());
        QVERIFY(firstRefused);
        QCOMPARE(m_notices->texts().count(QStringLiteral(
                     "成绩正在导入.关闭窗口将取消本次导入,数据库和满分值设置保持导入前的样子.确定关闭吗?")),
                 2);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        ScoreStore store;
        QVERIFY(store.open(m_state.databasePath));
        QCOMPARE(store.fields()->size(), 6);
        QVERIFY(!QFile::exists(configPath(m_state.programDirectory)));
    }

    void headerErrorStopsAndRestoresTheWindow()
    {
        Rows rows = scores();
        rows[0][6] = QStringLiteral("语文");
        QVERIFY(!imported([&] {
            m_main->importer().importFiles({book(QStringLiteral("bad.xlsx"), {{QStringLiteral("S"), rows}})});
        }));
        QCOMPARE(m_notices->lastText(), QStringLiteral("第7列(G列)的学科名称\"语文\"重复,请重新设置."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("Excel表头设置出错"));
        QVERIFY(m_main->scoreGrid()->isVisible());
        QVERIFY(m_main->centralWidget()->isEnabled());
        ScoreStore store;
        QVERIFY(store.open(m_state.databasePath));
        QCOMPARE(store.fields()->size(), 6); // nothing stored, no columns added
    }

    // A sheet without 成绩名称 under a title: the exam is asked for (the title proposed), and the
    // preview shows what will be stored before anything is; cancelled there, nothing is.
    void sheetWithoutExamIsNamedAndPreviewed()
    {
        Rows rows = scores();
        for (QStringList &row : rows)
            row.removeFirst();
        rows.prepend({QStringLiteral("七年级期末考试成绩表")});
        const QString path = book(QStringLiteral("title.xlsx"), {{QStringLiteral("S"), rows}});
        const QByteArray before = stored();
        for (bool store : {false, true}) {
            m_notices->clear();
            m_notices->textAnswers = {QStringLiteral("期末")};
            m_notices->answers = {store};
            answerFullMarks({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")}, {});
            QCOMPARE(imported([&] { m_main->importer().importFiles({path}); }), store);
            QCOMPARE(m_notices->seen.first().kind, testing::RecordedNotice::Kind::TextPrompt);
            QCOMPARE(m_notices->seen.first().notice.text, importuitexts::askExam);
            bool previewed = false;
            for (const testing::RecordedNotice &n : m_notices->seen) {
                if (n.notice.title != importuitexts::previewTitle) continue;
                previewed = true;
                QVERIFY2(n.notice.text.contains(QStringLiteral("表头在第2行")), qPrintable(n.notice.text));
                QVERIFY2(n.notice.text.contains(QStringLiteral("考试:期末(3人).")),
                         qPrintable(n.notice.text));
            }
            QVERIFY(previewed);
            if (!store) QCOMPARE(stored(), before);
        }
        QCOMPARE(m_main->browse().lists().examList, QStringList{QStringLiteral("期末")});
    }

    // The window's own preview: the report as text and the first rows as a table with the
    // stored headers; Escape stores nothing, 保存 stores.
    void previewDialogShowsTheRowsAndAnswersStoreOrCancel()
    {
        ImportReport report;
        report.sheet = QStringLiteral("七年级");
        report.headerRow = 3;
        report.rowCount = 2;
        report.firstRows =
            CellTable({QStringLiteral("成绩名称"), QStringLiteral("姓名"), QStringLiteral("语文")});
        report.firstRows.appendRow({QStringLiteral("期中"), QStringLiteral("张三"), 98.0});
        report.firstRows.appendRow({QStringLiteral("期中"), QStringLiteral("李四"), 85.5});
        for (const bool store : {false, true}) {
            ImportPreview preview(report, importuitexts::previewTitle);
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            auto *table = preview.findChild<QTableWidget *>(QStringLiteral("预览表格"));
            QVERIFY(table);
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("语文"));
            QCOMPARE(table->item(1, 1)->text(), QStringLiteral("李四"));
            QCOMPARE(table->item(1, 2)->text(), QStringLiteral("85.5"));
            const auto *text = preview.findChild<QPlainTextEdit *>(QStringLiteral("导入报告"));
            QVERIFY(text && text->toPlainText().contains(QStringLiteral("表头在第3行")));
            QVERIFY(!text->toPlainText().contains(QStringLiteral("张三"))); // the rows are in the table only
            if (store) {
                const auto buttons = preview.findChildren<QPushButton *>();
                const auto save = std::find_if(buttons.begin(), buttons.end(), [](QPushButton *b) {
                    return b->text() == QStringLiteral("保存(&S)");
                });
                QVERIFY(save != buttons.end());
                QTest::mouseClick(*save, Qt::LeftButton);
            } else {
                QTest::keyClick(&preview, Qt::Key_Escape);
            }
            QCOMPARE(preview.result(), store ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
    }

    void sheetPickerChoosesOrStops()
    {
        const QString path = book(QStringLiteral("three.xlsx"), {{QStringLiteral("一"), scores()},
                                                                 {QStringLiteral("二"), scores().mid(0, 2)},
                                                                 {QStringLiteral("三"), {}}});
        // Closed without a choice.
        whenModal<SheetPicker>([](SheetPicker *picker) {
            QCOMPARE(picker->windowTitle(), QStringLiteral("Excel多张工作表选择"));
            // Each sheet by its number and name.
            QStringList items;
            for (int i = 0; i < picker->sheetBox()->count(); ++i)
                items.append(picker->sheetBox()->itemText(i));
            QCOMPARE(items, (QStringList{QStringLiteral("1  一"), QStringLiteral("2  二"),
                                         QStringLiteral("3  三"), QStringLiteral("全部")}));
            picker->close();
        });
        QVERIFY(!imported([&] { m_main->importer().importFiles({path}); }));
        QCOMPARE(m_notices->lastText(), QStringLiteral("没有选择工作表,无法导入."));

        // Sheet 2 chosen: its one row is stored.
        whenModal<SheetPicker>([this](SheetPicker *picker) {
            picker->sheetBox()->setCurrentIndex(1);
            emit picker->sheetBox()->activated(1);
            answerFullMarks({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")}, {});
        });
        QVERIFY(imported([&] { m_main->importer().importFiles({path}); }));
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩保存成功,共1条记录."));
    }

    void fullMarkWindowSaveRulesAndClosing()
    {
        const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学")};
        testing::RecordingHost host(*m_notices);
        FullMarkWindow w(*loadImportFullMarks(m_state.grade, subjects, FullMarkKeys{subjects}), &host);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("满分值设置及主要学科总分科目勾选"));
        QCOMPARE(w.markBox(1)->text(), QStringLiteral("语文"));
        QCOMPARE(w.captionBox(2)->text(), QStringLiteral("数学"));
        QVERIFY(w.captionBox(3)->isHidden());
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("语文满分未配置,无法计算三率."));
        QVERIFY(w.isVisible());
        // Closing without a save, configured or not, cancels the import: nothing to guard.
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(m_notices->seen.size(), 1);
        QCOMPARE(w.answer().action, FullMarkAnswer::Action::Cancel);
        QVERIFY(!QFile::exists(configPath(m_state.programDirectory))); // the window itself writes nothing
    }

    void settingsGroupSavesFullMarks()
    {
        {
            ScoreStore store;
            QVERIFY(store.open(m_state.databasePath));
            testing::GradeWriter grade(store);
            QVERIFY(
                grade.addSubjects({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("总分")}));
            // 数学 has no score yet, so the grid shows 语文 only; the group follows the table.
            QVERIFY(grade.addScores(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                                    QStringLiteral("张三"), {90, 0, 90}));
        }
        m_main->browse().fullLoad();
        testing::RecordingHost host(*m_notices);
        FullMarkGroup group(*m_main, &host);
        QSignalSpy saved(&group, &FullMarkGroup::saved);
        QCOMPARE(group.title(), QStringLiteral("满分值设置"));
        QCOMPARE(group.subjectBox(2)->text(), QStringLiteral("数学"));
        QVERIFY(group.subjectBox(3)->isHidden());
        group.markBox(1)->setText(QStringLiteral("语文"));
        QTest::mouseClick(group.changeButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("语文满分未配置,无法计算三率."));
        QCOMPARE(saved.count(), 0);
        group.markBox(1)->setText(QStringLiteral("120"));
        group.markBox(2)->setText(QStringLiteral("100"));
        group.subjectBox(1)->setChecked(true);
        QTest::mouseClick(group.changeButton(), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        const IniFile ini(configPath(m_state.programDirectory));
        QCOMPARE(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("3")), QStringLiteral("220"));
        QCOMPARE(ini.value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("4")), QStringLiteral("120"));

        reopenAs(UserRole::Guest);
        FullMarkGroup guest(*m_main, &host);
        QVERIFY(guest.subjects().isEmpty());
    }

    // A save that cannot be written is shown, the group stays open, Lssj.ini keeps its content;
    // a full mark out of range is refused before anything is written.
    void settingsGroupSaveThatFailsKeepsTheFile()
    {
        QVERIFY(gradeWithTwoSubjects());
        const QString ini = configPath(m_state.programDirectory);
        QByteArray before = "[一年级.mdb满分值]\n1=100\n2=100\n";
        for (int i = 0; i < 400; ++i)
            before += "; " + QByteArray(30, '-') + "\n";
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        testing::RecordingHost host(*m_notices);
        FullMarkGroup group(*m_main, &host);
        QSignalSpy saved(&group, &FullMarkGroup::saved);
        group.markBox(2)->setText(QStringLiteral("１５４５５６００００００００"));
        QTest::mouseClick(group.changeButton(), Qt::LeftButton);
        QCOMPARE(
            m_notices->lastText(),
            QStringLiteral("数学的满分值\"１５４５５６００００００００\"超出了范围,满分值应在0到10000之间."));
        group.markBox(2)->setText(QStringLiteral("150"));
        {
            testing::FileSizeLimit disk(8192); // writes past 8 KB fail, as on a full disk
            QTest::mouseClick(group.changeButton(), Qt::LeftButton);
        }
        QVERIFY2(
            m_notices->lastText().startsWith(QStringLiteral("满分值没有保存.设置无法保存到文件Lssj.ini:")),
            qPrintable(m_notices->lastText()));
        QCOMPARE(saved.count(), 0);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // The .xls reader program crashing, or running into its memory limit, is a damaged
    // workbook; the window goes on and imports the next workbook.
    void crashingReaderLeavesTheWindowWorking()
    {
        for (const QString name :
             {QStringLiteral("crashes_freexl.xls"), QStringLiteral("forged_dimensions.xls")}) {
            QVERIFY(!imported([&] {
                m_main->importer().importFiles({QStringLiteral(MARQIVO_TEST_DATA "/import/") + name});
            }));
            QCOMPARE(m_notices->lastText(), workbooktexts::damaged.arg(name));
            QVERIFY(m_main->scoreGrid()->isVisible());
        }

        const QString crashing = m_dir->filePath(QStringLiteral("crash.xls"));
        {
            QFile f(crashing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                    "abort"); // a compound file, to the eye
        }
        const XlsReaderOptions normal = xlsReaderOptions();
        setXlsReaderOptions({QStringLiteral(MARQIVO_FAKE_XLS_READER), 5000});
        const bool stored = imported([&] { m_main->importer().importFiles({crashing}); });
        setXlsReaderOptions(normal);
        QVERIFY(!stored);
        QCOMPARE(m_notices->lastText(), workbooktexts::damaged.arg(QStringLiteral("crash.xls")));
        QVERIFY(!m_main->importer().isRunning());

        answerFullMarks({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")}, {});
        QVERIFY(imported([&] {
            m_main->importer().importFiles(
                {book(QStringLiteral("a.xlsx"), {{QStringLiteral("S"), scores()}})});
        }));
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩保存成功,共3条记录."));
    }
};

QTEST_MAIN(ImportUiTest)
#include "test_import_ui.moc"
