// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/loginwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "data/config.h"
#include "data/installation.h"
#include "data/notice.h"
#include "ops/login.h"
#include "ui/appicon.h"
#include "ui/noticelayer.h"

namespace marqivo::ui {

namespace {
const QString promptTitle = QStringLiteral("操作提示");
const QString databaseTip =
    QStringLiteral("一年级段数据库已导入部分成绩数据;\r\n用户体验软件请选择一年级段数据库.");
} // namespace

// The boxes, the buttons, the slogan and the hidden "opening" banner.
QVBoxLayout *LoginWindow::buildForm()
{
    // The layout is made on this widget, so it becomes the window's layout; the constructor adds
    // the data-folder label below the form after this function returns.
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("ZemviaMarqivo 学生成绩统计分析系统"), this);
    auto *grid = new QGridLayout(group);
    // The grade list is not editable, so only the listed files and server grades can be chosen.
    m_databases = new QComboBox(group);
    m_databases->setObjectName(QStringLiteral("组合框年级数据库"));
    m_users = new QComboBox(group);
    m_users->setObjectName(QStringLiteral("组合框用户名"));
    // The user box is editable so that a name missing from the account list can be typed; this is
    // why the event filter also watches its line edit.
    m_users->setEditable(true);
    m_password = new QLineEdit(group);
    m_password->setObjectName(QStringLiteral("编辑框密码"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *databaseLabel = new QLabel(QStringLiteral("选择年级段"), group);
    databaseLabel->setObjectName(QStringLiteral("标签3"));
    databaseLabel->setToolTip(databaseTip);
    grid->addWidget(databaseLabel, 0, 0);
    grid->addWidget(m_databases, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("输入用户名"), group), 1, 0);
    grid->addWidget(m_users, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("输入此密码"), group), 2, 0);
    grid->addWidget(m_password, 2, 1);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    m_login = new QPushButton(QStringLiteral("登录"), this);
    m_login->setObjectName(QStringLiteral("按钮登录"));
    m_guest = new QPushButton(QStringLiteral("游客"), this);
    m_guest->setObjectName(QStringLiteral("按钮游客"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("按钮2"));
    // With auto-default off, Return in a box is not taken by a button; eventFilter decides what
    // Return does instead.
    for (QPushButton *b : {m_login, m_guest, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    m_slogan = new QLabel(QStringLiteral("    复杂的计算简单化         枯燥的数据直观化"), this);
    m_slogan->setObjectName(QStringLiteral("透明标签3"));
    layout->addWidget(m_slogan);
    m_opening = new QLabel(QStringLiteral("正在打开主窗口,请稍候......"), this);
    m_opening->setObjectName(QStringLiteral("图片框2"));
    m_opening->setAlignment(Qt::AlignCenter);
    m_opening->setStyleSheet(QStringLiteral("background:#2e6db4;color:white;padding:4px;"));
    // The banner stays hidden until onLogin or onGuest shows it, just before the main window is
    // made; a failed login hides it again.
    m_opening->hide();
    layout->addWidget(m_opening);

    return layout;
}

LoginWindow::LoginWindow(Session &state, const QString &programDirectory, NoticeSink &notices)
    : m_state(state), m_notices(notices)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(texts::caption);
    setWindowIcon(appIcon());
    // The width of 341 is used again when the folder path is elided, so both must change together.
    setFixedSize(341, 249);

    // buildForm must run first, because everything below fills or connects the widgets it creates.
    QVBoxLayout *layout = buildForm();

    // 2. The program directory, 3. its grade databases, 4. the placeholder.
    m_state.programDirectory = withTrailingSlash(programDirectory);
    // The teacher sees where the grades are kept (to back them up or find an export); a long
    // path is shortened in the middle, the whole of it is in the tip and can be selected.
    const QString folder = installtexts::shownAs.arg(displayedDirectory(m_state.programDirectory));
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("数据目录"));
    m_folder->setToolTip(folder);
    m_folder->setStyleSheet(QStringLiteral("color:#334;"));
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The elision width is the window width less the left margin on both sides; with a margin of 9
    // the path gets 341 - 18 = 323 pixels.
    m_folder->setText(m_folder->fontMetrics().elidedText(folder, Qt::ElideMiddle,
                                                         341 - 2 * layout->contentsMargins().left()));
    layout->addWidget(m_folder);
    // File databases are added without item data and the server grades after them with data, and
    // takeChoice tells the two kinds apart by that data.
    m_databases->addItems(listGradeDatabases(m_state.programDirectory));
    listServerGrades();
    m_databases->setPlaceholderText(logintexts::placeholder);
    // Index -1 shows the placeholder, and databaseMissing treats -1 as no choice, so both login
    // and guest entry are refused until a grade is picked.
    m_databases->setCurrentIndex(-1);
    m_databases->setFocus();
    // Until a real choice is made, the session holds the placeholder text as its database.
    m_state.chooseDatabase(logintexts::placeholder);

    // 5. Tips.
    const QString password = loadSystemSettings(m_state.programDirectory).defaultAdminPassword;
    m_databases->setToolTip(databaseTip);
    m_users->setToolTip(QStringLiteral("admin默认密码为%1.").arg(password));
    m_password->setToolTip(QStringLiteral("默认用户名admin密码为%1.").arg(password));
    m_login->setToolTip(QStringLiteral("管理员输入用户名密码份登录,拥有管理权限."));
    m_guest->setToolTip(QStringLiteral("游客不需用户名密码进入,只有查询权限."));
    m_slogan->setToolTip(QStringLiteral(
        "管理员输入用户名密码份登录,拥有管理权限.\r\n游客不需输入用户名密码进入,只有查询权限."));

    // 6. The tray icon.
    m_tray = new QSystemTrayIcon(appIcon(), this);
    m_tray->setToolTip(texts::caption);
    if (QSystemTrayIcon::isSystemTrayAvailable()) m_tray->show();

    connect(m_databases, &QComboBox::activated, this, &LoginWindow::onDatabaseChosen);
    connect(m_users, &QComboBox::activated, this, &LoginWindow::onUserChosen);
    connect(m_login, &QPushButton::clicked, this, &LoginWindow::onLogin);
    connect(m_guest, &QPushButton::clicked, this, &LoginWindow::onGuest);
    connect(m_cancel, &QPushButton::clicked, this, &LoginWindow::onCancel);
    for (QWidget *w : {static_cast<QWidget *>(m_databases), static_cast<QWidget *>(m_users),
                       static_cast<QWidget *>(m_password)})
        w->installEventFilter(this);
    // Key presses in an editable combo box go to its line edit, so that edit needs the filter too;
    // the check guards the case where there is no line edit.
    if (m_users->lineEdit()) m_users->lineEdit()->installEventFilter(this);
}

LoginWindow::~LoginWindow()
{
    // releaseResources may already have run from onCancel or openMainWindow; this call repeats
    // only the store close and the tray hide.
    releaseResources();
}

void LoginWindow::releaseResources()
{
    m_store.close();
    if (m_tray) m_tray->hide();
}

void LoginWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xe8, 0xf1, 0xfb));
    g.setColorAt(1, QColor(0xc9, 0xdc, 0xf2));
    p.fillRect(rect(), g);
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return or Enter moves through the form, from grade list to user box to password box, and
        // in the password box it logs in; the key is consumed in each of these cases.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_databases) {
                m_users->setFocus();
                return true;
            }
            if (watched == m_users || watched == m_users->lineEdit()) {
                m_password->setFocus();
                return true;
            }
            if (watched == m_password) {
                onLogin();
                return true;
            }
        }
    }
    // Every other key and widget goes to the base filter, so the widget handles the event as
    // usual.
    return QWidget::eventFilter(watched, event);
}

