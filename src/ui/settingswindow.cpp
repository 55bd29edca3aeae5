// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settingswindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/gradesettings.h"
#include "data/rights.h"
#include "data/scorecounting.h"
#include "ops/maintenance.h"
#include "ui/fullmarkgroup.h"
#include "ui/gradewindow.h"
#include "ui/levelrulegroup.h"
#include "ui/noticelayer.h"

namespace marqivo::ui {

// Builds the accounts group on the left, then the full marks, the level rule and the counting rule
// on the right. Only then, and only for an administrator, does it open m_store and fill the list.
// A guest, or an administrator whose open failed, keeps m_store unopened, so every account button
// answers through unavailable().
SettingsWindow::SettingsWindow(GradeWindow &window) : QDialog(window.frame()), m_window(window)
{
    setWindowTitle(QStringLiteral("自主设置"));
    auto *layout = new QHBoxLayout(this);

    auto *accounts = new QGroupBox(QStringLiteral("用户名+密码设置"), this);
    auto *accountLayout = new QVBoxLayout(accounts);
    m_list = new QTreeWidget(accounts);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setHeaderLabels({QStringLiteral("用户名")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(true);
    accountLayout->addWidget(m_list);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(accounts);
    m_name->setObjectName(QStringLiteral("编辑框33"));
    m_password = new QLineEdit(accounts);
    m_password->setObjectName(QStringLiteral("编辑框44"));
    m_repeat = new QLineEdit(accounts);
    m_repeat->setObjectName(QStringLiteral("编辑框45"));
    // Both password boxes are masked and first get the same hint; the repeat box's hint is
    // replaced just below.
    for (QLineEdit *box : {m_password, m_repeat}) {
        box->setEchoMode(QLineEdit::Password);
        box->setPlaceholderText(QStringLiteral("新密码"));
    }
    m_repeat->setPlaceholderText(QStringLiteral("再输入一次新密码"));
    form->addRow(QStringLiteral("用户名："), m_name);
    form->addRow(QStringLiteral("密  码："), m_password);
    form->addRow(QStringLiteral("确认密码："), m_repeat);
    accountLayout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("添加"), accounts);
    m_add->setObjectName(QStringLiteral("按钮9"));
    m_change = new QPushButton(QStringLiteral("改密码"), accounts);
    m_change->setObjectName(QStringLiteral("按钮10"));
    m_delete = new QPushButton(QStringLiteral("删除"), accounts);
    m_delete->setObjectName(QStringLiteral("按钮11"));
    // With auto-default off, pressing Enter in a line edit does not press one of these buttons.
    for (QPushButton *b : {m_add, m_change, m_delete}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    accountLayout->addLayout(buttons);
    layout->addWidget(accounts);
    auto *right = new QVBoxLayout;
    auto *fullMarks = new FullMarkGroup(window, this);
    right->addWidget(fullMarks);
    m_levels = new LevelRuleGroup(window, this);
    right->addWidget(m_levels);
    // Whether an absent student counts as a score of 0; off: statistics count those who sat.
    auto *counting = new QGroupBox(QStringLiteral("统计规则"), this);
    auto *countingLayout = new QHBoxLayout(counting);
    m_absentAsZero = new QCheckBox(QStringLiteral("缺考按0分计入统计(&Z)"), counting);
    m_absentAsZero->setToolTip(QStringLiteral("不勾选:平均分、三率、分数段等只统计实考学生;"
                                              "勾选:缺考学生按0分计入.空白单元格从不计入."));
    m_countingSave = new QPushButton(QStringLiteral("保存规则"), counting);
    m_countingSave->setAutoDefault(false);
    countingLayout->addWidget(m_absentAsZero, 1);
    countingLayout->addWidget(m_countingSave);
    right->addWidget(counting);
    // The saved rule is read once; if the read fails the box keeps its default, unticked.
    if (const auto on = absentAsZero(GradeSettings(m_window.session().grade)); on.ok())
        m_absentAsZero->setChecked(*on);
    // A non-administrator sees the rule but can neither tick it nor save it.
    const bool administrator = m_window.session().isAdministrator();
    m_absentAsZero->setEnabled(administrator);
    m_countingSave->setEnabled(administrator);
    connect(m_countingSave, &QPushButton::clicked, this, &SettingsWindow::saveCounting);
    right->addStretch(1);
    layout->addLayout(right, 1);
    // A full-mark save that went through closes the window.
    connect(fullMarks, &FullMarkGroup::saved, this, &QDialog::close);

    connect(m_add, &QPushButton::clicked, this, &SettingsWindow::onAdd);
    connect(m_change, &QPushButton::clicked, this, &SettingsWindow::onChange);
    connect(m_delete, &QPushButton::clicked, this, &SettingsWindow::onDelete);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // A null item, as when the list has no current row, leaves the boxes as they are.
        if (!item) return;
        m_name->setText(item->text(0));
        // The password boxes are cleared so that a password typed for one account is not carried
        // over to the next one chosen.
        m_password->clear();
        m_repeat->clear();
    });

    // A guest sees the window without the accounts: no connection is opened.
    if (m_window.session().isAdministrator()) {
        // On failure the reason is shown and the list stays empty.
        if (const Status opened = m_store.open(m_window.session().grade); opened)
            fillList();
        else
            showNotice(this, Notice::info(opened.error(), QStringLiteral("操作提示!")));
    }
    resize(900, 520);
}

// The role goes along with the save, so a guest gets the shared refusal notice rather than a plain
// failure warning. On success a timed notice says the rule applies from the next statistics run.
void SettingsWindow::saveCounting()
{
    const Session &session = m_window.session();
    const Status saved = saveAbsentAsZero(session.role, GradeSettings(session.grade),
                                          m_absentAsZero->isChecked(), &m_window.changes());
    if (!saved) {
        showNotice(this, saved.failed(FailureKind::GuestRefused)
                             ? guestRefusal()
                             : Notice::warning(saved.error(), QStringLiteral("失败")));
        return;
    }
    showNotice(this,
               Notice::timed(QStringLiteral("统计规则已保存,下次统计时生效."), QStringLiteral("操作提示")));
}

// Rebuilds the list from the store each time, so its rows always follow the database after a
// change. If the read fails, the list is left empty and the reason is shown.
void SettingsWindow::fillList()
{
    m_list->clear();
    const auto accounts = m_store.accounts();
    if (!accounts) {
        showNotice(this, Notice::info(accounts.error(), QStringLiteral("操作提示!")));
        return;
    }
    // Each row holds only an account name. The new item is parented to m_list, which owns it.
    for (const Account &a : *accounts)
        new QTreeWidgetItem(m_list, {a.name});
}

void SettingsWindow::clearBoxes()
{
    m_name->clear();
    m_password->clear();
    m_repeat->clear();
}

QString SettingsWindow::selectedName() const
{
    // This is an empty string when no row is current. The checked operations receive that string
    // and decide what it means.
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->text(0) : QString();
}

// Without a connection: a guest's window (the refusal says why nothing can change) or one whose
// database could not be opened.
AccountOutcome SettingsWindow::unavailable(const QString &failure) const
{
    // Both cases report ok as false, so the caller shows the notice and changes nothing.
    if (!m_window.session().isAdministrator()) return {false, guestRefusal()};
    return {false, Notice::info(failure, QStringLiteral("操作提示!"))};
}

// On success the list is re-read and the boxes are cleared. On failure the boxes keep what was
// typed so it can be corrected. Either way, focus returns to the name box.
void SettingsWindow::onAdd()
{
    const Session &session = m_window.session();
    // Without an open store, addAccountChecked is never called.
    const AccountOutcome r = m_store.isOpen() ? addAccountChecked(session.role, m_store, m_name->text(),
                                                                  m_password->text(), m_repeat->text())
                                              : unavailable(QStringLiteral("添加失败."));
    if (r.ok) {
        fillList();
        clearBoxes();
    } else {
        showNotice(this, r.notice);
    }
    m_name->setFocus();
}

// The name box text is passed as well, after the selected name, and the checked function is left
// to compare them.
void SettingsWindow::onChange()
{
    const Session &session = m_window.session();
    // The account changed is the one chosen in the list, whatever the name box says.
    const AccountOutcome r = m_store.isOpen()
                                 ? changePasswordChecked(session.role, m_store, selectedName(),
                                                         m_password->text(), m_repeat->text(), m_name->text())
                                 : unavailable(QStringLiteral("修改失败."));
    if (r.ok) {
        fillList();
        clearBoxes();
        showNotice(this, Notice::timed(QStringLiteral("密码已修改.")));
    } else {
        showNotice(this, r.notice);
    }
}

// The open store is checked before the confirmation, so a guest is never asked to confirm a
// deletion that cannot happen.
void SettingsWindow::onDelete()
{
    const Session &session = m_window.session();
    if (!m_store.isOpen()) {
        showNotice(this, unavailable(QStringLiteral("删除失败.")).notice);
        return;
    }
    // The name is taken before the dialog opens, so it is the row that was current when Delete was
    // pressed.
    const QString name = selectedName();
    if (!askOkCancel(this, QStringLiteral("确认真的删除此条记录吗?"), QStringLiteral("删除用户"))) return;
    // The signed-in user's name is passed along with the role.
    const AccountOutcome r = deleteAccountChecked(session.role, m_store, name, session.userName);
    if (!r.ok) {
        showNotice(this, r.notice);
        return;
    }
    // On success only the current row is removed, and the list is not read again. Deleting a null
    // item does nothing.
    delete m_list->currentItem();
    clearBoxes();
}

} // namespace marqivo::ui
