// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settingswindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/maintenance.h"
#include "ui/fullmarkgroup.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"

namespace marqivo::ui {

SettingsWindow::SettingsWindow(MainWindow &window) : QDialog(&window), m_window(window)
{
    setWindowTitle(QStringLiteral("自主设置"));
    auto *layout = new QHBoxLayout(this);

    auto *accounts = new QGroupBox(QStringLiteral("用户名+密码设置"), this);
    auto *accountLayout = new QVBoxLayout(accounts);
    m_list = new QTreeWidget(accounts);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setHeaderLabels({QStringLiteral("用户名"), QStringLiteral("密码")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(true);
    accountLayout->addWidget(m_list);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(accounts);
    m_name->setObjectName(QStringLiteral("编辑框33"));
    m_password = new QLineEdit(accounts);
    m_password->setObjectName(QStringLiteral("编辑框44"));
    form->addRow(QStringLiteral("用户名："), m_name);
    form->addRow(QStringLiteral("密  码："), m_password);
    accountLayout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("添加"), accounts);
    m_add->setObjectName(QStringLiteral("按钮9"));
    m_change = new QPushButton(QStringLiteral("改密码"), accounts);
    m_change->setObjectName(QStringLiteral("按钮10"));
    m_delete = new QPushButton(QStringLiteral("删除"), accounts);
    m_delete->setObjectName(QStringLiteral("按钮11"));
    for (QPushButton *b : {m_add, m_change, m_delete}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    accountLayout->addLayout(buttons);
    layout->addWidget(accounts);
    auto *fullMarks = new FullMarkGroup(window, this);
    layout->addWidget(fullMarks, 1);
    // A full-mark save that went through closes the window.
    connect(fullMarks, &FullMarkGroup::saved, this, &QDialog::close);

    connect(m_add, &QPushButton::clicked, this, &SettingsWindow::onAdd);
    connect(m_change, &QPushButton::clicked, this, &SettingsWindow::onChange);
    connect(m_delete, &QPushButton::clicked, this, &SettingsWindow::onDelete);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        m_name->setText(item->text(0));
        m_password->setText(item->text(1));
    });

    // A guest sees the window without the accounts: no connection is opened.
    if (m_window.session().isAdministrator()) {
        if (const Status opened = m_store.open(m_window.session().databasePath); opened)
            fillList();
        else
            showNotice(this, Notice::info(opened.error(), QStringLiteral("操作提示!")));
    }
    resize(900, 480);
}

void SettingsWindow::fillList()
{
    m_list->clear();
    const auto accounts = m_store.accounts();
    if (!accounts) {
        showNotice(this, Notice::info(accounts.error(), QStringLiteral("操作提示!")));
        return;
    }
    for (const Account &a : *accounts)
        new QTreeWidgetItem(m_list, {a.name, a.stored});
}

QString SettingsWindow::selectedName() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->text(0) : QString();
}

void SettingsWindow::onAdd()
{
    // Without a connection (a guest) every account command fails with its plain message.
    const AccountOutcome r = m_store.isOpen() ? addAccountChecked(m_window.session().role, m_store, m_name->text(), m_password->text(), m_password->text())
                                              : AccountOutcome{false, Notice::info(QStringLiteral("添加失败."), QStringLiteral("操作提示!"))};
    if (r.ok) {
        fillList();
        m_name->clear();
        m_password->clear();
    } else {
        showNotice(this, r.notice);
    }
    m_name->setFocus();
}

void SettingsWindow::onChange()
{
    // The account changed is the one chosen in the list, whatever the name box says.
    const AccountOutcome r =
        m_store.isOpen() ? changePasswordChecked(m_window.session().role, m_store, selectedName(), m_password->text(), m_password->text(), m_name->text())
                         : AccountOutcome{false, Notice::info(QStringLiteral("修改失败."), QStringLiteral("操作提示!"))};
    if (r.ok) {
        fillList();
        m_name->clear();
        m_password->clear();
    } else {
        showNotice(this, r.notice);
    }
}

void SettingsWindow::onDelete()
{
    const QString name = selectedName();
    if (!askOkCancel(this, QStringLiteral("确认真的删除此条记录吗?"), QStringLiteral("删除用户")))
        return;
    const AccountOutcome r =
        m_store.isOpen() ? deleteAccountChecked(m_window.session().role, m_store, name, m_window.session().userName)
                         : AccountOutcome{false, Notice::info(QStringLiteral("删除失败."), QStringLiteral("操作提示!"))};
    if (!r.ok) {
        showNotice(this, r.notice);
        return;
    }
    delete m_list->currentItem();
    m_name->clear();
    m_password->clear();
}

} // namespace marqivo::ui
