// SPDX-License-Identifier: GPL-3.0-or-later
// The whole import without windows, as the command-line tool runs it: read, check the header,
// save the full marks as the full-mark window's "保存配置" would, totals and ranks, the
// consistency warnings, and the store in one transaction.
#pragma once

#include "data/notice.h"
#include "data/result.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace marqivo {

class ScoreStore;

struct ImportRequest
{
    QString workbookPath;
    QString sheetChoice;                      // "1" … "n" or "全部"; empty: only a one-sheet workbook
    std::optional<QStringList> fullMarks;     // box texts; the stored ones when absent
    std::optional<QList<int>> mainSubjects;   // 1-based positions; the stored choice when absent
    QString programDirectory;
    QString databaseFileName;
};

struct ImportReport
{
    bool ok = false;
    // Every message the window would show, in order (notices, duplicate lines, the final
    // status line and the final notice).
    QStringList messages;
    qsizetype stored = 0;
    qsizetype duplicates = 0;
};

ImportReport runImport(ScoreStore &store, const ImportRequest &request);

// The grade's SubjectList as the score grid's full load builds it.
Result<QStringList> gradeSubjectList(ScoreStore &store);

} // namespace marqivo
