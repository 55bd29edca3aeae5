// SPDX-License-Identifier: GPL-3.0-or-later
// The import through the main window: the drop rule, the guest refusal, the sheet picker, the
// full-mark window (save rules and close guard), a whole import with its reload and notices,
// and the settings window's full-mark group.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "../common/testgrade.h"
#include "data/config.h"
#include "data/inifile.h"
#include "data/scorestore.h"
#include "importfixtures.h"
#include "ui/fullmarkgroup.h"
#include "ui/fullmarkwindow.h"
#include "ui/browsecontroller.h"
#include "ui/importcontroller.h"
#include "ui/mainwindow.h"
#include "../common/noticerecorder.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"
#include "ui/sheetpicker.h"

using namespace marqivo;
using namespace marqivo::ui;
using namespace marqivo::test;

class ImportUiTest : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    Session m_state;
    testing::NoticeRecorder *m_notices = nullptr;
    MainWindow *m_main = nullptr;

    QString book(const QString &name, const QList<SheetSpec> &sheets)
    {
        const QString p = m_dir->filePath(name);
        writeXlsx(p, sheets);
        return p;
    }
    static Rows scores()
    {
        return {header(),
                {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("n:1001"), QStringLiteral("张三"),
                 QStringLiteral("n:98"), QStringLiteral("n:95"), QStringLiteral("n:90")},
                {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("n:1002"), QStringLiteral("李四"),
                 QStringLiteral("n:95"), QStringLiteral("缺考"), QStringLiteral("n:88.5")},
                {QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("03"), QStringLiteral("n:2001"), QStringLiteral("王五"),
                 QStringLiteral("n:95"), QStringLiteral("n:90"), QStringLiteral("")}};
    }
    // Runs `answer` on the modal window of type T once it is up (the import runs event loops
    // of its own before it shows its windows).
    template <typename T, typename F>
    void whenModal(F answer)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, answer] {
            if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                answer(w);
            }
        });
        timer->start(10);
    }
    // Answers the full-mark window when it comes up: marks typed in, main subjects ticked, saved.
    void answerFullMarks(const QStringList &marks, const QList<int> &mains)
    {
        whenModal<FullMarkWindow>([marks, mains](FullMarkWindow *w) {
            for (int k = 1; k <= marks.size(); ++k)
                w->markBox(k)->setText(marks[k - 1]);
            for (int k : mains)
                w->mainBox(k)->setChecked(true);
            QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        });
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(ScoreStore::createGradeDatabase(m_dir->filePath(QStringLiteral("一年级.mdb")), QStringLiteral("60917")));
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
    }

    void wholeImportStoresAndReloads()
    {
        const QString path = book(QStringLiteral("a.xlsx"), {{QStringLiteral("S"), scores()}});
        answerFullMarks({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")}, {1, 2});
        m_notices->textAnswers = {path};
        m_main->importer().importFromDialog();
        QVERIFY(!m_main->importer().isRunning());
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩保存成功,共3条记录."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("成绩导入并保存成功!"));
        QCOMPARE(m_main->info(), QStringLiteral("成绩数据导入完毕并成功保存."));
        QVERIFY(m_main->scoreGrid()->isVisible());
        QCOMPARE(m_main->scoreGrid()->gridRowCount(), 4);
        QCOMPARE(m_main->browse().lists().subjectList.last(), QStringLiteral("主总"));
        QCOMPARE(IniFile(configPath(m_state.programDirectory)).value(QStringLiteral("一年级.mdb满分值"), QStringLiteral("5")),
                 QStringLiteral("300"));

        // Again, dropped: the stored marks are shown, saving at once goes through, all duplicates.
        m_notices->clear();
        whenModal<FullMarkWindow>([](FullMarkWindow *w) {
            QCOMPARE(w->markBox(1)->text(), QStringLiteral("150"));
            QVERIFY(w->mainBox(2)->isChecked());
            QVERIFY(!w->mainBox(3)->isChecked());
            QVERIFY(w->markBox(4)->isHidden());
            QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        });
        m_main->importer().importFiles({path});
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩保存成功,共0条记录."));
        QCOMPARE(m_main->scoreGrid()->gridRowCount(), 4);
    }

    void headerErrorStopsAndRestoresTheWindow()
    {
        Rows rows = scores();
        rows[0][1] = QStringLiteral("班别");
        m_main->importer().importFiles({book(QStringLiteral("bad.xlsx"), {{QStringLiteral("S"), rows}})});
        QCOMPARE(m_notices->lastText(), QStringLiteral("第2列应该是班级,而不是班别,请重新设置."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("Excel表头设置出错"));
        QVERIFY(m_main->scoreGrid()->isVisible());
        ScoreStore store;
        QVERIFY(store.open(m_state.databasePath));
        QCOMPARE(store.fields()->size(), 6); // nothing stored, no columns added
    }

    void sheetPickerChoosesOrStops()
    {
        const QString path = book(QStringLiteral("three.xlsx"), {{QStringLiteral("一"), scores()},
                                                                 {QStringLiteral("二"), scores().mid(0, 2)},
                                                                 {QStringLiteral("三"), {}}});
        // Closed without a choice.
        whenModal<SheetPicker>([](SheetPicker *picker) {
            QCOMPARE(picker->windowTitle(), QStringLiteral("Excel多张工作表选择"));
            QStringList items;
            for (int i = 0; i < picker->sheetBox()->count(); ++i)
                items.append(picker->sheetBox()->itemText(i));
            QCOMPARE(items, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("全部")}));
            picker->close();
        });
        m_main->importer().importFiles({path});
        QCOMPARE(m_notices->lastText(), QStringLiteral("没有选择工作表,无法导入."));

        // Sheet 2 chosen: its one row is stored.
        whenModal<SheetPicker>([this](SheetPicker *picker) {
            picker->sheetBox()->setCurrentIndex(1);
            emit picker->sheetBox()->activated(1);
            answerFullMarks({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")}, {});
        });
        m_main->importer().importFiles({path});
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩保存成功,共1条记录."));
    }

    void fullMarkWindowSaveRulesAndCloseGuard()
    {
        const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学")};
        testing::RecordingHost host(*m_notices);
        FullMarkWindow w(m_state.programDirectory, m_state.databaseFileName, subjects, &host);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("满分值设置及主要学科总分科目勾选"));
        QCOMPARE(w.markBox(1)->text(), QStringLiteral("语文"));
        QCOMPARE(w.captionBox(2)->text(), QStringLiteral("数学"));
        QVERIFY(w.captionBox(3)->isHidden());
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("语文满分未配置,无法计算三率."));
        QVERIFY(w.isVisible());
        w.close();
        QVERIFY(w.isVisible()); // the close guard
        QCOMPARE(m_notices->seen.size(), 2);
        w.markBox(1)->setText(QStringLiteral("120"));
        w.close(); // the guard looks at the first subject only
        QVERIFY(!w.isVisible());
        QVERIFY(w.mainSubjects().isEmpty());
    }

    void settingsGroupSavesFullMarks()
    {
        {
            ScoreStore store;
            QVERIFY(store.open(m_state.databasePath));
            testing::GradeWriter grade(store);
            QVERIFY(grade.addSubjects({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("总分")}));
            QVERIFY(grade.addScores(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                                    QStringLiteral("张三"), {90, 80, 170}));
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
};

QTEST_MAIN(ImportUiTest)
#include "test_import_ui.moc"
