// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/importpreview.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace marqivo::ui {

ImportPreview::ImportPreview(const ImportReport &report, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("导入预览"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);

    // What was found and what is left out: read-only text that can be selected and copied.
    auto *summary = new QPlainTextEdit(this);
    summary->setObjectName(QStringLiteral("导入报告"));
    summary->setReadOnly(true);
    // The summary and the table each take a stretch factor of 1, so they share the spare height.
    summary->setPlainText(reportLines(report, false).join(QLatin1Char('\n')));
    layout->addWidget(summary, 1);

    const CellTable &rows = report.firstRows;
    // Row 0 of firstRows is the header, so the table appears only when there is at least one data
    // row. For example, 4 rows give a table with 3 rows under 4 headers.
    if (rows.rowCount() > 1) {
        layout->addWidget(new QLabel(QStringLiteral("将要保存的前%1行:").arg(rows.dataRowCount()), this));
        auto *table = new QTableWidget(rows.dataRowCount(), rows.columnCount, this);
        table->setObjectName(QStringLiteral("预览表格"));
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->setVisible(false);
        QStringList headers;
        for (int c = 0; c < rows.columnCount; ++c)
            headers.append(rows.text(0, c));
        table->setHorizontalHeaderLabels(headers);
        // Table row r-1 holds sheet row r, because row 0 has gone into the header labels.
        for (int r = 1; r < rows.rowCount(); ++r)
            for (int c = 0; c < rows.columnCount; ++c)
                table->setItem(r - 1, c, new QTableWidgetItem(rows.text(r, c)));
        table->resizeColumnsToContents();
        layout->addWidget(table, 1);
    }

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *store = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Enter presses 保存 and stores; Escape rejects the dialog like 取消 does.
    store->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Large enough for a sheet's columns, never larger than the screen.
    QSize size(960, 640);
    // The size is bounded by nine tenths of the available area of the parent's screen, or of the
    // primary screen without a parent. For example, a 1024×600 area gives 921×540, so the dialog
    // becomes 921×540 instead of 960×640.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

} // namespace marqivo::ui
