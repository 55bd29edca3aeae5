// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/importpipeline.h"

#include "data/changes.h"
#include "data/gradesettings.h"
#include "data/importstore.h"
#include "data/rights.h"
#include "data/scorelayout.h"
#include "data/scoreload.h"
#include "data/scorestore.h"
#include "import/importtable.h"

#include <QFileInfo>
#include <new>
#include <optional>

namespace marqivo {

namespace {

// What the import needs to know of the grade before it asks for the full marks.
struct GradeState
{
    bool isNew = false;      // the table has no subject columns yet: this import lays them down
    FullMarkKeys keys;       // where the grade keeps its full marks
    QStringList subjectList; // SubjectList and ClassList, for the consistency warnings
    QStringList classList;
};

Result<GradeState> readGrade(ScoreStore &store)
{
    const auto fields = store.fields();
    if (!fields) return fields.failure();
    GradeState grade;
    grade.isNew = fields->size() == layout::baseFieldCount;
    grade.keys = fullMarkKeysOf(*fields);
    const auto columns = gridColumns(store);
    if (!columns) return columns.failure();
    grade.subjectList = columns->subjectList;
    auto classes = storedClassList(store);
    if (!classes) return classes.failure();
    grade.classList = std::move(*classes);
    return grade;
}

// The full marks as chosen: what to write once the scores are stored, and the main subjects.
struct ChosenFullMarks
{
    QList<int> mainSubjects;
    std::optional<PreparedSettingsWrite> settings;
};

// With no refusal pending, it saves the form just as it was loaded. Once a refusal is pending, it
// returns a default-constructed answer, and the loop in chooseFullMarks acts on whatever action
// that holds.
FullMarkAnswer saveAsLoaded(const FullMarkRequest &request)
{
    if (!request.refusal.text.isEmpty()) return {};
    return {FullMarkAnswer::Action::Save, request.form};
}

class ImportRun
{
public:
    ImportRun(const ImportOptions &options, const ImportCallbacks &callbacks)
        : m_options(options), m_callbacks(callbacks)
    {
    }

    // Steps run in a fixed order: rights, store, workbook, names, grade, subjects, full marks,
    // ranking, warnings, then storing. The settings file is committed only after the scores are
    // stored, and a failed commit is reported in settingsFailure without undoing the stored
    // import.
    ImportOutcome run()
    {
        // Users without the right to change the grade are refused before the store is opened.
        if (!mayChangeGrade(m_options.role)) return stopped(guestRefusal());
        if (Status opened = m_store.open(m_options.where()); !opened)
            return stopped(Notice::info(opened.error(), importtexts::importTitle));
        std::optional<ImportTable> table = readWorkbook();
        // readWorkbook and the other steps record their stop or cancellation in m_outcome, so
        // returning it as it stands passes that on.
        if (!table) return m_outcome;
        if (!nameSheet(*table)) return m_outcome;
        auto grade = readGrade(m_store);
        if (!grade)
            return stopped(Notice::info(storetexts::failed.arg(grade.error()), importtexts::importTitle));
        if (!keepStoredSubjects(*table, *grade)) return m_outcome;
        if (grade->isNew) grade->keys.subjects = table->subjects; // the table takes the workbook's order
        std::optional<ChosenFullMarks> marks = chooseFullMarks(table->subjects, grade->keys);
        if (!marks || isCancelled()) return m_outcome;
        progress(ImportStage::Ranking, 0, 0);
        // The table is moved into the ranking and not used again.
        RankedImport ranked =
            computeTotalsAndRanks(std::move(*table), marks->mainSubjects, &m_outcome.report);
        if (isCancelled()) return m_outcome;
        describeRanked(ranked, m_outcome.report);
        const Notices warnings = consistencyWarnings(grade->subjectList, grade->classList, ranked);
        for (const Notice &w : warnings)
            say(w);
        // A dry run ends after the report and warnings. Nothing is stored, and any prepared
        // settings are dropped with `marks`.
        if (m_options.dryRun) {
            m_outcome.dryRun = true;
            return m_outcome;
        }
        // A preview that declines counts as a cancellation.
        if (m_callbacks.preview && !m_callbacks.preview(m_outcome.report)) {
            m_outcome.cancelled = true;
            return m_outcome;
        }
        if (isCancelled()) return m_outcome;
        // This is true when the grade already has a subject list that differs from the ranked
        // names; storeImport then gets warnSubjects false.
        const bool subjectWarned = !grade->subjectList.isEmpty() && grade->subjectList != ranked.rankedNames;
        if (!store(ranked, !subjectWarned)) return m_outcome;
        // Change notices go out only after the scores are stored.
        Changes::scores(m_options.changes, Selection::grade());
        Changes::gradeLists(m_options.changes);
        if (marks->settings) {
            if (Status moved = marks->settings->commit(); !moved)
                m_outcome.settingsFailure = pipelinetexts::settingsNotMoved.arg(moved.error());
            else
                Changes::settings(m_options.changes);
        }
        return m_outcome;
    }

private:
    ImportOutcome stopped(const Notice &why)
    {
        m_outcome.stop = why;
        return m_outcome;
    }
    // Once set, cancellation stays set, whether it came from this callback or from a dialog
    // answer.
    bool isCancelled()
    {
        if (m_callbacks.cancelled && m_callbacks.cancelled()) m_outcome.cancelled = true;
        return m_outcome.cancelled;
    }
    void progress(ImportStage stage, qint64 done, qint64 total)
    {
        if (m_callbacks.progress) m_callbacks.progress(stage, done, total);
    }
    void say(const Notice &notice)
    {
        if (m_callbacks.notice) m_callbacks.notice(notice);
    }

