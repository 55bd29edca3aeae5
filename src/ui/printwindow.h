// SPDX-License-Identifier: GPL-3.0-or-later
// PrintWindow ("自由打印"): the teacher chooses the columns, title, paper, lines and sizes of a
// page's table; "打印预览(&P)" builds the report and shows it in a print preview, from which it is
// printed; "生成PDF(&D)" writes the same report to a PDF file, with progress and 取消. The window
// closes for good once the preview is closed.
#pragma once

#include "data/celltable.h"
#include "output/freeprint.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace marqivo::ui {

class ReportPreview;

// What the window prints: the source grid's rows (hidden rows and columns included), read as the
// report is built and painted rather than copied, the settings file, the caption, and the title
// derived from the main window when the title marker is set.
struct PrintJob
{
    TableRows source;
    QString settingsPath;
    QString caption = printtexts::caption;
    QString titleMarker;
    QString derivedTitle;
    Changes *changes = nullptr; // hears of the print settings written
};

class PrintWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PrintWindow(PrintJob job, QWidget *parent = nullptr);
    ~PrintWindow() override;

    // The controls' current choices.
    PrintOptions options() const;
    PrintSetup setup() const;
    QList<int> chosenColumns() const;

    // "打印预览(&P)": saves the settings when asked, builds the report and opens the preview.
    void preview();
    // "生成PDF(&D)": builds the report and writes it to a PDF file the teacher chooses, with
    // progress and 取消 (a cancelled PDF leaves the file as it was).
    void savePdf();

    // The report of the last preview or PDF.
    const std::optional<ReportTable> &report() const { return m_report; }
    ReportPreview *previewWindow() const { return m_preview; }

private:
    void buildControls();
    QWidget *buildColumnChoice();
    QLayout *buildPageForm();
    QWidget *buildLineStyles();
    void buildSizes(QVBoxLayout *column);
    void buildButtons(QVBoxLayout *column);
    void showSetup(const PrintSetup &setup);
    // Builds m_report from the controls; false (after the notice) when nothing can be built.
    bool buildFromControls();
    void chooseFont();

    PrintJob m_job;
    std::optional<ReportTable> m_report;
    ReportPreview *m_preview = nullptr;

    QListWidget *m_list = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_font = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QLineEdit *m_rows = nullptr;
    QRadioButton *m_styles[4] = {};
    QLineEdit *m_rowHeight = nullptr;
    QLineEdit *m_columnWidth = nullptr;
    QLineEdit *m_fontSize = nullptr;
    QCheckBox *m_serial = nullptr;
    QCheckBox *m_save = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_pdfButton = nullptr;
    QLabel *m_busy = nullptr;
};

} // namespace marqivo::ui
