// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/printwindow.h"

#include "output/exporter.h"
#include "output/reportrenderer.h"
#include "ui/noticelayer.h"
#include "ui/printpreview.h"
#include "ui/windowplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace marqivo::ui {

namespace {

// File-dialog filter passed to askSaveFile when the PDF is saved.
const QString pdfFilter = QStringLiteral("PDF文件 (*.pdf)");

// The small picture beside each line style: a 3 × 3 table drawn with that style's lines.
QPixmap styleSample(int style)
{
    ReportTable t;
    // Three columns whose cells hold a single space, with two rows appended; the text is
    // irrelevant, only the borders buildReport gives the cells are drawn.
    CellTable source(QStringList{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" ")});
    source.appendRow();
    source.appendRow();
    PrintOptions o;
    o.lineStyle = style;
    o.columnWidth = QStringLiteral("30");
    o.rowHeight = QStringLiteral("30");
    // Builds a real report from all three source columns, so the sample shows exactly the borders
    // that style produces in print.
    const ReportBuild b = buildReport(source, {0, 1, 2}, o);
    QPixmap pixmap(44, 34);
    pixmap.fill(Qt::white);
    // If the build yields no table, the sample is a blank white pixmap rather than nothing.
    if (!b.table) return pixmap;
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    const ReportTable &r = *b.table;
    // The loops start at row 5 and column 2, and these maps put that cell's top-left corner at (4,
    // 2), with 12 px per column and 10 px per row. If the table ends at row 7 and column 4, lines
    // span x 4 to 40 and y 2 to 32, inside the 44 × 34 pixmap.
    auto x = [](int c) { return 4 + (c - 2) * 12; };
    auto y = [](int row) { return 2 + (row - 5) * 10; };
    for (int row = 5; row <= r.rowCount(); ++row) {
        for (int c = 2; c <= r.columnCount(); ++c) {
            // Each cell's sides are drawn from its own border bits. An edge shared by two cells
            // may be drawn twice, which lands on the same pixels.
            const int sides = r.cell(row, c).borders;
            if (sides & borderflag::left) p.drawLine(x(c), y(row), x(c), y(row + 1));
            if (sides & borderflag::top) p.drawLine(x(c), y(row), x(c + 1), y(row));
            if (sides & borderflag::right) p.drawLine(x(c + 1), y(row), x(c + 1), y(row + 1));
            if (sides & borderflag::bottom) p.drawLine(x(c), y(row + 1), x(c + 1), y(row + 1));
        }
    }
    return pixmap;
}

// The object name set here is the name Qt's findChild and style sheets go by.
QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

// With WA_DeleteOnClose, closing the window deletes it. The controls must exist before the column
// list is filled and the stored setup is shown below.
PrintWindow::PrintWindow(PrintJob job, QWidget *parent) : QWidget(parent, Qt::Window), m_job(std::move(job))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PrintWindow"));
    buildControls();
    setWindowTitle(m_job.caption);
    // Only the header row is read here: the list offers the columns by their headings.
    const Result<QList<Cell>> header =
        m_job.source.rowCount > 0 ? m_job.source.row(0) : Result<QList<Cell>>(QList<Cell>());
    // One user-checkable item per source column, labelled by its header cell. With no rows, or an
    // unreadable header, the labels are empty; the check states come from showSetup.
    for (int c = 0; c < m_job.source.columnCount; ++c) {
        auto *item = new QListWidgetItem(header ? cellText(header->value(c)) : QString(), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    // The stored settings and column choice; opened from the main window, the title is the exam
    // and the page caption.
    showSetup(loadPrintSetup(m_job.settingsPath, m_job.source.columnCount,
                             m_job.titleMarker.isEmpty() ? std::nullopt
                                                         : std::optional<QString>(m_job.derivedTitle)));
    closeOnEscape(this);
}

PrintWindow::~PrintWindow() = default;

void PrintWindow::buildControls()
{
    // The column choice sits on the left. The settings column gets stretch 1, so extra width goes
    // to it, and the order of the calls below is the top-to-bottom order on screen.
    auto *root = new QHBoxLayout(this);
    root->addWidget(buildColumnChoice());
    auto *right = new QVBoxLayout;
    root->addLayout(right, 1);
    right->addLayout(buildPageForm());
    right->addWidget(buildLineStyles());
    buildSizes(right);
    buildButtons(right);
}

QWidget *PrintWindow::buildColumnChoice()
{
    auto *group = new QGroupBox(QStringLiteral("打印列选择"), this);
    auto *layout = new QVBoxLayout(group);
    m_list = new QListWidget(group);
    m_list->setObjectName(QStringLiteral("选择列表框"));
    m_selectAll = new QCheckBox(QStringLiteral("全选"), group);
    m_selectAll->setObjectName(QStringLiteral("全部选择框"));
    layout->addWidget(m_list);
    layout->addWidget(m_selectAll);
    // Only a click changes the items, not loading the stored state.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) {
        // The link runs one way only: ticking single items never updates 全选.
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    });
    return group;
}

