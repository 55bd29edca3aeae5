// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/noticelayer.h"

#include "ui/importpreview.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace marqivo::ui {

// Builds an application-modal message box whose icon and buttons follow the notice's kind, then
// blocks in exec() until it closes. A Timed notice closes itself as if Ok were pressed after
// timeoutMs, or after 1000 ms when timeoutMs is zero or negative; Warning and Information wait for
// the user's Ok.
void DialogNotices::show(QWidget *parent, const Notice &notice)
{
    QMessageBox box(parent);
    box.setWindowTitle(notice.title);
    box.setText(notice.text);
    box.setWindowModality(Qt::ApplicationModal);
    switch (notice.kind) {
    case Notice::Kind::Timed: {
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // The box is the timer's context object, so when exec() returns early and the stack box is
        // destroyed, the pending call is dropped rather than run on a dead box.
        QTimer::singleShot(notice.timeoutMs > 0 ? notice.timeoutMs : 1000, &box,
                           [&box] { box.done(QMessageBox::Ok); });
        break;
    }
    case Notice::Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Notice::Kind::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    box.exec();
}

bool DialogNotices::askYesNo(QWidget *parent, const QString &text, const QString &title)
{
    // Yes is the default button, so Enter answers yes; any other way of closing the box returns
    // false.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool DialogNotices::askOkCancel(QWidget *parent, const QString &text, const QString &title)
{
    // Only Ok returns true; Cancel, Escape or closing the box all return false.
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
}

// No is both the default and the escape button, so Enter and Escape both decline. Only an explicit
// click on Yes returns true.
bool DialogNotices::confirmDestructive(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Offers three buttons of its own. Save and Discard are checked by identity against the clicked
// button, so anything else, including Escape or closing the box, falls through to Cancel.
SaveChoice DialogNotices::askSaveEdits(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    QPushButton *save = box.addButton(QStringLiteral("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QStringLiteral("不保存(&N)"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) return SaveChoice::Save;
    if (box.clickedButton() == discard) return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

QString DialogNotices::askText(QWidget *parent, const QString &title, const QString &prompt,
                               const QString &proposed, bool *accepted)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, proposed, &ok);
    // Without this flag a caller cannot tell an accepted empty text from a cancel, because both
    // return an empty string.
    if (accepted) *accepted = ok;
    return ok ? text : QString();
}

QString DialogNotices::askPassword(QWidget *parent, const QString &title, const QString &prompt)
{
    bool ok = false;
    // Cancel and an empty password both come back as an empty string, and there is no flag to tell
    // them apart.
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Password, QString(), &ok);
    return ok ? text : QString();
}

QString DialogNotices::askOpenFile(QWidget *parent, const QString &caption, const QString &filter,
                                   const QString &directory)
{
    // Qt returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString DialogNotices::askSaveFile(QWidget *parent, const QString &caption, const QString &proposed,
                                   const QString &filter)
{
    // The proposed path is passed as the dialog's starting directory or file name. A cancel
    // returns an empty string.
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

NoticeSink &noticeSinkFor(QWidget *widget)
{
    // Walks up from the widget through its parents, and the first NoticeHost found supplies the
    // sink. A widget inside MainWindow thus resolves to that window's sink. A null widget, or one
    // outside any host, skips to the shared real dialogs.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *host = dynamic_cast<NoticeHost *>(w)) return host->noticeSink();
    static DialogNotices dialogs; // holds no state: the real dialogs for widgets outside any window
    return dialogs;
}

void showNotice(QWidget *parent, const Notice &notice)
{
    // Routing through the sink lets a host replace the real dialogs for everything shown inside
    // its window.
    noticeSinkFor(parent).show(parent, notice);
}

void showNotices(QWidget *parent, const Notices &notices)
{
    // Notices are shown in order, one at a time. With the real dialogs, each one blocks until it
    // is closed.
    for (const Notice &n : notices)
        showNotice(parent, n);
}

// Each free function looks up the sink from the parent at the moment of the call, so the answer
// comes from whichever host owns that widget.
bool askYesNo(QWidget *parent, const QString &text, const QString &title)
{
    return noticeSinkFor(parent).askYesNo(parent, text, title);
}

bool askOkCancel(QWidget *parent, const QString &text, const QString &title)
{
    return noticeSinkFor(parent).askOkCancel(parent, text, title);
}

bool confirmDestructive(QWidget *parent, const QString &text, const QString &title)
{
    return noticeSinkFor(parent).confirmDestructive(parent, text, title);
}

bool askImportPreview(QWidget *parent, const ImportReport &report, const QString &title)
{
    return noticeSinkFor(parent).askImportPreview(parent, report, title);
}

bool DialogNotices::askImportPreview(QWidget *parent, const ImportReport &report, const QString &title)
{
    // The preview runs modally over the parent, and only Accepted counts as consent to the import.
    ImportPreview preview(report, title, parent);
    return preview.exec() == QDialog::Accepted;
}

SaveChoice askSaveEdits(QWidget *parent, const QString &text, const QString &title)
{
    return noticeSinkFor(parent).askSaveEdits(parent, text, title);
}

QString askText(QWidget *parent, const QString &title, const QString &prompt, const QString &proposed,
                bool *accepted)
{
    return noticeSinkFor(parent).askText(parent, title, prompt, proposed, accepted);
}

QString askPassword(QWidget *parent, const QString &title, const QString &prompt)
{
    return noticeSinkFor(parent).askPassword(parent, title, prompt);
}

QString askOpenFile(QWidget *parent, const QString &caption, const QString &filter, const QString &directory)
{
    return noticeSinkFor(parent).askOpenFile(parent, caption, filter, directory);
}

QString askSaveFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    return noticeSinkFor(parent).askSaveFile(parent, caption, proposed, filter);
}

} // namespace marqivo::ui
