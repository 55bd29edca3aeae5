// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's group "满分值设置": the full marks of the grade's subjects (its table's
// subject columns, at most ten, under the same keys the import uses), saved with "修改". A ticked
// subject counts towards the 主总 full mark; the ticks open on the grade's stored main subjects,
// so a save leaves 主总 as it was unless they are changed. Filled only for an administrator; refuses to save
// while an import runs. After a save that went through it emits saved(), on which the settings
// window closes.
#pragma once

#include "data/fullmarks.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace marqivo::ui {

class GradeWindow;

class FullMarkGroup : public QGroupBox
{
    Q_OBJECT
public:
    FullMarkGroup(GradeWindow &window, QWidget *parent);

    QCheckBox *subjectBox(int k) const { return m_checks.value(k - 1); } // k = 1 … 10
    QLineEdit *markBox(int k) const { return m_marks.value(k - 1); }
    QPushButton *changeButton() const { return m_change; }
    QStringList subjects() const { return m_group.subjects; }

    void fill();
    void save();

signals:
    void saved();

private:
    GradeWindow &m_window;
    SettingsFullMarks m_group;
    QList<QCheckBox *> m_checks;
    QList<QLineEdit *> m_marks;
    QPushButton *m_change;
};

} // namespace marqivo::ui
