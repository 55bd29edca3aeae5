// SPDX-License-Identifier: GPL-3.0-or-later
// LoginWindow: the first window. The user picks a grade database, then logs in as an
// administrator of that grade or enters as a guest; the main window takes over from here.
#pragma once

#include "data/scorestore.h"
#include "data/session.h"
#include "ui/noticelayer.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSystemTrayIcon;
class QVBoxLayout;

namespace marqivo::ui {

class MainWindow;

// Makes and shows the main window that takes over from `loginWindow` (made with the main window,
// so that the login window needs no more of it than its name).
MainWindow *showMainWindow(const Session &session, NoticeSink &notices, QWidget *loginWindow);

class LoginWindow : public QWidget, public NoticeHost
{
    Q_OBJECT
public:
    // `notices` shows this window's notices and, later, the main window's.
    LoginWindow(Session &state, const QString &programDirectory, NoticeSink &notices);
    ~LoginWindow() override;

    NoticeSink &noticeSink() const override { return m_notices; }

    QComboBox *databaseList() const { return m_databases; }
    QComboBox *userBox() const { return m_users; }
    QLineEdit *passwordBox() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *guestButton() const { return m_guest; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *openingPicture() const { return m_opening; }
    // Where the grades of this run live (the program directory), as the user reads it.
    QLabel *dataFolderLabel() const { return m_folder; }

    // Chooses a database as a selection in the list would.
    void chooseDatabase(const QString &fileName);

signals:
    // Emitted with the main window that took over (the login window is going away).
    void mainWindowOpened(marqivo::ui::MainWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *buildForm();
    void listServerGrades();
    // Puts the list's current grade, file or server, into the session.
    void takeChoice();
    void onDatabaseChosen();
    void onUserChosen();
    void onLogin();
    void onGuest();
    void onCancel();
    bool databaseMissing();
    void openMainWindow();
    void releaseResources();

    Session &m_state;
    NoticeSink &m_notices;
    ScoreStore m_store;
    QString m_server;         // "数据库服务器" of Lssj.ini; empty: files only
    QString m_serverPassword; // typed at the prompt; never written anywhere
    QComboBox *m_databases;
    QComboBox *m_users;
    QLineEdit *m_password;
    QPushButton *m_login;
    QPushButton *m_guest;
    QPushButton *m_cancel;
    QLabel *m_opening;
    QLabel *m_slogan;
    QLabel *m_folder;
    QSystemTrayIcon *m_tray;
};

} // namespace marqivo::ui
