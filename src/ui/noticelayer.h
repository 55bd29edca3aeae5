// SPDX-License-Identifier: GPL-3.0-or-later
// Every message box, question and file or text prompt of the windows goes through here. A test
// installs a NoticeRecorder: nothing is shown, every notice is recorded and every question is
// answered from the recorder's script.
#pragma once

#include "data/notice.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace marqivo::ui {

void showNotice(QWidget *parent, const Notice &notice);
void showNotices(QWidget *parent, const Notices &notices);
inline void timedNotice(QWidget *parent, const QString &text, const QString &title = QStringLiteral("操作提示!"),
                        int ms = 1000)
{
    showNotice(parent, Notice::timed(text, title, ms));
}
inline void message(QWidget *parent, const QString &text, const QString &title = QStringLiteral("信息："))
{
    showNotice(parent, Notice::info(text, title));
}

// Yes/No with an information icon; true on Yes.
bool askYesNo(QWidget *parent, const QString &text, const QString &title = QStringLiteral("操作提示"));
// OK/Cancel without an icon; true on OK.
bool askOkCancel(QWidget *parent, const QString &text, const QString &title);
// A text prompt; nullopt-like: returns false in *accepted when cancelled.
QString askText(QWidget *parent, const QString &title, const QString &prompt, const QString &proposed, bool *accepted);
// File dialogs; an empty result means cancelled.
QString askOpenFile(QWidget *parent, const QString &caption, const QString &filter);
QString askSaveFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

struct RecordedNotice
{
    enum class Kind { Notice, Question, TextPrompt, FileDialog } kind = Kind::Notice;
    Notice notice; // text and title (and kind for plain notices)
};

class NoticeRecorder
{
public:
    NoticeRecorder();
    ~NoticeRecorder();
    NoticeRecorder(const NoticeRecorder &) = delete;
    NoticeRecorder &operator=(const NoticeRecorder &) = delete;

    QList<RecordedNotice> seen;
    QList<bool> answers;      // answers of the next questions, in order (default true)
    QStringList textAnswers;  // answers of the next text prompts and file dialogs ("" = cancel)

    QStringList texts() const;
    QString lastText() const { return seen.isEmpty() ? QString() : seen.last().notice.text; }
    QString lastTitle() const { return seen.isEmpty() ? QString() : seen.last().notice.title; }
    void clear() { seen.clear(); }

    static NoticeRecorder *current();
};

} // namespace marqivo::ui