QLayout *PrintWindow::buildPageForm()
{
    auto *form = new QFormLayout;
    m_title = lineEdit(QStringLiteral("标题编辑框"), this);
    form->addRow(QStringLiteral("打印标题"), m_title);
    m_font = lineEdit(QStringLiteral("字体编辑框"), this);
    auto *fontButton = new QPushButton(QStringLiteral(">>"), this);
    fontButton->setObjectName(QStringLiteral("按钮3"));
    fontButton->setFixedWidth(32);
    connect(fontButton, &QPushButton::clicked, this, &PrintWindow::chooseFont);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_font);
    fontRow->addWidget(fontButton);
    form->addRow(QStringLiteral("标题字体"), fontRow);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("纸型组合框"));
    // The combo's index is what PrintOptions keeps as paperIndex, so the item order in
    // printtexts::paperItems matters.
    m_paper->addItems(printtexts::paperItems);
    form->addRow(QStringLiteral("打印纸型"), m_paper);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("打印方向组合框"));
    m_orientation->addItems(printtexts::orientationItems);
    form->addRow(QStringLiteral("打印方向"), m_orientation);
    m_rows = lineEdit(QStringLiteral("行数编辑框"), this);
    form->addRow(QStringLiteral("每页行数"), m_rows);
    return form;
}

QWidget *PrintWindow::buildLineStyles()
{
    auto *group = new QGroupBox(QStringLiteral("线条类别:"), this);
    auto *layout = new QHBoxLayout(group);
    // The four radio buttons share one parent group box, so Qt keeps them mutually exclusive.
    // Array index s holds line style s + 1.
    for (int s = 0; s < 4; ++s) {
        m_styles[s] = new QRadioButton(group);
        m_styles[s]->setObjectName(QStringLiteral("线型%1").arg(s + 1));
        auto *picture = new QLabel(group);
        // Each sample builds a whole small report, four in all when the window is built.
        picture->setPixmap(styleSample(s + 1));
        layout->addWidget(m_styles[s]);
        layout->addWidget(picture);
    }
    return group;
}

void PrintWindow::buildSizes(QVBoxLayout *column)
{
    auto *group = new QGroupBox(QStringLiteral("字体大小与行高列宽会自然比"), this);
    auto *sizes = new QFormLayout(group);
    m_rowHeight = lineEdit(QStringLiteral("编辑框1"), group);
    m_columnWidth = lineEdit(QStringLiteral("编辑框2"), group);
    sizes->addRow(QStringLiteral("表格行高:"), m_rowHeight);
    sizes->addRow(QStringLiteral("表格列宽:"), m_columnWidth);
    column->addWidget(group);

    m_fontSize = lineEdit(QStringLiteral("字体大小"), this);
    auto *fontSizeRow = new QHBoxLayout;
    fontSizeRow->addWidget(new QLabel(QStringLiteral("字体大小:"), this));
    fontSizeRow->addWidget(m_fontSize);
    // An empty font size is allowed, as the label tells the teacher.
    fontSizeRow->addWidget(new QLabel(QStringLiteral("(可为空)"), this));
    column->addLayout(fontSizeRow);

    auto *checks = new QHBoxLayout;
    m_serial = new QCheckBox(QStringLiteral("增加序号列"), this);
    m_serial->setObjectName(QStringLiteral("序号"));
    m_save = new QCheckBox(QStringLiteral("保存配置"), this);
    m_save->setObjectName(QStringLiteral("保存配置"));
    checks->addWidget(m_serial);
    checks->addWidget(m_save);
    column->addLayout(checks);
}

