// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/importrun.h"

#include "data/fullmarks.h"
#include "data/importstore.h"
#include "data/scoreload.h"
#include "data/scorestore.h"
#include "import/importtable.h"

namespace marqivo {

Result<QStringList> gradeSubjectList(ScoreStore &store)
{
    const auto columns = gridColumns(store);
    if (!columns)
        return columns.failure();
    return columns->subjectList;
}

// Each early return leaves `ok` false, with the reason as the last message. The steps run in a
// fixed order: read the sheets, build and check the full-mark form, save it, compute totals and
// ranks, warn about differences, then store. A refusal at any step before the save therefore
// writes nothing.
ImportReport runImport(ScoreStore &store, const ImportRequest &request)
{
    ImportReport report;
    auto say = [&](const Notice &n) { report.messages.append(n.text); };
    QString error;
    auto reader = openWorkbook(request.workbookPath, &error);
    if (!reader) {
        report.messages.append(error);
        return report;
    }
    // With no sheet chosen, a workbook of two or more sheets is refused, and a one-sheet workbook
    // reads sheet "1".
    QString choice = request.sheetChoice;
    if (choice.isEmpty()) {
        if (reader->sheetCount() >= 2) {
            report.messages.append(importtexts::noSheet);
            return report;
        }
        choice = QStringLiteral("1");
    }
    ReadOutcome read = readImportTable(*reader, choice);
    // The reader is released as soon as the table is read, before ranking and storing.
    reader.reset();
    if (!read.ok) {
        say(read.stop);
        return report;
    }
    for (const Notice &n : read.notices)
        say(n);

    FullMarkForm form = loadImportFullMarks(request.programDirectory, request.databaseFileName, read.table.subjects);
    const int n = int(form.subjects.size());
    // The given box texts must match the loaded form's subjects one for one. For example, four
    // subjects with three values are refused.
    if (request.fullMarks) {
        if (request.fullMarks->size() != n) {
            report.messages.append(QStringLiteral("本次导入有%1个学科,--full-marks 应给出%1个满分值.").arg(n));
            return report;
        }
        form.boxes = *request.fullMarks;
    }
    // Given positions replace the stored ticks completely. For example, positions 1 and 3 with n =
    // 4 tick boxes 0 and 2 and untick the others; a repeated position ticks the same box again.
    if (request.mainSubjects) {
        form.mainTicks = QList<bool>(n, false);
        for (int p : *request.mainSubjects) {
            if (p < 1 || p > n) {
                report.messages.append(QStringLiteral("--main-subjects 的位置应在1到%1之间.").arg(n));
                return report;
            }
            form.mainTicks[p - 1] = true;
        }
    }
    // Checked before anything is written, so that a refused import changes nothing.
    const Notice refusal = checkImportFullMarks(form);
    if (!refusal.text.isEmpty()) {
        say(refusal);
        return report;
    }
    const FullMarkSave saved = saveImportFullMarks(request.programDirectory, request.databaseFileName, form);
    if (!saved.closes) {
        say(saved.refusal);
        return report;
    }

    const RankedImport ranked = computeTotalsAndRanks(std::move(read.table), saved.mainSubjects);
    const auto subjectList = gradeSubjectList(store);
    // The class list is read only when the subject list was read; otherwise it carries that
    // failure, so the single check below covers both.
    const auto classList = subjectList ? storedClassList(store) : Result<QStringList>(subjectList.failure());
    if (!classList) {
        report.messages.append(storetexts::failed.arg(classList.error()));
        return report;
    }
    const Notices warnings = consistencyWarnings(*subjectList, *classList, ranked);
    for (const Notice &w : warnings)
        say(w);
    // Only the first warning is tested, because consistencyWarnings puts the subject difference
    // ahead of the class difference.
    const bool subjectWarned = !warnings.isEmpty() && warnings.first().text == storetexts::subjectsDiffer;
    const StoreResult result = storeImport(store, ranked, {}, !subjectWarned);
    for (const Notice &w : result.warnings)
        say(w);
    if (!result.ok) {
        report.messages.append(result.error);
        return report;
    }
    // The skipped rows' status lines come before the final status line and the saved notice.
    report.messages.append(result.duplicates);
    report.messages.append(storetexts::done);
    report.messages.append(storetexts::savedNotice.arg(result.stored));
    report.stored = result.stored;
    report.duplicates = result.duplicates.size();
    report.ok = true;
    return report;
}

} // namespace marqivo
