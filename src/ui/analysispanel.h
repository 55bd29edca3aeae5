// SPDX-License-Identifier: GPL-3.0-or-later
// The content of the page "学情分析": a selector of the five views, the inputs of the chosen view,
// the grid (sorted, exported and printed like every page's grid) and the view's chart below it.
// The panel only collects the teacher's choices and shows an outcome; AnalysisController runs it.
#pragma once

#include "data/result.h"
#include "ops/analysis.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QChart;
class QChartView;

namespace marqivo::ui {

class ScoreGrid;
class BoxPlotBoard;

namespace analysisui {
inline const QString allSubjects = QStringLiteral("全部科目");
inline const QString byLine = QStringLiteral("分数线");
inline const QString byTop = QStringLiteral("前N名");
inline const QString run = QStringLiteral("分析");
inline const QString excellentLine = QStringLiteral("优秀线");
inline const QString passLine = QStringLiteral("及格线");
inline const QString defaultBands = QStringLiteral("10,50,100,200,500");
inline const QString defaultMargin = QStringLiteral("10");
inline const QString defaultTop = QStringLiteral("50");
} // namespace analysisui

class AnalysisPanel : public QWidget
{
    Q_OBJECT
public:
    explicit AnalysisPanel(QWidget *parent = nullptr);

    ScoreGrid *grid() const { return m_grid; }

    AnalysisView view() const;
    void setView(AnalysisView view);

    // After every full load: the exams and subjects the inputs offer (choices kept where they
    // still exist).
    void setLists(const QStringList &exams, const QStringList &subjects);
    // The exam selector chose `exam`: 进退步 compares it with the exam before it.
    void examChosen(const QString &exam);
    // The full mark of a subject for the presets of 临界生, as the three rates count it (0 when unset).
    void setFullMarkSource(std::function<int(const QString &subject)> source)
    {
        m_fullMark = std::move(source);
    }

    // The chosen view's options from its inputs; the reason when an input's text is not what it
    // must be.
    Result<AnalysisOptions> options() const;

    // Shows the outcome's grid (its header alone when the view stopped) and, when it ran, the view's
    // chart (标准分 and 临界生 have none).
    void showOutcome(const PageOutcome &outcome);
    void showOutcome(const AnalysisOutcome &outcome);
    // Back to the header of the chosen view, without a chart (a new grade, no data).
    void clear(const CellTable &header);

    // The inputs, for the window tests.
    QComboBox *viewSelector() const { return m_view; }
    QComboBox *subjectBox(AnalysisView view) const;
    QComboBox *earlierExamBox() const { return m_earlier; }
    QComboBox *lineKindBox() const { return m_lineKind; }
    QLineEdit *lineEdit() const { return m_line; }
    QLineEdit *marginEdit() const { return m_margin; }
    QLineEdit *bandsEdit() const { return m_bands; }
    QPushButton *runButton() const { return m_run; }
    QPushButton *presetButton(bool excellent) const { return excellent ? m_excellent : m_pass; }
    // The chart now shown: nullptr for 标准分 and 临界生 (no chart) or before a run.
    QWidget *chartWidget() const;
    BoxPlotBoard *boxPlots() const { return m_boxes; }
    QChartView *singleChart() const { return m_chart; }

signals:
    // The button, Return in an input, a subject, the earlier exam or a preset chosen.
    void runRequested();
    // Another view chosen in the selector.
    void viewChosen();

private:
    QWidget *optionsOf(AnalysisView view);
    void applyPreset(bool excellent);
    void viewChanged();
    void setChart(QChart *chart);
    void fitHeadings();
    void showChart(int slot);

    QComboBox *m_view = nullptr;
    QStackedWidget *m_options = nullptr;
    QComboBox *m_subjects[analysisViewCount] = {};
    QComboBox *m_earlier = nullptr;
    QComboBox *m_lineKind = nullptr;
    QLineEdit *m_line = nullptr;
    QLineEdit *m_margin = nullptr;
    QLineEdit *m_bands = nullptr;
    QPushButton *m_excellent = nullptr;
    QPushButton *m_pass = nullptr;
    QPushButton *m_run = nullptr;
    QSplitter *m_split = nullptr;
    ScoreGrid *m_grid = nullptr;
    QStackedWidget *m_charts = nullptr;
    QScrollArea *m_boxScroll = nullptr;
    BoxPlotBoard *m_boxes = nullptr;
    QChartView *m_chart = nullptr;
    QStringList m_exams;
    std::function<int(const QString &)> m_fullMark;
};

} // namespace marqivo::ui
