// SPDX-License-Identifier: GPL-3.0-or-later
// The small help window that shows one page's hints, the about window, and the manual viewer.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

class QLabel;
class QTextBrowser;

namespace marqivo::ui {

namespace helptexts {
inline const QString caption = QStringLiteral("使用帮助");
inline const QString boxTitle = QStringLiteral("使用帮助!");
inline const QString aboutCaption = QStringLiteral("软件说明");
// The hint of a page of the main window (0 … 6); pages 3 and 4 show theirs in a message box.
QString pageHelp(int page);
bool pageHelpInBox(int page);
extern const QString deletionHelp;
extern const QString aboutSummary;
} // namespace helptexts

// Caption "使用帮助", a label "标签1" filling the window; non-modal, owned by the main window,
// deleted when closed. The caller sets the text right after opening it.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *owner);

    void setText(const QString &text);
    QString text() const { return m_text; }
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label = nullptr;
    QString m_text;
};

// Caption "软件说明", modal: "标签1" shows the program's name and version, "标签2" the summary.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *owner);

    QLabel *titleLabel() const { return m_title; }
    QLabel *summaryLabel() const { return m_summary; }
    static QString summaryText(); // the summary and the invitation to write to us

private:
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
};

// The user manual, HTML shipped in the help folder beside the program, in a browser window.
class ManualWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ManualWindow(QWidget *owner, const QString &indexFile);
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
};

// The manual's start page: programDirectory + "help/index.html", else beside the executable.
// Empty when neither exists.
QString manualIndexFile(const QString &programDirectory);

} // namespace marqivo::ui
