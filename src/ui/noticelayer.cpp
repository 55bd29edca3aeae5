// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/noticelayer.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace marqivo::ui {

namespace {
NoticeRecorder *g_recorder = nullptr;

void record(RecordedNotice::Kind kind, const Notice &n)
{
    g_recorder->seen.append({kind, n});
}
} // namespace

NoticeRecorder::NoticeRecorder() { g_recorder = this; }
NoticeRecorder::~NoticeRecorder()
{
    if (g_recorder == this)
        g_recorder = nullptr;
}
NoticeRecorder *NoticeRecorder::current() { return g_recorder; }

QStringList NoticeRecorder::texts() const
{
    QStringList out;
    for (const RecordedNotice &r : seen)
        out.append(r.notice.text);
    return out;
}

void showNotice(QWidget *parent, const Notice &notice)
{
    if (g_recorder) {
        record(RecordedNotice::Kind::Notice, notice);
        return;
    }
    QMessageBox box(parent);
    box.setWindowTitle(notice.title);
    box.setText(notice.text);
    box.setWindowModality(Qt::ApplicationModal);
    switch (notice.kind) {
    case Notice::Kind::Timed: {
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        QTimer::singleShot(notice.timeoutMs > 0 ? notice.timeoutMs : 1000, &box, [&box] { box.done(QMessageBox::Ok); });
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

void showNotices(QWidget *parent, const Notices &notices)
{
    for (const Notice &n : notices)
        showNotice(parent, n);
}

static bool nextAnswer()
{
    if (g_recorder->answers.isEmpty())
        return true;
    return g_recorder->answers.takeFirst();
}

bool askYesNo(QWidget *parent, const QString &text, const QString &title)
{
    if (g_recorder) {
        record(RecordedNotice::Kind::Question, Notice::info(text, title));
        return nextAnswer();
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool askOkCancel(QWidget *parent, const QString &text, const QString &title)
{
    if (g_recorder) {
        record(RecordedNotice::Kind::Question, Notice::info(text, title));
        return nextAnswer();
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
}

static QString nextText(bool *accepted)
{
    const QString answer = g_recorder->textAnswers.isEmpty() ? QString() : g_recorder->textAnswers.takeFirst();
    if (accepted)
        *accepted = !answer.isEmpty();
    return answer;
}

QString askText(QWidget *parent, const QString &title, const QString &prompt, const QString &proposed, bool *accepted)
{
    if (g_recorder) {
        record(RecordedNotice::Kind::TextPrompt, Notice::info(prompt, title));
        return nextText(accepted);
    }
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, proposed, &ok);
    if (accepted)
        *accepted = ok;
    return ok ? text : QString();
}

QString askOpenFile(QWidget *parent, const QString &caption, const QString &filter)
{
    if (g_recorder) {
        record(RecordedNotice::Kind::FileDialog, Notice::info(caption, caption));
        return nextText(nullptr);
    }
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString askSaveFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    if (g_recorder) {
        record(RecordedNotice::Kind::FileDialog, Notice::info(caption, caption));
        return nextText(nullptr);
    }
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

} // namespace marqivo::ui
