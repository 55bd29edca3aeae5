// SPDX-License-Identifier: GPL-3.0-or-later
// "导出EXCEL" and "打印预览" from the main window: the export dialog and its notices, the print
// window's controls, settings and preview (its pages, zoom and printing), the PDF button with its
// progress and 取消, and the chart pages' direct print.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "data/inifile.h"
#include "output/freeprint.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/outputcontroller.h"
#include "ui/printpreview.h"
#include "ui/printwindow.h"
#include "ui/scoregrid.h"

using namespace marqivo;
using namespace marqivo::ui;

// Receives the URLs the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they were asked to be opened.
    QList<QUrl> urls;
public slots:
    // The slot's name is the one handed to QDesktopServices::setUrlHandler, which calls it for
    // each file: URL.
    void open(const QUrl &url) { urls.append(url); }
};

// The grade database and temporary folder are made once for the whole test case. init() builds a
// new guest main window and notice recorder before each test function, and cleanup() deletes them.
class OutputWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Session m_state;
    // Records every notice, file dialog and question the program shows, and answers them from the
    // scripted textAnswers and answers lists.
    testing::NoticeRecorder *m_notices = nullptr;
    MainWindow *m_main = nullptr;

    QString dirPath(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString settingsPath() const { return dirPath(QStringLiteral("成绩打印信息.ini")); }

    void chooseExam(const QString &exam)
    {
        QComboBox *selector = m_main->examSelector();
        // findText gives -1 for an unknown exam, which clears the selection instead of choosing
        // one.
        selector->setCurrentIndex(selector->findText(exam));
    }

    PrintWindow *openPrintWindow()
    {
        // The print command may open no window (the chart pages print directly), so the result can
        // be null. A window that never gets exposed only logs a warning.
        m_main->output().print();
        PrintWindow *w = m_main->output().printWindow();
        if (w && !QTest::qWaitForWindowExposed(w)) qWarning("the print window was not exposed");
        return w;
    }

    template <typename T> T *child(QWidget *w, const QString &name) { return w->findChild<T *>(name); }

    // A check box or radio button reacts to clicks on its indicator and caption only.
    static void clickBox(QAbstractButton *box)
    {
        // Clicks 6 pixels from the left edge at mid height, which lands on the indicator rather
        // than empty space to the right of the caption.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static int pdfPages(const QByteArray &pdf)
    {
        // Counts "/Type /Page" only when followed by a newline, carriage return or space, so the
        // page tree's "/Type /Pages" entries are not counted.
        return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "));
    }

    // A print window on a source of `rows` rows (姓名, 语文) that counts the rows read, set to
    // `perPage` rows a page and `orientation` (0 纵向, 1 横向).
    QPointer<PrintWindow> countingWindow(int rows, int perPage, std::shared_ptr<int> reads,
                                         int orientation = 0)
    {
        PrintJob job;
        // The source has rows + 1 rows, with row 0 as the heading, and two columns. Every read
        // increments the shared counter. The score is 50 + r % 50, so row 73 gives 50 + 23 = 73.
        job.source = {rows + 1, 2, [reads](int r) -> Result<QList<Cell>> {
                          ++*reads;
                          if (r == 0) return QList<Cell>{QStringLiteral("姓名"), QStringLiteral("语文")};
                          return QList<Cell>{QStringLiteral("学生%1").arg(r), 50 + r % 50};
                      }};
        job.settingsPath = settingsPath();
        // Parented to the main window so cleanup deletes it. The QPointer lets tests see when the
        // window deletes itself.
        QPointer<PrintWindow> w = new PrintWindow(std::move(job), m_main);
        w->show();
        // Rows per page and orientation are set through the widgets, as a user would, before any
        // report is built.
        child<QLineEdit>(w, QStringLiteral("行数编辑框"))->setText(QString::number(perPage));
        child<QComboBox>(w, QStringLiteral("打印方向组合框"))->setCurrentIndex(orientation);
        return w;
    }

    // Opens the preview of a print window and waits until its first page is shown.
    ReportPreview *openPreview(PrintWindow *w)
    {
        // 按钮1 opens the preview. Null is returned when no preview appears or it is never exposed.
        // The event pass afterwards lets the first page be painted.
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮1")), Qt::LeftButton);
        ReportPreview *preview = w->previewWindow();
        if (!preview || !QTest::qWaitForWindowExposed(preview)) return nullptr;
        QCoreApplication::processEvents();
        return preview;
    }

    static QString pageBoxText(ReportPreview *preview)
    {
        return preview->findChild<QSpinBox *>(QStringLiteral("页码框"))->text();
    }
    static QAction *previewAction(ReportPreview *preview, const QString &name)
    {
        return preview->findChild<QAction *>(name);
    }
    static QWidget *pageView(ReportPreview *preview)
    {
        return preview->findChild<QWidget *>(QStringLiteral("预览页"));
    }

    static void wheel(QWidget *view, int dy, Qt::KeyboardModifiers modifiers = {})
    {
        // The view is a scroll area, and wheel events are handled by its viewport, so they are
        // sent there at its centre.
        QWidget *target = static_cast<QAbstractScrollArea *>(view)->viewport();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // angleDelta of (0, dy): 120 is one notch, negative scrolls down and positive up. There is
        // no pixel delta and no scroll phase.
        QWheelEvent event(at, target->mapToGlobal(at), {}, QPoint(0, dy), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers synchronously, so the page or zoom has changed when wheel() returns.
        QApplication::sendEvent(target, &event);
    }

    // Clicks 取消 on the progress dialog as soon as it shows (the work runs inside the click that
    // started it, and lets events through between its pages).
    static void cancelProgressWhenShown(bool *clicked)
    {
        // The timer has no parent and fires on every event loop pass. It keeps looking until a
        // visible progress dialog with a button appears, then clicks it, stops and deletes itself.
        // A visible dialog without a button ends that pass only.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, clicked] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QProgressDialog *>(top); dialog && dialog->isVisible()) {
                    if (QPushButton *cancel = dialog->findChild<QPushButton *>()) {
                        *clicked = cancel->text() == QStringLiteral("取消");
                        QTest::mouseClick(cancel, Qt::LeftButton);
                        timer->stop();
                        timer->deleteLater();
                    }
                    return;
                }
        });
        timer->start(0);
    }

