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

// Whether a copy takes the grade's own settings (full marks, main subjects, level rule) along: a
// grade moved to the server or back does; a backup file is only the scores and accounts.
enum class CopySettings { No, Yes };

// A new grade at `to` (refused when one is there) holding a verified copy of `from` (and of its
// settings, read back and compared); nothing is left at `to` when the copy or its check fails.
Status copyGrade(ScoreStore &from, const GradeLocation &to, CopySettings settings);

} // namespace marqivo
