// SPDX-License-Identifier: GPL-3.0-or-later
// SettingsWindow ("自主设置"): the grade's login accounts, its full marks, its level rule and its
// counting of absences. It has its own
// connection to the grade database, opened only for an administrator. The account list shows
// names only; a stored password is never shown or reused: a new one is typed twice in masked
// boxes.
#pragma once

#include "data/scorestore.h"
#include "ops/maintenance.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace marqivo::ui {

class GradeWindow;
class LevelRuleGroup;

class SettingsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsWindow(GradeWindow &window);

    QTreeWidget *accountList() const { return m_list; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *passwordBox() const { return m_password; }
    QLineEdit *repeatBox() const { return m_repeat; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    LevelRuleGroup *levelGroup() const { return m_levels; }
    QCheckBox *absentAsZeroBox() const { return m_absentAsZero; }
    QPushButton *countingSaveButton() const { return m_countingSave; }

    // Saves the counting of absences as the tick shows it.
    void saveCounting();

    void fillList();

private:
    void onAdd();
    void onChange();
    void onDelete();
    QString selectedName() const;
    void clearBoxes();
    AccountOutcome unavailable(const QString &failure) const;

    GradeWindow &m_window;
    ScoreStore m_store;
    QTreeWidget *m_list;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_repeat;
    QPushButton *m_add;
    QPushButton *m_change;
    QPushButton *m_delete;
    LevelRuleGroup *m_levels;
    QCheckBox *m_absentAsZero;
    QPushButton *m_countingSave;
};

} // namespace marqivo::ui