void PrintWindow::buildButtons(QVBoxLayout *column)
{
    // Hidden until buildFromControls shows it during a build.
    m_busy = new QLabel(printtexts::busy, this);
    m_busy->setObjectName(QStringLiteral("标签7"));
    m_busy->hide();
    column->addWidget(m_busy);

    auto *buttons = new QHBoxLayout;
    m_previewButton = new QPushButton(QStringLiteral("打印预览(&P)"), this);
    m_previewButton->setObjectName(QStringLiteral("按钮1"));
    m_pdfButton = new QPushButton(QStringLiteral("生成PDF(&D)"), this);
    m_pdfButton->setObjectName(QStringLiteral("按钮PDF"));
    m_cancelButton = new QPushButton(QStringLiteral("取消(&E)"), this);
    m_cancelButton->setObjectName(QStringLiteral("按钮2"));
    buttons->addWidget(m_previewButton);
    buttons->addWidget(m_pdfButton);
    buttons->addWidget(m_cancelButton);
    column->addLayout(buttons);
    connect(m_previewButton, &QPushButton::clicked, this, &PrintWindow::preview);
    connect(m_pdfButton, &QPushButton::clicked, this, &PrintWindow::savePdf);
    // Because of WA_DeleteOnClose, 取消 also destroys the window.
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

void PrintWindow::showSetup(const PrintSetup &setup)
{
    const PrintOptions &o = setup.options;
    m_title->setText(o.title);
    m_font->setText(o.titleFont);
    m_paper->setCurrentIndex(o.paperIndex);
    m_orientation->setCurrentIndex(o.orientationIndex);
    m_rows->setText(o.rowsPerPage);
    // A stored style outside 1–4 is clamped, so 0 selects style 1 and 9 selects style 4.
    m_styles[qBound(1, o.lineStyle, 4) - 1]->setChecked(true);
    m_rowHeight->setText(o.rowHeight);
    m_columnWidth->setText(o.columnWidth);
    m_fontSize->setText(o.fontSize);
    m_serial->setChecked(o.serial);
    m_save->setChecked(o.saveSettings);
    m_selectAll->setChecked(o.selectAll);
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(setup.columns.value(i, true) ? Qt::Checked : Qt::Unchecked);
}

PrintOptions PrintWindow::options() const
{
    PrintOptions o;
    o.title = m_title->text();
    o.titleFont = m_font->text();
    o.paperIndex = m_paper->currentIndex();
    o.orientationIndex = m_orientation->currentIndex();
    o.rowsPerPage = m_rows->text();
    // Style 1 is the fallback when no radio button is checked.
    o.lineStyle = 1;
    for (int s = 0; s < 4; ++s)
        if (m_styles[s]->isChecked()) o.lineStyle = s + 1;
    o.rowHeight = m_rowHeight->text();
    o.columnWidth = m_columnWidth->text();
    o.fontSize = m_fontSize->text();
    o.serial = m_serial->isChecked();
    o.saveSettings = m_save->isChecked();
    o.selectAll = m_selectAll->isChecked();
    QList<bool> checked;
    for (int i = 0; i < m_list->count(); ++i)
        checked.append(m_list->item(i)->checkState() == Qt::Checked);
    // The same check states go into the text form here and, in setup(), into the column list, so
    // both describe one choice.
    o.fields = columnChoiceText(checked);
    return o;
}

PrintSetup PrintWindow::setup() const
{
    PrintSetup s;
    s.options = options();
    for (int i = 0; i < m_list->count(); ++i)
        s.columns.append(m_list->item(i)->checkState() == Qt::Checked);
    return s;
}

QList<int> PrintWindow::chosenColumns() const
{
    // The qualified name calls the free function, not this member, which would recurse.
    return marqivo::chosenColumns(setup().columns);
}

bool PrintWindow::buildFromControls()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy->show();
    // Lets the busy label and wait cursor paint before the build blocks, while clicks and keys
    // stay queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const PrintSetup choices = setup();
    ReportBuild built = buildPageReport(m_job.source, choices);
    // On failure the cursor and label are restored before the notice, so every setOverrideCursor
    // is paired with a restore on both paths.
    if (!built.table) {
        m_busy->hide();
        QApplication::restoreOverrideCursor();
        showNotice(this, built.notice);
        return false;
    }
    // The trimmed title becomes the window title, which later names the print job and the default
    // PDF file.
    setWindowTitle(choices.options.title.trimmed());
    // m_report owns the table that the preview references and the PDF writer reads.
    m_report = std::move(built.table);
    m_busy->hide();
    QApplication::restoreOverrideCursor();
    return true;
}