    // Opens the workbook, asks for the sheet when there are several and reads it.
    std::optional<ImportTable> readWorkbook()
    {
        QString error;
        auto reader = openWorkbook(m_options.workbookPath, &error);
        if (!reader) {
            stopped(Notice::info(error, importtexts::importTitle));
            return std::nullopt;
        }
        // Without a choice, a one-sheet workbook reads sheet "1". A given choice is used as it is,
        // even with several sheets.
        QString choice = m_options.sheetChoice.isEmpty() ? QStringLiteral("1") : m_options.sheetChoice;
        if (m_options.sheetChoice.isEmpty() && reader->sheetCount() >= 2) {
            choice = m_callbacks.chooseSheet ? m_callbacks.chooseSheet(reader->sheetNames()) : QString();
            if (isCancelled()) return std::nullopt;
            // A missing chooseSheet callback counts the same as an empty answer.
            if (choice.isEmpty()) {
                stopped(Notice::timed(importtexts::noSheet, importtexts::importTitle));
                return std::nullopt;
            }
        }
        progress(ImportStage::Reading, 0, 0);
        ReadOutcome read = readImportTable(
            *reader, choice,
            [this](qint64 done, qint64 total) { progress(ImportStage::Reading, done, total); },
            [this] { return isCancelled(); });
        if (read.cancelled || isCancelled()) {
            m_outcome.cancelled = true;
            return std::nullopt;
        }
        if (!read.ok) {
            stopped(read.stop);
            return std::nullopt;
        }
        for (const Notice &n : read.notices)
            say(n);
        m_outcome.report = std::move(read.report);
        // nameSheet uses these to decide what to ask for and what to refuse.
        m_read.noExamColumn = read.noExamColumn;
        m_read.noClassColumn = read.noClassColumn;
        m_read.examColumn = read.examColumn;
        m_read.classColumn = read.classColumn;
        return std::move(read.table);
    }