// The grades of the configured server follow the files, marked as the server's; each item keeps
// the grade's own name as its data.
void LoginWindow::listServerGrades()
{
    // An empty server setting means only files are listed.
    m_server = loadServerSetting(m_state.programDirectory);
    if (m_server.isEmpty()) return;
    auto grades = ScoreStore::serverGrades(m_server);
    // The password is asked for only when the server wants one, and kept for this run only.
    if (grades.failed(FailureKind::PasswordNeeded) || grades.failed(FailureKind::WrongPassword)) {
        m_serverPassword = askPassword(this, serverSection, QStringLiteral("请输入数据库服务器的口令:"));
        if (!m_serverPassword.isEmpty()) grades = ScoreStore::serverGrades(m_server, m_serverPassword);
    }
    // On failure the notice carries the server's error text, and the file items already listed
    // stay usable.
    if (!grades) {
        showNotice(this, Notice::info(serverGradesUnlisted + grades.error(), promptTitle));
        return;
    }
    for (const QString &name : *grades)
        m_databases->addItem(name + serverGradeMark, name);
}

void LoginWindow::takeChoice()
{
    // The data is invalid for file items, which were added without data, and for index -1.
    const QVariant serverGrade = m_databases->currentData();
    if (serverGrade.isValid()) {
        m_state.chooseServerGrade(m_server, serverGrade.toString());
        // The prompt's password is set after chooseServerGrade, so it replaces whatever that call
        // left in the grade.
        m_state.grade.password = m_serverPassword;
    } else
        m_state.chooseDatabase(m_databases->currentText());
}

void LoginWindow::chooseDatabase(const QString &fileName)
{
    // findText matches the whole text exactly and case-sensitively, so a server grade must be
    // named with its mark; an unknown name leaves everything unchanged.
    const int index = m_databases->findText(fileName);
    if (index < 0) return;
    m_databases->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the handler is called directly.
    onDatabaseChosen();
}

