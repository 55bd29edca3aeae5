// SPDX-License-Identifier: GPL-3.0-or-later
// The score grid over rows fetched as they come into view: the view asks only for what it shows,
// an edit stays through scrolling, and whoever needs every row gets them with the edit.
#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QtTest>

#include "../common/gridtyping.h"
#include "../common/testgrade.h"
#include "data/scoreload.h"
#include "ui/scoregrid.h"

using namespace marqivo;
using namespace marqivo::ui;

class LazyGridTest : public QObject
{
    Q_OBJECT

private slots:
    void scrollingFetchesScreensAndKeepsEdits()
    {
        testing::TestGrade grade;
        QVERIFY2(grade.ok, qPrintable(grade.error));
        QVERIFY(grade.addSubjects({QStringLiteral("语文")}));
        const int records = 3000;
        QVERIFY(grade.store.beginTransaction().ok());
        for (int i = 0; i < records; ++i)
            QVERIFY(grade.addScores(QStringLiteral("期中"), QStringLiteral("%1班").arg(i % 7 + 1),
                                    QString::number(i), QStringLiteral("学生%1").arg(i), {i % 100}));
        QVERIFY(grade.store.commit().ok());
        const auto ids = loadFullIds(grade.store);
        QVERIFY(ids.ok());
        QStringList header;
        for (const Field &f : ids->fields)
            header.append(f.name);

        ScoreGrid grid;
        QAbstractItemModelTester tester(grid.gridModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.resize(600, 400);
        grid.setEditGuard([](int, int) { return true; });
        grid.setLazyRows(header,
                         std::make_unique<LazyRows>(grade.store, std::nullopt, ids->fields, ids->ids));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        LazyRows *rows = grid.gridModel()->lazyRows();
        QVERIFY(rows);
        QCOMPARE(grid.gridRowCount(), records + 1);
        QVERIFY(rows->fetches() <= 2); // the first screen, not the grade

        testing::typeInto(&grid, 2, 6, QStringLiteral("61.5"));
        grid.scrollToBottom();
        grid.viewport()->repaint();
        QCOMPARE(grid.getCell(records, 4), QStringLiteral("学生%1").arg(records - 1));
        grid.scrollToTop();
        grid.viewport()->repaint();
        QCOMPARE(grid.getCell(2, 6), QStringLiteral("61.5"));
        QCOMPARE(grid.getCell(3, 6), QStringLiteral("2"));

        // Every row at once, the edit among them; the grid goes on showing the same.
        const CellTable &all = grid.table();
        QCOMPARE(all.dataRowCount(), records);
        QCOMPARE(all.text(2, 6), QStringLiteral("61.5"));
        QCOMPARE(all.text(records, 4), QStringLiteral("学生%1").arg(records - 1));
        QCOMPARE(grid.rowIds(), ids->ids);
        QVERIFY(!grid.gridModel()->isLazy());
        QCOMPARE(grid.getCell(2, 6), QStringLiteral("61.5"));
    }
};

QTEST_MAIN(LazyGridTest)
#include "test_lazygrid.moc"