    // The exam and class of a sheet without those columns: given ahead or asked for; given
    // for a sheet that has the column, they are refused.
    bool nameSheet(ImportTable &table)
    {
        // Null and empty differ: an empty name given on purpose counts as given and is judged by
        // `usable` below.
        const bool examGiven = !m_options.examName.isNull();
        const bool classGiven = !m_options.className.isNull();
        if (examGiven && !m_read.noExamColumn) {
            m_outcome.badOption = true;
            stopped(Notice::info(importtexts::examGiven.arg(m_read.examColumn), importtexts::importTitle));
            return false;
        }
        if (classGiven && !m_read.noClassColumn) {
            m_outcome.badOption = true;
            stopped(Notice::info(importtexts::classGiven.arg(m_read.classColumn), importtexts::importTitle));
            return false;
        }
        QString exam = m_options.examName;
        QString className = m_options.className;
        const bool askExam = m_read.noExamColumn && !examGiven;
        const bool askClass = m_read.noClassColumn && !classGiven;
        // Only what is both missing from the sheet and not given is asked for. Without askNames,
        // the names stay as given and the checks below refuse them.
        if ((askExam || askClass) && m_callbacks.askNames) {
            NamesRequest request{askExam, askClass,
                                 proposedExamName(m_outcome.report.title, m_options.workbookPath)};
            const NamesAnswer answer = m_callbacks.askNames(request);
            if (answer.cancelled) m_outcome.cancelled = true;
            if (isCancelled()) return false;
            if (askExam) exam = answer.exam;
            if (askClass) className = answer.className;
        }
        auto usable = [](const QString &name) {
            return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('\n')) &&
                   !name.contains(QLatin1Char('\r'));
        };
        if (m_read.noExamColumn) {
            // A blank name that was asked for, or never given, stops with noExam. A blank given on
            // purpose, such as "  ", fails `usable` instead and is reported back as badGivenName.
            if (exam.trimmed().isEmpty() && (askExam || !examGiven)) {
                stopped(Notice::info(importtexts::noExam, importtexts::importTitle));
                return false;
            }
            if (!usable(exam)) {
                stopped(Notice::info(importtexts::badGivenName.arg(QStringLiteral("考试名称"), oneLine(exam)),
                                     importtexts::importTitle));
                return false;
            }
            // The exam fills column 0 and the class column 1, trimmed.
            fillColumn(table, 0, exam.trimmed());
        }
        if (m_read.noClassColumn) {
            if (className.trimmed().isEmpty() && (askClass || !classGiven)) {
                stopped(Notice::info(importtexts::noClass, importtexts::importTitle));
                return false;
            }
            if (!usable(className)) {
                stopped(
                    Notice::info(importtexts::badGivenName.arg(QStringLiteral("班级"), oneLine(className)),
                                 importtexts::importTitle));
                return false;
            }
            fillColumn(table, 1, className.trimmed());
        }
        return true;
    }

    // A grade stores only the subjects its table has (a new grade: all of them); the others
    // are left out of the totals too, with a notice each.
    bool keepStoredSubjects(ImportTable &table, const GradeState &grade)
    {
        // A new grade keeps every subject; its keys are then set from the table in run.
        if (grade.isNew) return true;
        QList<int> kept;
        for (int i = 0; i < table.subjects.size(); ++i) {
            // A key above 0 means the grade already stores this subject.
            if (grade.keys.keyOf(table.subjects[i]) > 0)
                kept.append(i);
            else
                say(Notice::info(storetexts::subjectMissing.arg(table.subjects[i]),
                                 importtexts::warningTitle));
        }
        if (kept.isEmpty()) {
            stopped(Notice::info(pipelinetexts::noStoredSubject, importtexts::importTitle));
            return false;
        }
        keepSubjects(table, kept);
        return true;
    }

