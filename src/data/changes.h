// SPDX-License-Identifier: GPL-3.0-or-later
// What an operation changed, announced to whoever listens. The front end makes one object per
// open grade and hands it to the operations it calls; its pages subscribe to the object instead
// of asking each other. Nothing here is global: a test makes its own and hears exactly what the
// operations it ran announced. An operation announces only after it succeeded; one given no
// object (the command line) announces nothing.
#pragma once

#include "data/selection.h"

#include <QList>
#include <QObject>

namespace marqivo {

class Changes : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // What the operations call: each says nothing when `to` is null.
    static void scores(Changes *to, const Selection &where);
    static void gradeLists(Changes *to);
    static void settings(Changes *to);

signals:
    // Scores of this selection were stored, edited, ranked, cleared or deleted (a selection
    // without an exam: every exam of its node).
    void scoresChanged(const marqivo::Selection &where);
    // The grade's exams, classes, students or subjects may be others now.
    void gradeListsChanged();
    // A settings file or a grade's settings were written (full marks, levels, print layout...).
    void settingsChanged();
};

// Keeps what one Changes object announced, in order, to announce it again through another: an
// operation on a worker thread announces to an object of that thread, and the window's object
// tells the same on the window's thread once the work is over.
class ChangeRecord
{
public:
    // Listens to `source` from now on; `source` must not outlive this record.
    explicit ChangeRecord(Changes &source);
    ChangeRecord() = default;

    bool isEmpty() const { return m_heard.isEmpty(); }
    // Announces through `to` what was heard, in the order it was heard.
    void replay(Changes *to) const;

private:
    enum class Kind { Scores, GradeLists, Settings };
    struct Heard
    {
        Kind kind;
        Selection where;
    };
    QList<Heard> m_heard;
};

} // namespace marqivo
