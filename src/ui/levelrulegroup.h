// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's group "等级规则": the grade's level rule, by share of the full mark or by
// position in the grade, its letters and limits in two rows of boxes (at most six levels; the
// last letter takes the rest and has no limit). Saved with "保存等级" through the same core calls
// as marqivo-cli levels --set, which refuse limits that do not descend or parts that overlap.
// An administrator edits it; a guest sees the rule but cannot change it.
#pragma once

#include "stats/levels.h"

#include <QGroupBox>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace marqivo::ui {

class GradeWindow;

inline constexpr int levelPositions = 6;

class LevelRuleGroup : public QGroupBox
{
    Q_OBJECT
public:
    LevelRuleGroup(GradeWindow &window, QWidget *parent);

    QRadioButton *byShareButton() const { return m_byShare; }
    QRadioButton *byPositionButton() const { return m_byPosition; }
    QLineEdit *letterBox(int k) const { return m_letters.value(k - 1); } // k = 1 … 6
    QLineEdit *limitBox(int k) const { return m_limits.value(k - 1); }
    QPushButton *saveButton() const { return m_save; }

    // The rule as the boxes show it: the letters up to the first empty box, a limit for each but
    // the last (a box that holds no number counts as 0, which no rule accepts).
    LevelRule shownRule() const;
    void fill();
    void save();

signals:
    void saved();

private:
    void showRule(const LevelRule &rule);
    void kindChosen();
    void updateLimitBoxes();

    GradeWindow &m_window;
    LevelRule m_stored;
    LevelKind m_shownKind = LevelKind::ByShare; // the kind whose limits the boxes hold
    QRadioButton *m_byShare;
    QRadioButton *m_byPosition;
    QList<QLineEdit *> m_letters;
    QList<QLineEdit *> m_limits;
    QLabel *m_limitLabel;
    QLabel *m_hint;
    QPushButton *m_save;
};

} // namespace marqivo::ui
