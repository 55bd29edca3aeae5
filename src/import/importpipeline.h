// SPDX-License-Identifier: GPL-3.0-or-later
// The whole import of one workbook, as both front ends run it: read the chosen sheets and check
// the header, full marks and main subjects, totals and ranks, the consistency warnings, and the
// store in one transaction. It opens its own connection to the grade database and runs on the
// calling thread; the front end supplies the choices, shows progress and notices, and may cancel
// up to the commit. The full marks are written to Lssj.ini only once the scores are committed:
// the file's new content is prepared (written and flushed beside it) before the store and moved
// into place after the commit, so a failure or a cancel before the commit changes neither file.
#pragma once

#include "data/fullmarks.h"
#include "data/gradelocation.h"
#include "data/notice.h"
#include "data/session.h"
#include "import/importtable.h"

#include <QStringList>
#include <functional>

namespace marqivo {

class Changes;

namespace pipelinetexts {
inline const QString cancelled = QStringLiteral("导入已取消,数据库和满分值设置都没有改动.");
inline const QString noStoredSubject =
    QStringLiteral("本次导入的学科在数据库中都没有,无法导入;建议新建数据库单独导入.");
inline const QString settingsNotMoved =
    QStringLiteral("成绩已经保存,但满分值没有写入:%1请在“自主设置”中重新保存满分值.");
} // namespace pipelinetexts

struct ImportOptions
{
    UserRole role = UserRole::Guest; // a guest is refused before the workbook is opened
    QString workbookPath;
    QString databasePath;
    GradeLocation
        grade; // the grade itself (its settings keep the full marks); when empty, the file at databasePath

    GradeLocation where() const { return grade.isEmpty() ? GradeLocation::file(databasePath) : grade; }
    // The sheet chosen ahead ("1" … "n" or "全部"); empty: a workbook with one sheet is read,
    // one with several asks chooseSheet.
    QString sheetChoice;
    // Hears of the stored scores and the grade's lists once they are committed, and of the full
    // marks once they are written; announced on the thread that runs the import.
    Changes *changes = nullptr;
    // The exam and the class of a sheet without a 成绩名称 or 班级 column, given ahead (a sheet
    // with the column refuses them); when missing, askNames is asked.
    QString examName;
    QString className;
    // Read, check, total and rank, and report what would be stored; store nothing.
    bool dryRun = false;
};

// A sheet without a 成绩名称 or 班级 column: what the user is asked for.
struct NamesRequest
{
    bool exam = false;      // the exam's name is asked for
    bool className = false; // the class is asked for
    QString proposedExam;   // from the title above the header, else the file's name
};

struct NamesAnswer
{
    QString exam;
    QString className;
    bool cancelled = false;
};

enum class ImportStage {
    Reading,   // done/total: the reading's own measure
    FullMarks, // the full-mark choice comes next
    Ranking,
    Storing, // done/total: rows; a cancel counts until the commit
};

// The full-mark window's question: the form to show and, when the last answer was refused, why.
struct FullMarkRequest
{
    FullMarkForm form;
    Notice refusal;
};

struct FullMarkAnswer
{
    enum class Action {
        Save,   // "保存配置" with `form`
        Close,  // closed without saving: the import goes on without main subjects, nothing written
        Stop,   // the import ends here (the last refusal, if any, is the reason)
        Cancel, // the user cancelled the import here: it ends as cancelled, nothing written
    };
    Action action = Action::Stop;
    FullMarkForm form;
};

// Every callback runs on the thread that runs the import. Missing callbacks: no sheet chosen,
// the full-mark form saved as loaded, no progress, notices dropped, never cancelled.
struct ImportCallbacks
{
    // Only for a workbook with several sheets: "1" … "n", "全部", or empty for no choice.
    std::function<QString(const QStringList &sheetNames)> chooseSheet;
    // Asked again, with the refusal, as long as a saved form is refused.
    std::function<FullMarkAnswer(const FullMarkRequest &request)> chooseFullMarks;
    std::function<void(ImportStage stage, qint64 done, qint64 total)> progress;
    // Notices given while the import goes on (6th column, subjects left out, differences from
    // the grade), in order.
    std::function<void(const Notice &notice)> notice;
    std::function<bool()> cancelled;
    // A sheet without a 成绩名称 or 班级 column; missing: the import stops saying what is missing.
    std::function<NamesAnswer(const NamesRequest &request)> askNames;
    // The report of what will be stored, before anything is: true stores, false cancels.
    // Missing: stored without asking.
    std::function<bool(const ImportReport &report)> preview;
};

struct ImportOutcome
{
    bool stored = false;    // the scores are committed
    bool cancelled = false; // cancelled before the commit: nothing changed
    Notice stop;            // why the import stopped (not stored, not cancelled); may be empty
                            // when the front end's own answer ended it
    qsizetype storedRows = 0;
    QStringList duplicates;  // the status line of every skipped row, in row order
    QString settingsFailure; // the scores are stored but Lssj.ini could not be moved into place
    bool dryRun = false;     // a dry run went to its end: `report` holds what would be stored
    bool badOption = false;  // an exam or class was given for a sheet that has the column
    ImportReport report;     // what the reading found (complete once the ranks are computed)
    QStringList notes;       // after storing: the exams whose grade ranks were computed again
};

// The exam name proposed for a sheet without a 成绩名称 column: the title above the header
// without a trailing "成绩表" and the like, else the workbook's file name without extension.
QString proposedExamName(const QString &title, const QString &workbookPath);

ImportOutcome runImport(const ImportOptions &options, const ImportCallbacks &callbacks);

} // namespace marqivo