    // The full-mark form until it is saved and accepted, closed, or the import ends; the
    // settings file's new content is prepared at once.
    std::optional<ChosenFullMarks> chooseFullMarks(const QStringList &subjects, const FullMarkKeys &keys)
    {
        progress(ImportStage::FullMarks, 0, 0);
        // Without a form callback, the loaded full marks are saved as they are.
        const auto ask = m_callbacks.chooseFullMarks ? m_callbacks.chooseFullMarks : saveAsLoaded;
        auto form = loadImportFullMarks(m_options.where(), subjects, keys);
        if (!form) {
            stopped(Notice::info(form.error(), importtexts::importTitle));
            return std::nullopt;
        }
        FullMarkRequest request{std::move(*form), {}};
        // A refused plan is sent back with its refusal until the user saves an accepted form,
        // closes, cancels or stops.
        for (;;) {
            const FullMarkAnswer answer = ask(request);
            if (answer.action == FullMarkAnswer::Action::Cancel) m_outcome.cancelled = true;
            if (isCancelled()) return std::nullopt;
            if (answer.action == FullMarkAnswer::Action::Stop) {
                stopped(request.refusal);
                return std::nullopt;
            }
            // Closing gives no main subjects and no settings write.
            if (answer.action == FullMarkAnswer::Action::Close) return ChosenFullMarks{};
            FullMarkPlan plan = planImportFullMarks(answer.form);
            if (!plan.accepted()) {
                request = {answer.form, plan.refusal};
                continue;
            }
            ChosenFullMarks chosen{plan.mainSubjects, std::nullopt};
            if (!plan.changes.isEmpty()) {
                // The new settings are only prepared here; run commits them after the scores are
                // stored.
                auto prepared = GradeSettings(m_options.where()).prepare(plan.changes);
                if (!prepared) {
                    stopped(Notice::info(fullmarktexts::notWritten.arg(prepared.error()),
                                         importtexts::importTitle));
                    return std::nullopt;
                }
                chosen.settings.emplace(std::move(*prepared));
            }
            return chosen;
        }
    }

    // The rows are freed once written, before the grade's indexes are rebuilt.
    bool store(RankedImport &ranked, bool warnSubjects)
    {
        progress(ImportStage::Storing, 0, ranked.rowCount);
        StoreControl control;
        control.progress = [this](qsizetype done, qsizetype total) {
            progress(ImportStage::Storing, done, total);
        };
        control.cancelled = [this] { return isCancelled(); };
        // storeImport calls this once the rows are written, so their memory is freed before the
        // indexes are rebuilt.
        control.written = [&ranked] { ranked = RankedImport{}; };
        const StoreResult result = storeImport(m_store, ranked, control, warnSubjects);
        if (result.cancelled) {
            m_outcome.cancelled = true;
            return false;
        }
        for (const Notice &w : result.warnings)
            say(w);
        if (!result.ok) {
            stopped(Notice::info(result.error, importtexts::importTitle));
            return false;
        }
        m_outcome.stored = true;
        // Once the rows are stored, a cancellation that came late no longer counts.
        m_outcome.cancelled = false;
        m_outcome.storedRows = result.stored;
        m_outcome.duplicates = result.duplicates;
        m_outcome.notes = result.notes;
        m_outcome.report.notes = result.notes;
        return true;
    }

    const ImportOptions &m_options;
    const ImportCallbacks &m_callbacks;
    ScoreStore m_store;
    ImportOutcome m_outcome;
    struct
    {
        bool noExamColumn = false;
        bool noClassColumn = false;
        int examColumn = 0;
        int classColumn = 0;
    } m_read;
};

} // namespace

// The first matching ending is stripped, longer ones first, and only when something is left. So
// "期中成绩单" gives "期中", while a title that is just "成绩" stays whole. An empty title falls back to
// the file's base name.
QString proposedExamName(const QString &title, const QString &workbookPath)
{
    QString name = oneLine(title).trimmed();
    for (const QString &end :
         {QStringLiteral("成绩统计表"), QStringLiteral("成绩登记表"), QStringLiteral("成绩汇总表"),
          QStringLiteral("成绩表"), QStringLiteral("成绩单"), QStringLiteral("成绩")}) {
        if (name.endsWith(end) && name.size() > end.size()) {
            name.chop(end.size());
            break;
        }
    }
    if (!name.isEmpty()) return name;
    return oneLine(QFileInfo(workbookPath).completeBaseName());
}

ImportOutcome runImport(const ImportOptions &options, const ImportCallbacks &callbacks)
{
    // The readers bound what a workbook may take; should memory still run out on the way (a
    // million rows on a small machine), the import is refused like any other: the run's
    // transaction rolls back and its prepared settings are dropped as it unwinds.
    try {
        return ImportRun(options, callbacks).run();
    } catch (const std::bad_alloc &) {
        // Only bad_alloc is caught here.
        ImportOutcome outcome;
        outcome.stop =
            Notice::info(workbooktexts::outOfMemory.arg(QFileInfo(options.workbookPath).fileName()),
                         importtexts::importTitle);
        return outcome;
    }
}

} // namespace marqivo