void LoginWindow::onDatabaseChosen()
{
    takeChoice();
    // Server grades have no file to check; a missing file disables both buttons until another
    // choice opens.
    if (!m_state.grade.onServer() && !QFileInfo::exists(m_state.databasePath)) {
        showNotice(this, Notice::info(logintexts::missingDatabase, promptTitle));
        m_login->setEnabled(false);
        m_guest->setEnabled(false);
        return;
    }
    if (const Status opened = m_store.open(m_state.grade); !opened) {
        showNotice(this, Notice::info(opened.error(), promptTitle));
        m_login->setEnabled(false);
        m_guest->setEnabled(false);
        return;
    }
    // A database that opens makes both buttons usable again, whatever an earlier choice did.
    m_login->setEnabled(true);
    m_guest->setEnabled(true);
    const auto accounts = m_store.accounts();
    if (!accounts) showNotice(this, Notice::info(accounts.error(), promptTitle));
    // A failed account list adds no names. Names from earlier grades stay in the box, and a name
    // already present with the same case is skipped.
    for (const Account &a : accounts.valueOr({}))
        if (m_users->findText(a.name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_users->addItem(a.name);
    if (m_users->count() > 0) m_users->setCurrentIndex(0);
    const QString defaultPassword = loadSystemSettings(m_state.programDirectory).defaultAdminPassword;
    // The password is filled in only when admin is current and still has the default password;
    // focus then goes to the password box, so Return logs in.
    if (m_users->currentText() == QLatin1String("admin") &&
        hasPassword(m_store, QStringLiteral("admin"), defaultPassword)) {
        m_password->setText(defaultPassword);
        m_password->setFocus();
        return;
    }
    m_password->clear();
    m_users->setFocus();
}

void LoginWindow::onUserChosen()
{
    // Choosing admin keeps whatever the password box holds; choosing any other name clears it.
    if (m_users->currentText() != QLatin1String("admin")) m_password->clear();
    m_password->setFocus();
}

bool LoginWindow::databaseMissing()
{
    // A real choice refreshes the session through takeChoice before the caller goes on.
    if (m_databases->currentIndex() >= 0) {
        takeChoice();
        return false;
    }
    showNotice(this, Notice::info(logintexts::noDatabase, promptTitle));
    m_databases->setFocus();
    return true;
}

void LoginWindow::onLogin()
{
    // The enabled check matters because Return in the password box calls onLogin directly, even
    // while the button is disabled.
    if (!m_login->isEnabled() || databaseMissing()) return;
    if (m_users->currentText().isEmpty()) {
        showNotice(this, Notice::info(logintexts::noUser, promptTitle));
        m_users->setFocus();
        return;
    }
    if (m_password->text().isEmpty()) {
        showNotice(this, Notice::info(logintexts::noPassword, promptTitle));
        m_password->setFocus();
        return;
    }
    m_opening->show();
    // A store that is not open counts as a refused login and shows the wrong-password notice; an
    // error from the check shows its own text instead.
    const auto checked =
        m_store.isOpen() ? checkLogin(m_store, m_users->currentText(), m_password->text(), LoginUse::Writing)
                         : Result<bool>(false);
    if (!checked.ok() || !*checked) {
        showNotice(this, Notice::info(checked.ok() ? logintexts::wrongPassword : checked.error(),
                                      QStringLiteral("操作提示!")));
        m_opening->hide();
        m_password->clear();
        m_password->setFocus();
        return;
    }
    // Disabling both buttons also stops a second Return from reaching openMainWindow, through the
    // enabled check above.
    m_login->setEnabled(false);
    m_guest->setEnabled(false);
    m_state.role = UserRole::Administrator;
    m_state.userName = m_users->currentText();
    openMainWindow();
}

void LoginWindow::onGuest()
{
    if (!m_guest->isEnabled() || databaseMissing()) return;
    m_login->setEnabled(false);
    m_guest->setEnabled(false);
    m_opening->show();
    m_state.role = UserRole::Guest;
    // A guest also takes the box's name into the session; the main window's status bar shows the
    // guest label for it instead.
    m_state.userName = m_users->currentText();
    openMainWindow();
}

void LoginWindow::onCancel()
{
    releaseResources();
    QApplication::exit(0);
}

void LoginWindow::openMainWindow()
{
    // Pending events other than user input are processed so the banner can paint before the main
    // window is built; clicks meanwhile are not handled.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // This window's connection is closed before the main window opens its own connection to the
    // same grade.
    releaseResources();
    // showMainWindow hides this window and schedules its deletion, so the signal is emitted with
    // the new window as the last step.
    emit mainWindowOpened(showMainWindow(m_state, m_notices, this));
}

} // namespace marqivo::ui
