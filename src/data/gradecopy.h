// SPDX-License-Identifier: GPL-3.0-or-later
// Copying a whole grade between the two kinds (file and server) or into a backup file: every
// column with its type, every row with its ID, every account with its number; checked afterwards
// by the row counts and a checksum of every cell.
#pragma once

#include "data/gradelocation.h"
#include "data/result.h"

#include <QByteArray>

namespace marqivo {

class ScoreStore;

struct GradeDigest
{
    qint64 rows = 0;
    qint64 accounts = 0;
    QByteArray checksum; // over the columns, every cell of every row and every account

    bool operator==(const GradeDigest &) const = default;
};

Result<GradeDigest> gradeDigest(ScoreStore &store);

// A new grade at `to` (refused when one is there) holding a verified copy of `from`; nothing is
// left at `to` when the copy or its check fails.
Status copyGrade(ScoreStore &from, const GradeLocation &to);

} // namespace marqivo
