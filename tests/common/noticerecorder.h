// SPDX-License-Identifier: GPL-3.0-or-later
// The notice sink of the window tests: nothing is shown, every notice is recorded and every
// question is answered from the test's script. Hand it to the login or main window, or make a
// RecordingHost the parent of a window tested on its own.
#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/noticelayer.h"

namespace marqivo::testing {

struct RecordedNotice
{
    // Confirmation: a Yes/No question whose default is No; SaveQuestion: 保存/不保存/取消.
    enum class Kind {
        Notice,
        Question,
        Confirmation,
        SaveQuestion,
        TextPrompt,
        FileDialog
    } kind = Kind::Notice;
    Notice notice; // text and title (and kind for plain notices)
};

class NoticeRecorder final : public ui::NoticeSink
{
public:
    QList<RecordedNotice> seen;
    QList<bool> answers; // answers of the next questions, in order (default true)
    // Answers of the next save questions; when none is left, the next of `answers` decides
    // (true 保存, false 不保存).
    QList<ui::SaveChoice> saveChoices;
    QStringList textAnswers; // answers of the next text prompts and file dialogs ("" = cancel)
    QStringList openFilters; // the filters the open-file dialogs were asked with

    QStringList texts() const
    {
        QStringList out;
        for (const RecordedNotice &r : seen)
            out.append(r.notice.text);
        return out;
    }
    QString lastText() const { return seen.isEmpty() ? QString() : seen.last().notice.text; }
    QString lastTitle() const { return seen.isEmpty() ? QString() : seen.last().notice.title; }
    void clear() { seen.clear(); }

    void show(QWidget *, const Notice &notice) override { record(RecordedNotice::Kind::Notice, notice); }
    bool askYesNo(QWidget *, const QString &text, const QString &title) override
    {
        record(RecordedNotice::Kind::Question, Notice::info(text, title));
        return nextAnswer();
    }
    bool askOkCancel(QWidget *, const QString &text, const QString &title) override
    {
        record(RecordedNotice::Kind::Question, Notice::info(text, title));
        return nextAnswer();
    }
    bool confirmDestructive(QWidget *, const QString &text, const QString &title) override
    {
        record(RecordedNotice::Kind::Confirmation, Notice::info(text, title));
        return nextAnswer();
    }
    ui::SaveChoice askSaveEdits(QWidget *, const QString &text, const QString &title) override
    {
        record(RecordedNotice::Kind::SaveQuestion, Notice::info(text, title));
        if (!saveChoices.isEmpty()) return saveChoices.takeFirst();
        return nextAnswer() ? ui::SaveChoice::Save : ui::SaveChoice::Discard;
    }
    QString askText(QWidget *, const QString &title, const QString &prompt, const QString &,
                    bool *accepted) override
    {
        record(RecordedNotice::Kind::TextPrompt, Notice::info(prompt, title));
        const QString answer = nextText();
        if (accepted) *accepted = !answer.isEmpty();
        return answer;
    }
    QString askPassword(QWidget *, const QString &title, const QString &prompt) override
    {
        record(RecordedNotice::Kind::TextPrompt, Notice::info(prompt, title));
        return nextText();
    }
    QString askOpenFile(QWidget *, const QString &caption, const QString &filter, const QString &) override
    {
        openFilters.append(filter);
        record(RecordedNotice::Kind::FileDialog, Notice::info(caption, caption));
        return nextText();
    }
    QString askSaveFile(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        record(RecordedNotice::Kind::FileDialog, Notice::info(caption, caption));
        return nextText();
    }

private:
    void record(RecordedNotice::Kind kind, const Notice &n) { seen.append({kind, n}); }
    bool nextAnswer() { return answers.isEmpty() ? true : answers.takeFirst(); }
    QString nextText() { return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst(); }
};

// A parent for windows tested on their own: their notices go to the recorder.
class RecordingHost : public QWidget, public ui::NoticeHost
{
public:
    explicit RecordingHost(NoticeRecorder &recorder) : m_recorder(recorder) {}
    ui::NoticeSink &noticeSink() const override { return m_recorder; }

private:
    NoticeRecorder &m_recorder;
};

} // namespace marqivo::testing