void PrintWindow::preview()
{
    const PrintOptions o = options();
    // Options are saved before building, even if the build then fails. A save failure only warns;
    // the preview still goes ahead.
    if (!savePrintOptions(m_job.settingsPath, o, m_job.changes))
        showNotice(this, Notice::warning(QStringLiteral("打印设置无法保存到%1.").arg(m_job.settingsPath),
                                         QStringLiteral("操作提示!")));
    if (!buildFromControls()) return;
    hide();
    // The preview is a child of this hidden window and takes the title set by the build as its
    // document name.
    m_preview = new ReportPreview(*m_report, windowTitle(), this);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    // The preview wants room: most of the screen, whole on it, over the window it came from.
    if (const QScreen *screen = (parentWidget() ? parentWidget() : this)->screen())
        m_preview->resize(screen->availableGeometry().size() * 0.85);
    placeOver(m_preview, parentWidget() ? parentWidget() : this);
    // Once the preview is closed the print window is gone for good.
    connect(m_preview, &ReportPreview::closed, this, [this] {
        // The preview deletes itself on close, so the pointer is cleared before this window closes
        // and deletes itself too.
        m_preview = nullptr;
        close();
    });
    m_preview->show();
}

void PrintWindow::savePdf()
{
    if (!buildFromControls()) return;
    // An empty title falls back to "报表" as the default file name.
    const QString name = fileNameFor(windowTitle().isEmpty() ? QStringLiteral("报表") : windowTitle());
    // The dialog opens in the folder of the settings file.
    const QString dir = QFileInfo(m_job.settingsPath).absolutePath();
    QString path = askSaveFile(this, QStringLiteral("生成PDF"),
                               dir + QLatin1Char('/') + name + QStringLiteral(".pdf"), pdfFilter);
    if (path.isEmpty()) return;
    // Case-insensitive, so "成绩.PDF" is kept as is, while "成绩" becomes "成绩.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    Status written;
    {
        // The scope ends the progress dialog before any notice below is shown.
        PageProgress progress(this, QStringLiteral("生成PDF"), QStringLiteral("正在生成PDF…"));
        written = writeReportPdf(*m_report, path, progress.callback());
    }
    // Cancellation is checked first, so it gets its own short notice instead of the failure
    // warning.
    if (written.failed(FailureKind::Cancelled)) {
        timedNotice(this, QStringLiteral("已取消生成PDF."), QStringLiteral("操作提示"));
        return;
    }
    if (!written) {
        showNotice(this, Notice::warning(QStringLiteral("PDF文件无法写入:%1\n%2").arg(path, written.error()),
                                         QStringLiteral("失败")));
        return;
    }
    timedNotice(this, QStringLiteral("PDF文件已生成."), QStringLiteral("操作提示"));
}

void PrintWindow::chooseFont()
{
    // The font box holds "family,size"; "宋体,18" yields 宋体 at 18 pt, while an empty box gives 黑体 at
    // 22 pt.
    const QStringList parts = m_font->text().split(QLatin1Char(','));
    QFont initial(parts.value(0).trimmed().isEmpty() ? QStringLiteral("黑体") : parts.value(0).trimmed());
    const int size = boxNumber(parts.value(1));
    // A size that boxNumber reads as 0 or less falls back to 22 pt.
    initial.setPointSize(size > 0 ? size : 22);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, this, QStringLiteral("通用对话框"));
    // Only an accepted dialog writes back, in the same "family,size" form that is read above.
    if (ok) m_font->setText(font.family() + QLatin1Char(',') + QString::number(font.pointSize()));
}

} // namespace marqivo::ui