private slots:
    void initTestCase() { QVERIFY(testing::buildGrade(dirPath(QStringLiteral("一年级.mdb")))); }

    void init()
    {
        // Each test starts with no stored print settings. Tests that need some write them after
        // init().
        QFile::remove(settingsPath());
        m_notices = new testing::NoticeRecorder;
        m_state = testing::sessionState(m_dir.path(), UserRole::Guest);
        m_main = new MainWindow(m_state, *m_notices);
        m_main->show();
        // Notices raised while the main window was built are dropped, so indices in seen start
        // from the test's own actions.
        m_notices->clear();
    }

    void cleanup()
    {
        // The main window, built on the recorder, is deleted before the recorder.
        delete m_main;
        m_main = nullptr;
        delete m_notices;
    }

    // ---- export ----------------------------------------------------------------------------

    void exportWritesEveryRowAndColumnOfTheGrid_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // typed is the name given to the file dialog and written the file expected on disk. A name
        // with no suffix gets .xlsx, so 导出2 becomes 导出2.xlsx.
        QTest::newRow("csv") << "导出.csv"
                             << "导出.csv";
        QTest::newRow("xlsx") << "导出.xlsx"
                              << "导出.xlsx";
        QTest::newRow("no suffix") << "导出2"
                                   << "导出2.xlsx";
    }

    void exportWritesEveryRowAndColumnOfTheGrid()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        ScoreGrid *grid = m_main->scoreGrid();
        QVERIFY(grid->gridRowCount() > 2);
        // A zero column width and row height hide grid column 2 and row 1. The CSV is still
        // compared with the full table(), so hidden ones must be written.
        grid->setGridColumnWidth(2, 0); // hidden ones are exported too
        grid->setGridRowHeight(1, 0);
        // The first answer fills the file dialog, and false declines the later question about
        // opening the file.
        m_notices->textAnswers = {dirPath(typed)};
        m_notices->answers = {false};
        m_main->output().exportTable();

        // Exactly three notices in order: the file dialog, a timed 导出完成. notice titled 操作提示, then
        // the question about opening the file.
        QCOMPARE(m_notices->seen.size(), 3);
        QCOMPARE(m_notices->seen[0].kind, testing::RecordedNotice::Kind::FileDialog);
        QCOMPARE(m_notices->seen[1].notice.text, QStringLiteral("导出完成."));
        QCOMPARE(m_notices->seen[1].notice.title, QStringLiteral("操作提示"));
        QCOMPARE(m_notices->seen[1].notice.kind, Notice::Kind::Timed);
        QCOMPARE(m_notices->seen[2].kind, testing::RecordedNotice::Kind::Question);
        QCOMPARE(m_notices->seen[2].notice.text, QStringLiteral("是否用默认程序打开导出的文件?"));
        QVERIFY(QFileInfo::exists(dirPath(written)));
        if (written.endsWith(QLatin1String(".csv")))
            QCOMPARE(readAll(dirPath(written)), QByteArray("\xEF\xBB\xBF") + toCsv(grid->table()));
        else
            QVERIFY(readAll(dirPath(written)).startsWith("PK"));
    }

    void exportOffersToOpenTheFile()
    {
        UrlCatcher catcher;
        // file: URLs go to the catcher instead of the desktop while the test runs. The handler is
        // removed afterwards so later tests are unaffected.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        m_notices->textAnswers = {dirPath(QStringLiteral("打开.xlsx"))};
        m_notices->answers = {true};
        m_main->output().exportTable();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dirPath(QStringLiteral("打开.xlsx")))});
    }

    void exportDoesNothingWhenCancelledOrOnAChartPage()
    {
        // An empty answer stands for a cancelled file dialog. Only the dialog is recorded, with no
        // notice or question after it.
        m_notices->textAnswers = {QString()};
        m_main->output().exportTable();
        QCOMPARE(m_notices->seen.size(), 1);
        QCOMPARE(m_notices->seen[0].kind, testing::RecordedNotice::Kind::FileDialog);

        // On both chart pages the export shows nothing at all, not even the file dialog, and
        // writes no file.
        for (int page : {int(MainWindow::BarChartPage), int(MainWindow::RankLinePage)}) {
            m_main->selectPage(page);
            m_notices->clear();
            m_notices->textAnswers = {dirPath(QStringLiteral("图.xlsx"))};
            m_main->output().exportTable();
            QVERIFY(m_notices->seen.isEmpty());
            QVERIFY(!QFileInfo::exists(dirPath(QStringLiteral("图.xlsx"))));
        }
    }

    void exportAsksBeforeReplacingAFileTheDialogDidNotAskAbout()
    {
        const QString existing = dirPath(QStringLiteral("旧.xlsx"));
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // The dialog is answered with 旧, which gains .xlsx and names an existing file the dialog
        // never asked about. The program asks before replacing it, and false keeps the old bytes.
        m_notices->textAnswers = {dirPath(QStringLiteral("旧"))};
        m_notices->answers = {false};
        m_main->output().exportTable();
        QCOMPARE(m_notices->seen.size(), 2);
        QCOMPARE(m_notices->seen[1].kind, testing::RecordedNotice::Kind::Question);
        QCOMPARE(m_notices->seen[1].notice.text, QStringLiteral("文件旧.xlsx已经存在,是否替换?"));
        QCOMPARE(readAll(existing), QByteArray("old"));
    }

    void exportReportsAFileThatCannotBeWritten()
    {
        // A path inside a folder that does not exist; the second notice is the failure, titled 失败.
        m_notices->textAnswers = {dirPath(QStringLiteral("没有这个文件夹/成绩.xlsx"))};
        m_main->output().exportTable();
        QCOMPARE(m_notices->seen.size(), 2);
        QCOMPARE(m_notices->seen[1].notice.title, QStringLiteral("失败"));
        QVERIFY(m_notices->seen[1].notice.text.startsWith(QStringLiteral("导出失败,文件无法写入:")));
    }

    // ---- print window ----------------------------------------------------------------------

    void printWindowOpensWithTheGridsColumnsAndTheDerivedTitle()
    {
        // Stored title, line style and paper. The title box still shows the title derived from
        // exam and page, while line style 3 and paper 4 (#B5纸) are restored. The other expected
        // values are the ones shown when their keys are absent.
        IniFile(settingsPath())
            .setValues(printtexts::section, {{QStringLiteral("标题"), QStringLiteral("旧标题")},
                                             {QStringLiteral("线型"), QStringLiteral("3")},
                                             {QStringLiteral("纸型"), QStringLiteral("4")}});
        chooseExam(QStringLiteral("期中"));
        PrintWindow *w = openPrintWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("高级表格自由打印"));
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("标题编辑框"))->text(),
                 QStringLiteral("期中成绩汇总窗口"));
        QListWidget *list = child<QListWidget>(w, QStringLiteral("选择列表框"));
        const QStringList header = m_main->scoreGrid()->table().header();
        QCOMPARE(list->count(), int(header.size()));
        for (int i = 0; i < list->count(); ++i) {
            QCOMPARE(list->item(i)->text(), header[i]);
            QCOMPARE(list->item(i)->checkState(), Qt::Checked);
        }
        QVERIFY(child<QRadioButton>(w, QStringLiteral("线型3"))->isChecked());
        QCOMPARE(child<QComboBox>(w, QStringLiteral("纸型组合框"))->currentText(), QStringLiteral("#B5纸"));
        QCOMPARE(child<QComboBox>(w, QStringLiteral("打印方向组合框"))->currentText(),
                 QStringLiteral("#横向"));
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("字体编辑框"))->text(), QStringLiteral("黑体,22"));
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("行数编辑框"))->text(), QStringLiteral("25"));
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("编辑框1"))->text(), QStringLiteral("60"));
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("编辑框2"))->text(), QStringLiteral("100"));
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("字体大小"))->text(), QStringLiteral("42"));
        QVERIFY(!child<QLabel>(w, QStringLiteral("标签7"))->isVisible());
        // For a look at the window's layout.
        w->grab().save(QStringLiteral(MARQIVO_BUILD_DIR "/printwindow.png"));

        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮2")), Qt::LeftButton);
        // 按钮2 closes the window. It is deleted later, hence the retrying check.
        QTRY_VERIFY(!m_main->output().printWindow());
    }

    void everyGridPageOpensThePrintWindowWithItsTitle_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        // Each page's title is the exam name followed by that page's suffix.
        QTest::newRow("三率") << int(MainWindow::ThreeRatePage) << "期末三率统计窗口";
        QTest::newRow("均分") << int(MainWindow::AveragePage) << "期末平均分统计窗口";
        QTest::newRow("极值") << int(MainWindow::ExtremePage) << "期末极值查询窗口";
    }

    void everyGridPageOpensThePrintWindowWithItsTitle()
    {
        QFETCH(int, page);
        QFETCH(QString, title);
        chooseExam(QStringLiteral("期末"));
        m_main->selectPage(page);
        PrintWindow *w = openPrintWindow();
        QVERIFY(w);
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("标题编辑框"))->text(), title);
        QCOMPARE(child<QListWidget>(w, QStringLiteral("选择列表框"))->count(),
                 m_main->grid(page)->gridColumnCount());
        // A second print command replaces the window.
        QPointer<PrintWindow> first = w;
        QVERIFY(openPrintWindow() != nullptr);
        QTRY_VERIFY(first.isNull());
    }

    void storedColumnChoiceAndLineStyleAreRestored_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("checkedStyle");
        QTest::addColumn<bool>("matching");
        QTest::newRow("style 2, choice of this grid") << "2"
                                                      << "线型2" << true;
        QTest::newRow("style 7, choice of another grid") << "7"
                                                         << "线型1" << false;
    }

    void storedColumnChoiceAndLineStyleAreRestored()
    {
        QFETCH(QString, style);
        QFETCH(QString, checkedStyle);
        QFETCH(bool, matching);
        const int columns = m_main->scoreGrid()->gridColumnCount();
        // One stored flag per column when matching, one extra otherwise. For 10 columns the
        // non-matching list has 11 entries, is treated as another grid's, and every column stays
        // checked. Line style 7 falls back to 线型1.
        QList<bool> stored(columns + (matching ? 0 : 1), true);
        stored[1] = false;
        IniFile(settingsPath())
            .setValues(printtexts::section, {{QStringLiteral("线型"), style},
                                             {QStringLiteral("打印字段"), columnChoiceText(stored)},
                                             {QStringLiteral("全选"), QStringLiteral("真")}});
        PrintWindow *w = openPrintWindow();
        QVERIFY(child<QRadioButton>(w, checkedStyle)->isChecked());
        // 全选 真 checks the select-all box without overriding the stored flags, so item 1 is still
        // unchecked when the stored choice matches.
        QVERIFY(child<QCheckBox>(w, QStringLiteral("全部选择框"))->isChecked());
        QListWidget *list = child<QListWidget>(w, QStringLiteral("选择列表框"));
        QCOMPARE(list->item(1)->checkState(), matching ? Qt::Unchecked : Qt::Checked);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    }

    void selectAllChecksOrUnchecksEveryColumnAndNoColumnBuildsNothing()
    {
        PrintWindow *w = openPrintWindow();
        QCheckBox *all = child<QCheckBox>(w, QStringLiteral("全部选择框"));
        QListWidget *list = child<QListWidget>(w, QStringLiteral("选择列表框"));
        // Each click on select-all toggles it and sets every item to match: checked gives all
        // columns, unchecked gives none.
        clickBox(all); // checked: every item checked
        QCOMPARE(w->chosenColumns().size(), list->count());
        clickBox(all); // unchecked: none
        QVERIFY(w->chosenColumns().isEmpty());
        // With no column chosen, preview only raises a 温馨提示 notice. The window stays open and no
        // preview is made.
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮1")), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("当前没有可打印的内容，请选择要打印的列。"));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("温馨提示"));
        QVERIFY(w->isVisible());
        QVERIFY(!w->previewWindow());
        QVERIFY(!child<QLabel>(w, QStringLiteral("标签7"))->isVisible());
    }

    void previewBuildsTheReportAndClosingItClosesTheWindow()
    {
        chooseExam(QStringLiteral("期中"));
        QPointer<PrintWindow> w = openPrintWindow();
        QListWidget *list = child<QListWidget>(w, QStringLiteral("选择列表框"));
        // Only the 姓名 and 语文 columns stay checked.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(list->item(i)->text() == QStringLiteral("姓名") ||
                                                 list->item(i)->text() == QStringLiteral("语文")
                                             ? Qt::Checked
                                             : Qt::Unchecked);
        clickBox(child<QCheckBox>(w, QStringLiteral("序号")));
        // A font size that is not a number. The report is still built, and its body cells come out
        // at font height 16.
        child<QLineEdit>(w, QStringLiteral("字体大小"))->setText(QStringLiteral("abc"));
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮1")), Qt::LeftButton);

        QVERIFY(w->report().has_value());
        const ReportTable &t = *w->report();
        // Report cells are indexed from 1. The title is at row 3 column 2, the heading row is row
        // 5 from column 2 (序号 first), and the body starts at row 6. With 40 body rows the table
        // has 45 rows and row 45 shows serial "40".
        QCOMPARE(t.text(3, 2), QStringLiteral("期中成绩汇总窗口"));
        QCOMPARE(t.text(5, 2), QStringLiteral("序号"));
        QCOMPARE(t.text(5, 3), QStringLiteral("姓名"));
        QCOMPARE(t.text(5, 4), QStringLiteral("语文"));
        QCOMPARE(t.columnWidth(3), 150);
        QCOMPARE(t.columnWidth(4), 100);
        // Body rows are the grid rows minus its heading row.
        const int rows = m_main->scoreGrid()->gridRowCount() - 1;
        QCOMPARE(t.rowCount(), 5 + rows);
        QCOMPARE(t.text(5 + rows, 2), QString::number(rows));
        QCOMPARE(t.text(6, 3), m_main->scoreGrid()->getCell(1, 4));
        QCOMPARE(t.cell(6, 3).fontHeight, 16);
        QCOMPARE(w->windowTitle(), QStringLiteral("期中成绩汇总窗口"));

        ReportPreview *preview = w->previewWindow();
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("打印预览"));
        QVERIFY(preview->isVisible());
        // The preview takes over: the print window is hidden while it shows.
        QVERIFY(!w->isVisible());
        // Not asked to save: only 保存配置 is written.
        const IniFile ini(settingsPath());
        // Without 保存配置 checked, only that key is written, with the value 假.
        QCOMPARE(ini.keys(printtexts::section), QStringList{QStringLiteral("保存配置")});
        QCOMPARE(ini.value(printtexts::section, QStringLiteral("保存配置")), QStringLiteral("假"));

        preview->close();
        // Closing the preview deletes the print window too, and the controller no longer holds
        // one.
        QTRY_VERIFY(w.isNull());
        QVERIFY(!m_main->output().printWindow());
    }

    void previewWithSaveSettingsWritesEveryKey()
    {
        PrintWindow *w = openPrintWindow();
        // With 保存配置 checked, the preview writes all 13 keys, including the changes made here.
        clickBox(child<QCheckBox>(w, QStringLiteral("保存配置")));
        clickBox(child<QRadioButton>(w, QStringLiteral("线型4")));
        child<QComboBox>(w, QStringLiteral("打印方向组合框"))->setCurrentIndex(0);
        child<QListWidget>(w, QStringLiteral("选择列表框"))->item(0)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮1")), Qt::LeftButton);
        const IniFile ini(settingsPath());
        QCOMPARE(ini.keys(printtexts::section).size(), 13);
        QCOMPARE(ini.value(printtexts::section, QStringLiteral("线型")), QStringLiteral("4"));
        QCOMPARE(ini.value(printtexts::section, QStringLiteral("打印方向")), QStringLiteral("0"));
        QCOMPARE(ini.value(printtexts::section, QStringLiteral("保存配置")), QStringLiteral("真"));
        QVERIFY(
            ini.value(printtexts::section, QStringLiteral("打印字段")).startsWith(QStringLiteral("0,1,")));
        // The orientation chosen in the window also reaches the built report's print settings.
        QCOMPARE(w->report()->printSettings().orientation, 0);
        w->previewWindow()->close();
    }

    // Opened from the main window and left as it opens, the print window builds the report that
    // marqivo-cli print writes for the same page: one setup, one build.
    void unchangedPrintWindowBuildsTheCommandLinesReport()
    {
        // Stored settings the window must take up unchanged: line style 3, the second column off,
        // serial numbers on, font 宋体,18 and an empty 行数.
        IniFile(settingsPath())
            .setValues(printtexts::section,
                       {{QStringLiteral("线型"), QStringLiteral("3")},
                        {QStringLiteral("打印字段"), QStringLiteral("1,0,1,1,1,1,1,1,1,1")},
                        {QStringLiteral("是否序号"), QStringLiteral("真")},
                        {QStringLiteral("字体"), QStringLiteral("宋体,18")},
                        {QStringLiteral("行数"), QStringLiteral("")}});
        chooseExam(QStringLiteral("期中"));
        m_main->selectPage(MainWindow::AveragePage);
        // Tool bar action 4 is triggered before the grid's table is taken, so the expected report
        // and the window are built from the same grid.
        m_main->toolbarAction(4)->trigger();
        const CellTable table = m_main->grid(MainWindow::AveragePage)->table();
        // The expected report is built straight from the table, the settings file, the exam and
        // the page title, with no window involved.
        const ReportBuild expected = pageReport(table, settingsPath(), QStringLiteral("期中"),
                                                MainWindow::pageTitle(MainWindow::AveragePage));
        QVERIFY(expected.table);
        PrintWindow *w = openPrintWindow();
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮1")), Qt::LeftButton);
        QVERIFY(w->report());
        const ReportTable &a = *w->report();
        const ReportTable &b = *expected.table;
        QCOMPARE(a.rowCount(), b.rowCount());
        QCOMPARE(a.columnCount(), b.columnCount());
        QCOMPARE(a.text(3, 2), QStringLiteral("期中平均分统计窗口"));
        QCOMPARE(a.text(5, 3), QStringLiteral("班/名"));
        QCOMPARE(a.text(5, 4), QStringLiteral("语文")); // 人/次 left out by 打印字段
        // Every row height and every cell's text, font, alignment and borders are compared, from
        // index 1 to the last row and column.
        for (int r = 1; r <= a.rowCount(); ++r) {
            QCOMPARE(a.rowHeight(r), b.rowHeight(r));
            for (int c = 1; c <= a.columnCount(); ++c) {
                const ReportCell &x = a.cell(r, c), &y = b.cell(r, c);
                QCOMPARE(x.text, y.text);
                QCOMPARE(x.fontName, y.fontName);
                QCOMPARE(x.fontHeight, y.fontHeight);
                QCOMPARE(x.alignment, y.alignment);
                QCOMPARE(x.borders, y.borders);
            }
        }
        for (int c = 1; c <= a.columnCount(); ++c)
            QCOMPARE(a.columnWidth(c), b.columnWidth(c));
        // Rows per page, scale and paper are compared; the other print settings fields are not.
        QCOMPARE(a.printSettings().rowsPerPage, b.printSettings().rowsPerPage);
        QCOMPARE(a.printSettings().scale, b.printSettings().scale);
        QCOMPARE(a.printSettings().paper, b.printSettings().paper);
        w->previewWindow()->close();
    }

    void pdfButtonWritesTheReport()
    {
        PrintWindow *w = openPrintWindow();
        // Given without a suffix, the file is expected at the same path with .pdf added.
        const QString pdf = dirPath(QStringLiteral("报表"));
        m_notices->textAnswers = {pdf};
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮PDF")), Qt::LeftButton);
        QVERIFY(readAll(pdf + QStringLiteral(".pdf")).startsWith("%PDF"));
        QCOMPARE(m_notices->lastText(), QStringLiteral("PDF文件已生成."));
        // Writing the PDF leaves the print window open.
        QVERIFY(w->isVisible());
    }

    // The print window offers the columns from the header row alone; the body is read when the
    // report is built and painted, and a source that fails then ends the print with its reason:
    // no file, and nothing said to be done.
    void printWindowReadsTheHeadingsAloneAndAFailingSourceEndsThePrint_data()
    {
        // Which read of row 3 fails; the rows are more than a report keeps, so painting reads them again.
        QTest::addColumn<int>("failingRead");
        QTest::addColumn<QString>("said");
        const QString reason = QStringLiteral("读取成绩失败:数据库文件已损坏");
        QTest::newRow("while built") << 1 << reason;
        // A failure while painting is reported as the PDF write failure for the path, a newline,
        // then the source's reason. %1 is replaced by the real path when compared.
        QTest::newRow("while painted") << 2 << QStringLiteral("PDF文件无法写入:%1\n") + reason;
    }

    void printWindowReadsTheHeadingsAloneAndAFailingSourceEndsThePrint()
    {
        QFETCH(int, failingRead);
        QFETCH(QString, said);
        // Records the index of every row read, in order, including repeats.
        auto reads = std::make_shared<QList<int>>();
        PrintJob job;
        // 3001 rows: heading plus 3000 body rows. Row 3 fails once it has been read failingRead
        // times. With 1 the first read fails, while building; with 2 the build succeeds and the
        // second read fails, while painting.
        job.source = {3001, 2, [reads, failingRead](int r) -> Result<QList<Cell>> {
                          reads->append(r);
                          if (r == 0) return QList<Cell>{QStringLiteral("姓名"), QStringLiteral("语文")};
                          if (r == 3 && reads->count(3) >= failingRead)
                              return fail(QStringLiteral("读取成绩失败:数据库文件已损坏"));
                          return QList<Cell>{QStringLiteral("学生%1").arg(r), 80 + r};
                      }};
        job.settingsPath = settingsPath();
        QPointer<PrintWindow> w = new PrintWindow(std::move(job), m_main);
        w->show();
        // Opening the window reads only the heading row 0.
        QCOMPARE(*reads, QList<int>{0});
        QListWidget *list = child<QListWidget>(w, QStringLiteral("选择列表框"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("语文"));

        const QString pdf = dirPath(QStringLiteral("坏的报表"));
        m_notices->textAnswers = {pdf};
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮PDF")), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(),
                 QString(said).replace(QStringLiteral("%1"), pdf + QStringLiteral(".pdf")));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("失败"));
        // No PDF is left at the path after a failed read, and the window stays open.
        QVERIFY(!QFile::exists(pdf + QStringLiteral(".pdf")));
        QVERIFY(w->isVisible());
        w->close();
    }

    // The print window reads the rows the grid holds; a grid loaded anew closes it (and its
    // preview) instead of leaving it with rows that are gone.
    void reloadingTheGridClosesItsPrintWindow()
    {
        chooseExam(QStringLiteral("期中"));
        QPointer<PrintWindow> w = openPrintWindow();
        QVERIFY(w);
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮1")), Qt::LeftButton);
        QPointer<ReportPreview> preview = w->previewWindow();
        QVERIFY(preview);
        // Choosing another exam reloads the grid. Both the window and its preview are deleted,
        // hence the retrying check.
        chooseExam(QStringLiteral("期末"));
        QTRY_VERIFY(w.isNull());
        QVERIFY(preview.isNull());
    }

    // ---- the preview ---------------------------------------------------------------------------

    // Pages are turned from the tool bar, the page box, the keys and the wheel; the box says
    // which page of how many, and the buttons that lead nowhere are off.
    void previewShowsPageOneOfAllAndTurnsPages()
    {
        auto reads = std::make_shared<int>(0);
        // 95 rows at 10 a page make 10 pages, the last holding 5 rows.
        QPointer<PrintWindow> w = countingWindow(95, 10, reads);
        ReportPreview *preview = openPreview(w);
        QVERIFY(preview);
        QCOMPARE(preview->pageCount(), 10);
        QCOMPARE(preview->currentPage(), 1);
        QCOMPARE(pageBoxText(preview), QStringLiteral("第 1 页 / 共 10 页"));
        QVERIFY(!previewAction(preview, QStringLiteral("上一页"))->isEnabled());
        QVERIFY(!previewAction(preview, QStringLiteral("首页"))->isEnabled());

        QSpinBox *box = preview->findChild<QSpinBox *>(QStringLiteral("页码框"));
        QWidget *view = pageView(preview);
        // Each step's action and the page expected after it. Steps run in order, so each starts
        // from the page the previous one left.
        const struct
        {
            const char *what;
            std::function<void()> act;
            int page;
        } steps[] = {
            {"下一页", [&] { previewAction(preview, QStringLiteral("下一页"))->trigger(); }, 2},
            {"PgDn", [&] { QTest::keyClick(view, Qt::Key_PageDown); }, 3},
            {"End", [&] { QTest::keyClick(view, Qt::Key_End); }, 10},
            {"PgDn on the last page", [&] { QTest::keyClick(view, Qt::Key_PageDown); }, 10},
            {"PgUp", [&] { QTest::keyClick(view, Qt::Key_PageUp); }, 9},
            {"Home", [&] { QTest::keyClick(view, Qt::Key_Home); }, 1},
            {"wheel down, page fitted", [&] { wheel(view, -120); }, 2},
            {"wheel up", [&] { wheel(view, 120); }, 1},
            {"wheel up on the first page", [&] { wheel(view, 120); }, 1},
            {"page box",
             [&] {
                 box->selectAll();
                 QTest::keyClicks(box, QStringLiteral("7"));
                 QTest::keyClick(box, Qt::Key_Return);
             },
             7},
            {"page box with no such page",
             [&] {
                 box->selectAll();
                 QTest::keyClicks(box, QStringLiteral("0"));
                 QTest::keyClick(box, Qt::Key_Return);
             },
             7},
            {"末页", [&] { previewAction(preview, QStringLiteral("末页"))->trigger(); }, 10},
            {"上一页", [&] { previewAction(preview, QStringLiteral("上一页"))->trigger(); }, 9},
            {"首页", [&] { previewAction(preview, QStringLiteral("首页"))->trigger(); }, 1},
        };
        // After every step the page box reads 第 n 页 / 共 10 页. 下一页 is enabled only before page 10
        // and 上一页 only after page 1.
        for (const auto &step : steps) {
            step.act();
            QCOMPARE(preview->currentPage(), step.page);
            QCOMPARE(pageBoxText(preview), QStringLiteral("第 %1 页 / 共 10 页").arg(step.page));
            QCOMPARE(previewAction(preview, QStringLiteral("下一页"))->isEnabled(), step.page < 10);
            QCOMPARE(previewAction(preview, QStringLiteral("上一页"))->isEnabled(), step.page > 1);
        }

        // Zoomed in past the window, the wheel scrolls the page before it turns it.
        preview->setZoom(3.0);
        auto *bar = static_cast<QAbstractScrollArea *>(view)->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        wheel(view, -120);
        QCOMPARE(preview->currentPage(), 1);
        QVERIFY(bar->value() > 0);
        bar->setValue(bar->maximum());
        wheel(view, -120);
        QCOMPARE(preview->currentPage(), 2);
        QCOMPARE(bar->value(), 0);
        wheel(view, 120);
        QCOMPARE(preview->currentPage(), 1);
        QCOMPARE(bar->value(), bar->maximum());

        // Escape closes the preview, which also deletes the print window.
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY(w.isNull());
    }

    // Only the pages shown are painted, and only a few are held: going to the last page of a long
    // report paints that page and reads only the rows near it, and turning page after page keeps
    // no more than a few painted.
    void previewPaintsOnlyThePagesInView()
    {
        const int rows = 3000;
        auto reads = std::make_shared<int>(0);
        // 3000 rows at 10 a page make 300 pages.
        QPointer<PrintWindow> w = countingWindow(rows, 10, reads);
        ReportPreview *preview = openPreview(w);
        QVERIFY(preview);
        QCOMPARE(preview->pageCount(), 300);
        // Only page 1 is painted when the preview opens.
        QTRY_COMPARE(preview->pagesPainted(), 1);
        const int readsBefore = *reads;
        QTest::keyClick(pageView(preview), Qt::Key_End);
        QCOMPARE(preview->currentPage(), 300);
        QTRY_COMPARE(preview->pagesPainted(), 2);
        // The jump to the last page may read at most 600 rows, bounding how much of the source is
        // touched.
        QVERIFY2(*reads - readsBefore <= 600, qPrintable(QString::number(*reads - readsBefore)));
        // Twelve PgUp steps from page 300 reach page 288. At most 3 painted pages are held at any
        // point.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(pageView(preview), Qt::Key_PageUp);
            QCoreApplication::processEvents();
            QVERIFY(preview->pagesHeld() <= 3);
        }
        QCOMPARE(preview->currentPage(), 288);
        // Going back to a page still held paints nothing anew.
        const int painted = preview->pagesPainted();
        // PgDn goes back to page 289, which is still held, so no page is painted again.
        QTest::keyClick(pageView(preview), Qt::Key_PageDown);
        QCoreApplication::processEvents();
        QCOMPARE(preview->pagesPainted(), painted);
        preview->close();
        QTRY_VERIFY(w.isNull());
    }

    // A source row that cannot be read when its page comes into view is told once, with its
    // reason, and the report does not print. The rows are more than a report keeps, so the first
    // page reads its rows again.
    void previewTellsOfRowsThatCannotBeRead()
    {
        auto reads = std::make_shared<int>(0);
        PrintJob job;
        job.source = {3001, 2, [reads](int r) -> Result<QList<Cell>> {
                          if (r == 0) return QList<Cell>{QStringLiteral("姓名"), QStringLiteral("语文")};
                          // reads counts only reads of row 3, because the increment runs only when
                          // r is 3. Row 3 fails from its second read on: the first is taken while
                          // building, the next when page 1 is painted.
                          if (r == 3 && ++*reads >= 2)
                              return fail(QStringLiteral("读取成绩失败:数据库文件已损坏"));
                          return QList<Cell>{QStringLiteral("学生%1").arg(r), 80};
                      }};
        job.settingsPath = settingsPath();
        QPointer<PrintWindow> w = new PrintWindow(std::move(job), m_main);
        w->show();
        child<QLineEdit>(w, QStringLiteral("行数编辑框"))->setText(QStringLiteral("10"));
        const int notices = int(m_notices->seen.size());
        ReportPreview *preview = openPreview(w);
        QVERIFY(preview);
        // One 失败 notice with the reason appears once page 1 is painted.
        QTRY_COMPARE(int(m_notices->seen.size()), notices + 1);
        QCOMPARE(m_notices->lastText(), QStringLiteral("无法打印:读取成绩失败:数据库文件已损坏"));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("失败"));
        // Going to the last page and back brings page 1 into view again without a second notice.
        QTest::keyClick(pageView(preview), Qt::Key_End);
        QTest::keyClick(pageView(preview), Qt::Key_Home);
        QCoreApplication::processEvents();
        QCOMPARE(int(m_notices->seen.size()), notices + 1);

        const QString pdf = dirPath(QStringLiteral("坏的打印.pdf"));
        QFile::remove(pdf);
        // Replaces the printer dialog: output goes to a PDF file and the totals passed in are
        // ignored.
        preview->setPrinterChooser([&](QPrinter &printer, int, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        previewAction(preview, QStringLiteral("打印"))->trigger();
        // Printing reports the same reason as a new notice, and prints nothing.
        QCOMPARE(m_notices->lastText(), QStringLiteral("无法打印:读取成绩失败:数据库文件已损坏"));
        QCOMPARE(int(m_notices->seen.size()), notices + 2);
        preview->close();
        QTRY_VERIFY(w.isNull());
    }

    // The page is shown in the report's orientation; fit page shows it whole, fit width fills
    // the width, and the zoom steps by the buttons and Ctrl+wheel.
    void previewShowsTheReportsOrientationAndZooms_data()
    {
        QTest::addColumn<int>("orientation");
        // Orientation index 0 is portrait, 1 landscape.
        QTest::newRow("纵向") << 0;
        QTest::newRow("横向") << 1;
    }

    void previewShowsTheReportsOrientationAndZooms()
    {
        QFETCH(int, orientation);
        auto reads = std::make_shared<int>(0);
        QPointer<PrintWindow> w = countingWindow(30, 10, reads, orientation);
        ReportPreview *preview = openPreview(w);
        QVERIFY(preview);
        // A fixed window size so the fitted sheet is measured against a known viewport.
        preview->resize(900, 700);
        preview->fitPage();
        QCoreApplication::processEvents();
        auto *view = static_cast<QAbstractScrollArea *>(pageView(preview));
        // The white sheet on the grey: wider than tall when landscape.
        const QImage shot = view->viewport()->grab().toImage();
        QRect sheet;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == qRgb(255, 255, 255)) sheet |= QRect(x, y, 1, 1);
        QVERIFY(!sheet.isEmpty());
        QCOMPARE(sheet.width() > sheet.height(), orientation == 1);
        QVERIFY(sheet.width() <= view->viewport()->width() && sheet.height() <= view->viewport()->height());
        // Fit page shows the whole sheet inside the viewport, filling more than 90% of its width
        // or of its height, with no vertical scrolling.
        QVERIFY(sheet.width() > view->viewport()->width() * 0.9 ||
                sheet.height() > view->viewport()->height() * 0.9);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);

        const double whole = preview->zoom();
        previewAction(preview, QStringLiteral("适合宽度"))->trigger();
        QVERIFY(previewAction(preview, QStringLiteral("适合宽度"))->isChecked());
        QVERIFY(!previewAction(preview, QStringLiteral("适合页面"))->isChecked());
        // Fit width zooms at least as far as fit page, and leaves no horizontal scroll range.
        QVERIFY(preview->zoom() >= whole);
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        const double fitted = preview->zoom();
        previewAction(preview, QStringLiteral("放大"))->trigger();
        // 放大 multiplies the zoom by exactly 1.25 and clears fit width. Ctrl with the wheel down
        // steps back: 0.8 becomes 1.0, then 0.8 again, and the page is not turned.
        QCOMPARE(preview->zoom(), fitted * 1.25);
        QVERIFY(!previewAction(preview, QStringLiteral("适合宽度"))->isChecked());
        wheel(view, -120, Qt::ControlModifier);
        QCOMPARE(preview->zoom(), fitted);
        QCOMPARE(preview->currentPage(), 1);
        // The zoom label shows the rounded percentage, for example 80%.
        QCOMPARE(preview->findChild<QLabel *>(QStringLiteral("缩放比例"))->text(),
                 QStringLiteral("%1%").arg(qRound(fitted * 100)));
        preview->close();
        QTRY_VERIFY(w.isNull());
    }

    // 打印 prints the pages the printer choice asks for through the report's painting; 取消
    // during the print drops the job and says so (a job of one page is done by then).
    void previewPrintsTheChosenPages_data()
    {
        QTest::addColumn<int>("range"); // QPrinter::PrintRange
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<int>("pages");
        // 40 rows at 10 a page give 4 pages: all prints 4, 2-3 and 1,4 print 2, and the current
        // page (3) prints 1.
        QTest::newRow("all") << int(QPrinter::AllPages) << QString() << 4;
        QTest::newRow("2-3") << int(QPrinter::PageRange) << QStringLiteral("2-3") << 2;
        QTest::newRow("1,4") << int(QPrinter::PageRange) << QStringLiteral("1,4") << 2;
        QTest::newRow("current") << int(QPrinter::CurrentPage) << QString() << 1;
    }

    void previewPrintsTheChosenPages()
    {
        QFETCH(int, range);
        QFETCH(QString, ranges);
        QFETCH(int, pages);
        auto reads = std::make_shared<int>(0);
        QPointer<PrintWindow> w = countingWindow(40, 10, reads);
        ReportPreview *preview = openPreview(w);
        QVERIFY(preview);
        // Page 3 is made current so the chooser can check that it receives 3 as the current page.
        preview->setCurrentPage(3);
        const QString pdf = dirPath(QStringLiteral("打印.pdf"));
        QFile::remove(pdf);
        int asked = 0;
        preview->setPrinterChooser([&](QPrinter &printer, int all, int current) {
            ++asked;
            // The chooser declines unless it is given 4 pages and current page 3. A wrong count
            // then leaves no PDF and the page count check fails.
            if (all != 4 || current != 3) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPrintRange(QPrinter::PrintRange(range));
            if (range == QPrinter::PageRange) printer.setPageRanges(QPageRanges::fromString(ranges));
            return true;
        });
        previewAction(preview, QStringLiteral("打印"))->trigger();
        // The printer choice is asked exactly once per print.
        QCOMPARE(asked, 1);
        QCOMPARE(pdfPages(readAll(pdf)), pages);
        QVERIFY(preview->isVisible());

        const int notices = int(m_notices->seen.size());
        bool clicked = false;
        // The second print is cancelled from its progress dialog. A one-page job is done before
        // the click lands, so it raises no notice. Longer jobs say 已取消打印.
        cancelProgressWhenShown(&clicked);
        previewAction(preview, QStringLiteral("打印"))->trigger();
        QVERIFY(clicked);
        QCOMPARE(int(m_notices->seen.size()), notices + (pages > 1 ? 1 : 0));
        if (pages > 1) QCOMPARE(m_notices->lastText(), QStringLiteral("已取消打印."));
        preview->close();
        QTRY_VERIFY(w.isNull());
    }

    // 生成PDF shows its progress with 取消; cancelled, it leaves no file, or the older file at
    // that path as it was.
    void cancelledPdfLeavesThePathAsItWas_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("older file") << QByteArray("%PDF-older");
    }

    void cancelledPdfLeavesThePathAsItWas()
    {
        QFETCH(QByteArray, before);
        auto reads = std::make_shared<int>(0);
        // 100 rows at 10 a page, enough pages for the progress dialog to show before the PDF is
        // done.
        QPointer<PrintWindow> w = countingWindow(100, 10, reads);
        const QString pdf = dirPath(QStringLiteral("取消的报表.pdf"));
        QFile::remove(pdf);
        // Only the older file row places earlier bytes at the path.
        if (!before.isEmpty()) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        m_notices->textAnswers = {pdf};
        bool clicked = false;
        cancelProgressWhenShown(&clicked);
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("按钮PDF")), Qt::LeftButton);
        QVERIFY(clicked);
        QCOMPARE(m_notices->lastText(), QStringLiteral("已取消生成PDF."));
        QCOMPARE(QFile::exists(pdf), !before.isEmpty());
        if (!before.isEmpty()) QCOMPARE(readAll(pdf), before);
        // Hidden files matching the name are counted too, so a leftover temporary file would be
        // caught. Only the older file itself may remain.
        QCOMPARE(
            QDir(m_dir.path()).entryList({QStringLiteral("取消的报表*")}, QDir::Files | QDir::Hidden).size(),
            before.isEmpty() ? 0 : 1);
        QVERIFY(w->isVisible());
        // No modal dialog is left open after the cancel.
        QVERIFY(!QApplication::activeModalWidget());
        w->close();
    }

    // ---- direct print of the chart pages ----------------------------------------------------

    void chartPagesPrintAsAPicture_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("柱形图") << int(MainWindow::BarChartPage);
        QTest::newRow("趋势图") << int(MainWindow::RankLinePage);
    }

    void chartPagesPrintAsAPicture()
    {
        QFETCH(int, page);
        m_main->selectPage(page);
        const QString pdf = dirPath(QStringLiteral("图%1.pdf").arg(page));
        bool asked = false;
        // The chart pages ask through this one-argument chooser, which here sends the picture to a
        // PDF file.
        m_main->output().setPrinterChooser([&](QPrinter &printer) {
            asked = true;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        m_main->output().print();
        QVERIFY(asked);
        // Printing a chart page opens no print window.
        QVERIFY(!m_main->output().printWindow());
        QVERIFY(readAll(pdf).startsWith("%PDF"));

        // Declined printer choice: nothing printed.
        QFile::remove(pdf);
        // A chooser that returns false means nothing is printed and no file is written.
        m_main->output().setPrinterChooser([](QPrinter &) { return false; });
        m_main->output().print();
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because Q_OBJECT classes are declared in this file.
QTEST_MAIN(OutputWindowTest)
#include "test_output_ui.moc"
