// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/printchoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace marqivo::ui {

namespace {

// The combo box is shared by both dialogs. For example, with exams [A, B, C] and exam "X", C is
// selected. An empty list gives index -1, which leaves the box with no selection and empty text.
QComboBox *examChoice(const QStringList &exams, const QString &exam, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("考试组合框"));
    box->addItems(exams);
    // The chosen exam, else the latest one.
    const int at = int(exams.indexOf(exam));
    box->setCurrentIndex(at >= 0 ? at : int(exams.size()) - 1);
    // The box reserves room for 16 characters, so long exam names do not make the dialog jump in
    // width.
    box->setMinimumContentsLength(16);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

// Generate is the default button, so Enter accepts the dialog. It is returned so the dialog can
// expose it through okButton.
QPushButton *addButtons(QDialog *dialog, QVBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(choicetexts::ok, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("生成按钮"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(choicetexts::cancel, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("取消按钮"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return ok;
}

} // namespace

SlipsDialog::SlipsDialog(const QStringList &exams, const QString &exam, const QStringList &classes,
                         const QString &className, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(choicetexts::slipsTitle);
    setObjectName(QStringLiteral("成绩条窗口"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    m_exam = examChoice(exams, exam, this);
    form->addRow(choicetexts::exam, m_exam);

    m_class = new QComboBox(this);
    m_class->setObjectName(QStringLiteral("班级组合框"));
    // The whole-grade entry carries empty data, and options() reads that data rather than the
    // shown text. The label sliptexts::wholeGrade therefore never becomes a class name.
    m_class->addItem(sliptexts::wholeGrade, QString());
    for (const QString &c : classes)
        m_class->addItem(c, c);
    // An empty or unknown className falls back to index 0, the whole-grade entry.
    const int at = m_class->findData(className);
    m_class->setCurrentIndex(at >= 0 ? at : 0);
    form->addRow(choicetexts::range, m_class);

    auto *shown = new QWidget(this);
    auto *shownRow = new QHBoxLayout(shown);
    shownRow->setContentsMargins(0, 0, 0, 0);
    m_scores = new QCheckBox(choicetexts::scores, shown);
    m_ranks = new QCheckBox(choicetexts::ranks, shown);
    m_levels = new QCheckBox(choicetexts::levels, shown);
    // The three column boxes start at SlipOptions' own defaults, so the dialog and the core agree
    // when nothing is changed.
    const SlipOptions defaults;
    m_scores->setChecked(defaults.scores);
    m_ranks->setChecked(defaults.ranks);
    m_levels->setChecked(defaults.levels);
    for (QCheckBox *b : {m_scores, m_ranks, m_levels})
        shownRow->addWidget(b);
    shownRow->addStretch(1);
    form->addRow(choicetexts::show, shown);
    auto *hint = new QLabel(choicetexts::privacy, this);
    hint->setStyleSheet(QStringLiteral("color: #555;"));
    form->addRow(QString(), hint);

    m_perPage = new QSpinBox(this);
    m_perPage->setObjectName(QStringLiteral("每页条数"));
    // The range 0 to 99 allows up to 99 slips per page. Value 0 is shown with the special text
    // below.
    m_perPage->setRange(0, 99);
    m_perPage->setValue(0);
    // 0 is "as many as fit": the spin box says so in words.
    m_perPage->setSpecialValueText(choicetexts::asManyAsFit);
    form->addRow(choicetexts::perPage, m_perPage);

    auto *kinds = new QWidget(this);
    auto *kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    m_pdf = new QRadioButton(choicetexts::pdf, kinds);
    m_xlsx = new QRadioButton(choicetexts::xlsx, kinds);
    // PDF is preselected. The toggled connection is made afterwards, so the spin box keeps its
    // default enabled state until the user switches to EXCEL.
    m_pdf->setChecked(true);
    kindRow->addWidget(m_pdf);
    kindRow->addWidget(m_xlsx);
    kindRow->addStretch(1);
    form->addRow(choicetexts::format, kinds);
    // Slips per page mean nothing in a workbook.
    connect(m_pdf, &QRadioButton::toggled, m_perPage, &QWidget::setEnabled);

    m_ok = addButtons(this, layout);
}

SlipOptions SlipsDialog::options() const
{
    SlipOptions o;
    o.exam = m_exam->currentText();
    // className is empty for the whole grade. The slips per page and the file kind are not part of
    // SlipOptions, so the caller reads them separately through perPage() and pdf().
    o.className = m_class->currentData().toString();
    o.scores = m_scores->isChecked();
    o.ranks = m_ranks->isChecked();
    o.levels = m_levels->isChecked();
    return o;
}

std::optional<int> SlipsDialog::perPage() const
{
    // For example, 0 gives none and 5 gives 5. A value is returned even when EXCEL is chosen.
    return m_perPage->value() > 0 ? std::optional<int>(m_perPage->value()) : std::nullopt;
}

bool SlipsDialog::pdf() const
{
    return m_pdf->isChecked();
}

ReportCardDialog::ReportCardDialog(const QStringList &exams, const QString &exam, const QString &className,
                                   const QString &student, QWidget *parent)
    : QDialog(parent), m_className(className), m_student(student)
{
    setWindowTitle(choicetexts::cardsTitle);
    setObjectName(QStringLiteral("报告单窗口"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_exam = examChoice(exams, exam, this);
    form->addRow(choicetexts::exam, m_exam);
    form->addRow(choicetexts::range, new QLabel(className, this));
    form->addRow(choicetexts::student,
                 new QLabel(student.isEmpty() ? choicetexts::wholeClass : student, this));
    m_levelsOnly = new QCheckBox(choicetexts::levelsOnly, this);
    m_levelsOnly->setObjectName(QStringLiteral("只显示等级"));
    form->addRow(QString(), m_levelsOnly);
    m_ok = addButtons(this, layout);
}

ReportCardOptions ReportCardDialog::options() const
{
    ReportCardOptions o;
    o.exam = m_exam->currentText();
    // The class and student come back exactly as they were passed in, because the dialog never
    // edits them.
    o.className = m_className;
    o.student = m_student;
    o.levelsOnly = m_levelsOnly->isChecked();
    return o;
}

} // namespace marqivo::ui
