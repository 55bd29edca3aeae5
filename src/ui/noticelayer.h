// SPDX-License-Identifier: GPL-3.0-or-later
// Every message box, question and file or text prompt of the windows goes through a NoticeSink.
// The program's windows show real dialogs (DialogNotices); a test hands the windows a sink of its
// own that records the notices and answers the questions from a script. The login and main
// windows are given their sink when they are made; every widget inside a window uses the sink of
// the nearest window above it, so the free functions below need only the parent widget.
#pragma once

#include "data/notice.h"
#include "import/importtable.h"

#include <QString>

class QWidget;

namespace marqivo::ui {

// The three answers to unsaved edits: save them and go on, drop them and go on, or stay.
enum class SaveChoice { Save, Discard, Cancel };

class NoticeSink
{
public:
    virtual ~NoticeSink() = default;
    virtual void show(QWidget *parent, const Notice &notice) = 0;
    // Yes/No with an information icon; true on Yes.
    virtual bool askYesNo(QWidget *parent, const QString &text, const QString &title) = 0;
    // OK/Cancel without an icon; true on OK.
    virtual bool askOkCancel(QWidget *parent, const QString &text, const QString &title) = 0;
    // Before something that cannot be undone: Yes/No with No as the default button, so Enter and
    // Escape keep what is there; true on Yes.
    virtual bool confirmDestructive(QWidget *parent, const QString &text, const QString &title) = 0;
    // Unsaved edits: "保存" / "不保存" / "取消"; Escape and closing the box answer 取消.
    virtual SaveChoice askSaveEdits(QWidget *parent, const QString &text, const QString &title) = 0;
    // A text prompt; *accepted is false when cancelled.
    virtual QString askText(QWidget *parent, const QString &title, const QString &prompt,
                            const QString &proposed, bool *accepted) = 0;
    // A password prompt that shows no text; empty when cancelled.
    virtual QString askPassword(QWidget *parent, const QString &title, const QString &prompt) = 0;
    // File dialogs; an empty result means cancelled. `directory`: where the dialog opens.
    virtual QString askOpenFile(QWidget *parent, const QString &caption, const QString &filter,
                                const QString &directory) = 0;
    virtual QString askSaveFile(QWidget *parent, const QString &caption, const QString &proposed,
                                const QString &filter) = 0;
    // The import's preview: what will be stored; true when the user stores it. A sink without a
    // dialog of its own asks it as an OK/Cancel question with the report's lines.
    virtual bool askImportPreview(QWidget *parent, const ImportReport &report, const QString &title)
    {
        return askOkCancel(parent, reportLines(report).join(QLatin1Char('\n')), title);
    }
};

// The real dialogs.
class DialogNotices final : public NoticeSink
{
public:
    void show(QWidget *parent, const Notice &notice) override;
    bool askYesNo(QWidget *parent, const QString &text, const QString &title) override;
    bool askOkCancel(QWidget *parent, const QString &text, const QString &title) override;
    bool confirmDestructive(QWidget *parent, const QString &text, const QString &title) override;
    SaveChoice askSaveEdits(QWidget *parent, const QString &text, const QString &title) override;
    QString askText(QWidget *parent, const QString &title, const QString &prompt, const QString &proposed,
                    bool *accepted) override;
    QString askPassword(QWidget *parent, const QString &title, const QString &prompt) override;
    QString askOpenFile(QWidget *parent, const QString &caption, const QString &filter,
                        const QString &directory) override;
    QString askSaveFile(QWidget *parent, const QString &caption, const QString &proposed,
                        const QString &filter) override;
    bool askImportPreview(QWidget *parent, const ImportReport &report, const QString &title) override;
};

// A window that decides where the notices of the widgets inside it go.
class NoticeHost
{
public:
    virtual NoticeSink &noticeSink() const = 0;

protected:
    ~NoticeHost() = default;
};

// The sink of the nearest NoticeHost at or above `widget`; real dialogs when there is none.
NoticeSink &noticeSinkFor(QWidget *widget);

void showNotice(QWidget *parent, const Notice &notice);
void showNotices(QWidget *parent, const Notices &notices);
inline void timedNotice(QWidget *parent, const QString &text,
                        const QString &title = QStringLiteral("操作提示!"), int ms = 1000)
{
    showNotice(parent, Notice::timed(text, title, ms));
}
inline void message(QWidget *parent, const QString &text, const QString &title = QStringLiteral("信息："))
{
    showNotice(parent, Notice::info(text, title));
}
bool askYesNo(QWidget *parent, const QString &text, const QString &title = QStringLiteral("操作提示"));
bool askOkCancel(QWidget *parent, const QString &text, const QString &title);
bool askImportPreview(QWidget *parent, const ImportReport &report, const QString &title);
bool confirmDestructive(QWidget *parent, const QString &text,
                        const QString &title = QStringLiteral("操作提示"));
SaveChoice askSaveEdits(QWidget *parent, const QString &text,
                        const QString &title = QStringLiteral("操作提示"));
QString askText(QWidget *parent, const QString &title, const QString &prompt, const QString &proposed,
                bool *accepted);
QString askPassword(QWidget *parent, const QString &title, const QString &prompt);
QString askOpenFile(QWidget *parent, const QString &caption, const QString &filter,
                    const QString &directory = {});
QString askSaveFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

} // namespace marqivo::ui
