// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/analysispanel.h"

#include "ui/analysischarts.h"
#include "ui/scoregrid.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace marqivo::ui {

namespace {

// Slot indices into m_charts, in the order the constructor adds its pages: an empty widget, the
// scroll area of box plots, then the single chart view. chartWidget and showChart rely on this
// order.
enum ChartSlot { NoChart = 0, BoxPlots = 1, SingleChart = 2 };

// Lays out `w` in one horizontal row with no margins, so the input rows of the bar and of each
// options page sit flush with the panel.
QHBoxLayout *row(QWidget *w)
{
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

// Refills a box keeping its choice where it still exists; otherwise `fallback`, else the first.
void refill(QComboBox *box, const QStringList &items, const QString &fallback)
{
    // A view without a subject input (标准分) has a null entry in m_subjects, so a null box is
    // skipped.
    if (!box) return;
    const QString kept = box->currentText();
    // Signals stay blocked while the box is cleared and refilled, so a refill never looks like a
    // choice by the teacher.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    int at = items.indexOf(kept);
    if (at < 0) at = items.indexOf(fallback);
    // Example: the box showed "数学"; items ["总分","语文"] with fallback "总分" gives index 0. An empty
    // list gives -1, which leaves nothing chosen.
    box->setCurrentIndex(at >= 0 ? at : (items.isEmpty() ? -1 : 0));
}

} // namespace

AnalysisPanel::AnalysisPanel(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QWidget(this);
    QHBoxLayout *top = row(bar);
    top->addWidget(label(QStringLiteral("分析内容:"), bar));
    m_view = new QComboBox(bar);
    m_view->setObjectName(QStringLiteral("分析内容组合框"));
    // The items are added in enum order, so the selector's index equals int(AnalysisView). view(),
    // setView and the options stack all depend on this.
    for (int v = 0; v < analysisViewCount; ++v)
        m_view->addItem(analysisViewCaption(AnalysisView(v)));
    top->addWidget(m_view);
    m_options = new QStackedWidget(bar);
    // optionsOf creates the subject boxes, the earlier-exam box, the line inputs and the presets
    // as a side effect. It must therefore run before the connections at the end of the
    // constructor. Each of those widgets is created exactly once, because every view gets exactly
    // one page.
    for (int v = 0; v < analysisViewCount; ++v)
        m_options->addWidget(optionsOf(AnalysisView(v)));
    top->addWidget(m_options);
    m_run = new QPushButton(analysisui::run, bar);
    m_run->setObjectName(QStringLiteral("分析按钮"));
    top->addWidget(m_run);
    top->addStretch(1);
    outer->addWidget(bar);

    m_split = new QSplitter(Qt::Vertical, this);
    m_grid = new ScoreGrid(m_split);
    m_grid->setObjectName(QStringLiteral("学情分析表格"));
    m_charts = new QStackedWidget(m_split);
    // Index NoChart: an empty page.
    m_charts->addWidget(new QWidget(m_charts));
    m_boxScroll = new QScrollArea(m_charts);
    m_boxScroll->setWidgetResizable(true);
    m_boxScroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; QScrollArea::setWidget takes ownership of it.
    m_boxes = new BoxPlotBoard;
    m_boxScroll->setWidget(m_boxes);
    m_charts->addWidget(m_boxScroll);
    m_chart = new QChartView(m_charts);
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_charts->addWidget(m_chart);
    // Stays hidden until an outcome that has a chart is shown.
    m_charts->hide();
    m_split->addWidget(m_grid);
    m_split->addWidget(m_charts);
    m_split->setStretchFactor(0, 2);
    m_split->setStretchFactor(1, 3);
    outer->addWidget(m_split, 1);

    // The subject boxes and the earlier-exam box request a run on `activated`, which fires only on
    // a user choice. Programmatic refills in setLists and examChosen therefore never start a run.
    connect(m_view, &QComboBox::currentIndexChanged, this, [this] { viewChanged(); });
    connect(m_run, &QPushButton::clicked, this, &AnalysisPanel::runRequested);
    for (QLineEdit *edit : {m_line, m_margin, m_bands})
        connect(edit, &QLineEdit::returnPressed, this, &AnalysisPanel::runRequested);
    // The 标准分 entry is null and gets no connection.
    for (QComboBox *box : m_subjects)
        if (box) connect(box, &QComboBox::activated, this, &AnalysisPanel::runRequested);
    connect(m_earlier, &QComboBox::activated, this, &AnalysisPanel::runRequested);
    connect(m_excellent, &QPushButton::clicked, this, [this] { applyPreset(true); });
    connect(m_pass, &QPushButton::clicked, this, [this] { applyPreset(false); });
}

QWidget *AnalysisPanel::optionsOf(AnalysisView view)
{
    auto *w = new QWidget(m_options);
    QHBoxLayout *layout = row(w);
    // Stores the box under the view's index. Its object name carries the view number, so every
    // view's box can be found by name.
    auto subject = [&] {
        layout->addWidget(label(QStringLiteral("科目:"), w));
        auto *box = new QComboBox(w);
        box->setObjectName(QStringLiteral("科目组合框%1").arg(int(view)));
        box->setMinimumContentsLength(6);
        layout->addWidget(box);
        m_subjects[int(view)] = box;
    };
    auto edit = [&](const QString &caption, const QString &text, int width) {
        layout->addWidget(label(caption, w));
        auto *e = new QLineEdit(text, w);
        e->setMaximumWidth(width);
        layout->addWidget(e);
        return e;
    };
    switch (view) {
    case AnalysisView::Quality:
        subject();
        break;
    case AnalysisView::ZScores:
        // This view has only a note and no inputs, so its m_subjects entry stays null.
        layout->addWidget(label(QStringLiteral("平均分和标准差按全年级计算;选中班级时只列出该班学生."), w));
        break;
    case AnalysisView::Progress:
        layout->addWidget(label(QStringLiteral("对比考试:"), w));
        m_earlier = new QComboBox(w);
        m_earlier->setObjectName(QStringLiteral("对比考试组合框"));
        m_earlier->setMinimumContentsLength(8);
        m_earlier->setPlaceholderText(QStringLiteral("请选择前一次考试"));
        layout->addWidget(m_earlier);
        subject();
        layout->addWidget(label(QStringLiteral("(选中学生时按相邻两次考试列出)"), w));
        break;
    case AnalysisView::Borderline:
        subject();
        // Index 0 is a score line and index 1 is the top N, the default, with defaultTop as its
        // text. options() routes m_line's text by this index.
        m_lineKind = new QComboBox(w);
        m_lineKind->addItems({analysisui::byLine, analysisui::byTop});
        m_lineKind->setCurrentIndex(1);
        layout->addWidget(m_lineKind);
        m_line = new QLineEdit(analysisui::defaultTop, w);
        m_line->setMaximumWidth(70);
        layout->addWidget(m_line);
        m_excellent = new QPushButton(analysisui::excellentLine, w);
        m_pass = new QPushButton(analysisui::passLine, w);
        layout->addWidget(m_excellent);
        layout->addWidget(m_pass);
        m_margin = edit(QStringLiteral("上下幅度:"), analysisui::defaultMargin, 60);
        break;
    case AnalysisView::RankBands:
        subject();
        m_bands = edit(QStringLiteral("名次段:"), analysisui::defaultBands, 160);
        break;
    }
    layout->addStretch(1);
    return w;
}

AnalysisView AnalysisPanel::view() const
{
    // An empty selector reports -1; the clamp maps it to the first view instead of an invalid enum
    // value.
    return AnalysisView(std::max(0, m_view->currentIndex()));
}

void AnalysisPanel::setView(AnalysisView view)
{
    m_view->setCurrentIndex(int(view));
}

QComboBox *AnalysisPanel::subjectBox(AnalysisView view) const
{
    return m_subjects[int(view)];
}

void AnalysisPanel::viewChanged()
{
    // The options page follows the selector. The old chart belongs to the previous view, so it is
    // hidden.
    m_options->setCurrentIndex(int(view()));
    m_charts->hide();
    emit viewChosen();
}

void AnalysisPanel::setLists(const QStringList &exams, const QStringList &subjects)
{
    m_exams = exams;
    // 质量 offers allSubjects in front of the subjects and falls back to it. The other views fall
    // back to "总分" when the kept subject is gone.
    refill(m_subjects[int(AnalysisView::Quality)], QStringList{analysisui::allSubjects} + subjects,
           analysisui::allSubjects);
    for (AnalysisView v : {AnalysisView::Progress, AnalysisView::Borderline, AnalysisView::RankBands})
        refill(m_subjects[int(v)], subjects, QStringLiteral("总分"));
    const QSignalBlocker block(m_earlier);
    const QString kept = m_earlier->currentText();
    m_earlier->clear();
    m_earlier->addItems(exams);
    // If the kept exam no longer exists, indexOf gives -1 and the placeholder asks for the earlier
    // exam again.
    m_earlier->setCurrentIndex(exams.indexOf(kept));
}

void AnalysisPanel::examChosen(const QString &exam)
{
    // m_exams comes from the last setLists. Example: exams [A,B,C] with C chosen gives at = 2 and
    // selects B. For the first exam, or an unknown one, nothing is selected.
    const qsizetype at = m_exams.indexOf(exam);
    const QSignalBlocker block(m_earlier);
    m_earlier->setCurrentIndex(at > 0 ? int(at - 1) : -1);
}

void AnalysisPanel::applyPreset(bool excellent)
{
    const QString subject = m_subjects[int(AnalysisView::Borderline)]->currentText();
    // Without a full-mark source the full mark is 0. The preset switches to a score line and
    // writes the chosen line rounded to two places, then runs.
    const RateLines lines = rateLines(m_fullMark ? m_fullMark(subject) : 0);
    m_lineKind->setCurrentIndex(0);
    m_line->setText(numberText(roundTo(excellent ? lines.excellent : lines.pass, 2)));
    emit runRequested();
}

Result<AnalysisOptions> AnalysisPanel::options() const
{
    AnalysisInputs in;
    const AnalysisView v = view();
    const QComboBox *subjects = m_subjects[int(v)];
    // A subject is passed only when a real one is chosen. allSubjects, no choice, or no box leaves
    // it unset.
    if (subjects && subjects->currentIndex() >= 0 && subjects->currentText() != analysisui::allSubjects)
        in.subject = subjects->currentText();
    if (m_earlier->currentIndex() >= 0) in.fromExam = m_earlier->currentText();
    auto typed = [](const QLineEdit *edit) -> std::optional<QString> {
        const QString text = edit->text().trimmed();
        // Blank text becomes "not given" rather than an empty string, so analysisOptions can tell
        // a missing input from a bad one.
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    (m_lineKind->currentIndex() == 0 ? in.line : in.top) = typed(m_line);
    in.margin = typed(m_margin);
    in.bands = typed(m_bands);
    return analysisOptions(v, in);
}

void AnalysisPanel::clear(const CellTable &header)
{
    m_grid->setTable(header);
    m_charts->hide();
}

// The grid is replaced only when the outcome carries a table. The chart is hidden in every case,
// and the AnalysisOutcome overload shows it again when the view has one.
void AnalysisPanel::showOutcome(const PageOutcome &out)
{
    if (out.table) {
        m_grid->setTable(*out.table);
        fitHeadings();
    }
    m_charts->hide();
}

void AnalysisPanel::fitHeadings()
{
    // The views' headings name exams ("第4次考试年级名次"); a column narrower than its heading
    // is widened to it, the others keep the grid's width.
    const QFontMetrics metrics(m_grid->horizontalHeader()->font());
    const QStringList headings = m_grid->table().header();
    for (int c = 0; c < headings.size(); ++c) {
        // A 16-pixel margin is added around the heading. Example: a heading of 100 px wants 116;
        // with a uniform width of 80 that column becomes 116. Columns are only ever widened here.
        const int wanted = metrics.horizontalAdvance(headings[c]) + 16;
        if (wanted > m_grid->uniformColumnWidth()) m_grid->setGridColumnWidth(c, wanted);
    }
}

void AnalysisPanel::showOutcome(const AnalysisOutcome &out)
{
    showOutcome(static_cast<const PageOutcome &>(out));
    // A view that stopped keeps its chart hidden. Quality shows box plots, progress shows a
    // scatter, rank bands show stacked bars, and any other outcome shows no chart.
    if (!out.done) return;
    if (out.quality) {
        m_boxes->showPlots(qualityBoxPlots(*out.quality));
        showChart(BoxPlots);
    } else if (out.progress) {
        setChart(rankScatterChart(progressScatter(*out.progress)));
    } else if (out.rankBands) {
        setChart(stackedBandChart(rankBandBars(*out.rankBands)));
    }
}

void AnalysisPanel::setChart(QChart *chart)
{
    // QChartView releases the previous chart on setChart, so it is deleted here, after the view no
    // longer refers to it.
    QChart *old = m_chart->chart();
    m_chart->setChart(chart);
    delete old;
    showChart(SingleChart);
}

void AnalysisPanel::showChart(int slot)
{
    m_charts->setCurrentIndex(slot);
    m_charts->show();
    // The grid keeps the height of its rows, at most two fifths of the page; the chart the rest.
    const QList<int> sizes = m_split->sizes();
    // value() yields 0 for a missing size. The splitter's height covers a splitter whose sizes are
    // not laid out yet.
    const int total = std::max(sizes.value(0) + sizes.value(1), m_split->height());
    const int rows =
        m_grid->horizontalHeader()->height() + m_grid->gridRowCount() * m_grid->uniformRowHeight() + 8;
    // Example: total 600 sets the bounds at 120 and 240. A header of 30 plus 10 rows of 24 plus 8
    // is 278, which is clamped to 240, leaving 360 for the chart.
    const int gridHeight = std::clamp(rows, std::min(120, total / 2), total * 2 / 5);
    m_split->setSizes({gridHeight, total - gridHeight});
}

QWidget *AnalysisPanel::chartWidget() const
{
    // Visibility is checked relative to the panel, so the answer does not depend on whether the
    // page itself is on screen.
    if (!m_charts->isVisibleTo(const_cast<AnalysisPanel *>(this))) return nullptr;
    switch (m_charts->currentIndex()) {
    case BoxPlots:
        return m_boxes;
    case SingleChart:
        return m_chart;
    default:
        return nullptr;
    }
}

} // namespace marqivo::ui
