// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fullmarkgroup.h"

#include "data/changes.h"
#include "data/fullmarks.h"
#include "ui/gradewindow.h"
#include "ui/noticelayer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace marqivo::ui {

// Builds a check box above a mark box in each of the fullMarkPositions columns. All of them stay
// hidden until fill shows those of the grade's subjects. The change button spans both rows after
// the last column.
FullMarkGroup::FullMarkGroup(GradeWindow &window, QWidget *parent)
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

// Hides every position and empties the group first. A fill that stops early then shows nothing of
// an earlier grade and gives save no subjects to write.
void FullMarkGroup::fill()
{
    for (int k = 1; k <= fullMarkPositions; ++k) {
        subjectBox(k)->hide();
        markBox(k)->hide();
    }
    m_group = {};
    const Session &state = m_window.session();
    // Nothing is shown to other roles or while no database is open.
    if (!state.isAdministrator() || !m_window.databaseOpen()) return;
    const auto keys = gradeFullMarkKeys(m_window.store());
    if (!keys) {
        showNotice(window(), Notice::info(keys.error(), QStringLiteral("操作提示!")));
        return;
    }
    auto group = loadSettingsFullMarks(state.grade, *keys);
    if (!group) {
        showNotice(window(), Notice::warning(group.error(), QStringLiteral("失败")));
        return;
    }
    m_group = std::move(*group);
    for (int k = 1; k <= m_group.subjects.size(); ++k) {
        subjectBox(k)->setText(m_group.subjects[k - 1]);
        // value() gives false where fewer ticks are stored than subjects, so such a subject opens
        // unticked.
        subjectBox(k)->setChecked(m_group.mainTicks.value(k - 1));
        subjectBox(k)->show();
        markBox(k)->setText(m_group.boxes[k - 1]);
        markBox(k)->show();
    }
}

// Checks the role again, because the button can be clicked whatever fill showed. It then collects
// one mark and one tick per subject of the last fill, in subject order.
void FullMarkGroup::save()
{
    const Session &state = m_window.session();
    if (!state.isAdministrator()) {
        showNotice(window(), guestRefusal());
        return;
    }
    // The import writes the same keys once its scores are stored.
    if (m_window.importRunning()) {
        // Refused outright rather than queued: the user must press the button again once the
        // import is done.
        showNotice(window(), Notice::timed(QStringLiteral("正在导入成绩,请在导入完成后再修改满分值.")));
        return;
    }
    QStringList boxes;
    QList<bool> ticks;
    for (int k = 1; k <= m_group.subjects.size(); ++k) {
        boxes.append(markBox(k)->text());
        ticks.append(subjectBox(k)->isChecked());
    }
    const Notice refusal =
        saveSettingsFullMarks(state.role, state.grade, m_group, boxes, ticks, &m_window.changes());
    // An empty notice text means the save went through, and saved() is emitted only in that case.
    if (!refusal.text.isEmpty()) {
        showNotice(window(), refusal);
        return;
    }
    emit saved();
}

} // namespace marqivo::ui
