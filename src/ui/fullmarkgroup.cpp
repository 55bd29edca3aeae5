// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fullmarkgroup.h"

#include "data/fullmarks.h"
#include "ui/browsecontroller.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace marqivo::ui {

FullMarkGroup::FullMarkGroup(MainWindow &window, QWidget *parent)
    : QGroupBox(fullmarktexts::fullMarkGroup, parent), m_window(window)
{
    auto *layout = new QGridLayout(this);
    for (int k = 1; k <= fullMarkPositions; ++k) {
        auto *check = new QCheckBox(this);
        check->setObjectName(QStringLiteral("选择框%1").arg(k));
        auto *mark = new QLineEdit(this);
        mark->setObjectName(QStringLiteral("编辑框%1").arg(k));
        mark->setMinimumWidth(36);
        layout->addWidget(check, 0, k - 1);
        layout->addWidget(mark, 1, k - 1);
        check->hide();
        mark->hide();
        m_checks.append(check);
        m_marks.append(mark);
    }
    m_change = new QPushButton(fullmarktexts::change, this);
    layout->addWidget(m_change, 0, fullMarkPositions, 2, 1);
    connect(m_change, &QPushButton::clicked, this, &FullMarkGroup::save);
    fill();
}

void FullMarkGroup::fill()
{
    for (int k = 1; k <= fullMarkPositions; ++k) {
        subjectBox(k)->hide();
        markBox(k)->hide();
    }
    m_subjects.clear();
    const Session &state = m_window.session();
    if (!state.isAdministrator())
        return;
    const SettingsFullMarks group = loadSettingsFullMarks(state.programDirectory, state.databaseFileName, m_window.browse().lists().subjectList);
    m_subjects = group.subjects;
    for (int k = 1; k <= m_subjects.size(); ++k) {
        subjectBox(k)->setText(m_subjects[k - 1]);
        subjectBox(k)->setChecked(false);
        subjectBox(k)->show();
        markBox(k)->setText(group.boxes[k - 1]);
        markBox(k)->show();
    }
}

void FullMarkGroup::save()
{
    const Session &state = m_window.session();
    if (!state.isAdministrator()) {
        showNotice(window(), guestRefusal());
        return;
    }
    QStringList boxes;
    QList<bool> ticks;
    for (int k = 1; k <= m_subjects.size(); ++k) {
        boxes.append(markBox(k)->text());
        ticks.append(subjectBox(k)->isChecked());
    }
    const FullMarkSave result =
        saveSettingsFullMarks(state.programDirectory, state.databaseFileName, m_subjects, boxes, ticks);
    if (!result.closes) {
        showNotice(window(), result.refusal);
        return;
    }
    emit saved();
}

} // namespace marqivo::ui
