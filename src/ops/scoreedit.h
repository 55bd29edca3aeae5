// SPDX-License-Identifier: GPL-3.0-or-later
// A score edit of one record without a grid (marqivo-cli edit): the record of one student in one
// exam found by its exam, class and name, the given subjects set, and the record saved through
// the grid's own save, so that its totals, the exam's ranks and the class's 班名 mark follow
// exactly as they do after an edit typed into the window.
#pragma once

#include "data/celltable.h"
#include "data/notice.h"
#include "data/result.h"
#include "data/selection.h"
#include "data/session.h"
#include "ops/gridops.h"

#include <QList>
#include <QString>

namespace marqivo {

class Changes;
class ScoreStore;

// One subject's new cell: a number, an absence marker (缺考, …) or nothing.
struct ScoreEdit
{
    QString subject;
    QString value;

    bool operator==(const ScoreEdit &) const = default;
};

// "语文=95,数学=缺考,英语=" as edits, in order; the reason when an item has no '=' or no subject.
Result<QList<ScoreEdit>> parseScoreEdits(const QString &text);

struct EditOutcome
{
    Notice refusal; // why nothing was written (an empty text when the save ran)
    SaveOutcome saved;
    CellTable shown;  // the header and the record as the score grid shows it after the save
    Status shownRead; // why the record could not be read back after the save
};

// Sets `edits` in the record of `who` (a student node with its exam) and saves it. Refused, with
// nothing written, for a guest, when there is no such record or more than one (the refusal names
// them), for a subject the grade does not have (总分 and 主总 are computed, never set) and for a
// value that is no number, no absence marker and not empty.
EditOutcome editScores(UserRole role, ScoreStore &store, const Selection &who, const QList<ScoreEdit> &edits,
                       Changes *changes = nullptr);

} // namespace marqivo
