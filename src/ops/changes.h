// SPDX-License-Identifier: GPL-3.0-or-later
// What an operation changed, announced to whoever listens. The front end makes one object per
// open grade and hands it to the operations it calls; its pages subscribe to the object instead
// of asking each other. Nothing here is global: a test makes its own and hears exactly what the
// operations it ran announced.
#pragma once

#include "data/selection.h"

#include <QObject>

namespace marqivo {

class Changes : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Scores of this selection were stored, edited, cleared or deleted.
    void scoresChanged(const marqivo::Selection &where);
    // The grade's exams, classes, students or subjects may be others now.
    void gradeListsChanged();
    // A settings file or a grade's settings were written (full marks, levels, print layout...).
    void settingsChanged();
};

} // namespace marqivo
