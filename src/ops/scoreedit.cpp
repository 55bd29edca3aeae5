// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/scoreedit.h"

#include "data/absence.h"
#include "data/lazyrows.h"
#include "data/rights.h"
#include "data/scorelayout.h"
#include "data/scoreload.h"

namespace marqivo {

namespace edittexts {
const QString title = QStringLiteral("操作提示!");
const QString badItem = QStringLiteral("“%1”不是“学科=成绩”的形式.");
const QString noRecord = QStringLiteral("没有找到%1 %2 %3的成绩记录.");
const QString manyRecords = QStringLiteral("%1 %2 %3有%4条成绩记录(考号 %5),无法确定要修改哪一条.");
const QString unknownSubject = QStringLiteral("没有“%1”这一学科.本年级的学科: %2.");
const QString computed = QStringLiteral("%1由各科成绩算出,不能直接修改.");
const QString twice = QStringLiteral("学科“%1”给了两次.");
const QString badValue =
    QStringLiteral("%1的成绩“%2”不对:只能是数字、缺考标记(%3)或空白(没有成绩),没有修改任何成绩.");
} // namespace edittexts

// Items are split at every comma, and each item at its first '='. The subject before it must be
// non-empty after trimming, while the value after it may be empty. E.g. " 数学 = 90,英语=" gives
// (数学,"90") and (英语,""). An empty text or a trailing comma yields an empty item and fails with
// badItem. Repeated subjects pass here and are refused by editScores.
Result<QList<ScoreEdit>> parseScoreEdits(const QString &text)
{
    QList<ScoreEdit> out;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString subject = eq < 0 ? QString() : item.left(eq).trimmed();
        if (subject.isEmpty()) return fail(edittexts::badItem.arg(item.trimmed()));
        out.append({subject, item.mid(eq + 1).trimmed()});
    }
    return out;
}

namespace {

Notice refused(const QString &text)
{
    return Notice::info(text, edittexts::title);
}

} // namespace

EditOutcome editScores(UserRole role, ScoreStore &store, const Selection &who, const QList<ScoreEdit> &edits,
                       Changes *changes)
{
    EditOutcome out;
    // A guest is refused before anything is read.
    if (!mayChangeGrade(role)) {
        out.refusal = guestRefusal();
        return out;
    }
    // The student node's rows are those of every exam: the one of the exam asked for is edited.
    const Selection student = Selection::ofStudent(who.className, who.student, who.exam);
    auto view = loadSelectionView(store, student);
    if (!view) {
        out.refusal = refused(view.error());
        return out;
    }
    const CellTable &all = view->scores.table;
    QList<int> found;
    // Rows are counted from 1 here, and table row r holds the record whose ID is ids[r - 1].
    for (int r = 1; r < all.rowCount(); ++r)
        if (all.text(r, layout::ExamAt) == who.exam) found.append(r);
    if (found.isEmpty()) {
        out.refusal = refused(edittexts::noRecord.arg(who.exam, who.className, who.student));
        return out;
    }
    // More than one record for the exam is refused rather than guessed, and the refusal lists each
    // record's candidate number.
    if (found.size() > 1) {
        QStringList candidates;
        for (int r : found)
            candidates.append(all.text(r, layout::CandidateAt));
        out.refusal = refused(edittexts::manyRecords.arg(who.exam, who.className, who.student)
                                  .arg(found.size())
                                  .arg(candidates.join(QStringLiteral("、"))));
        return out;
    }
    const QList<Field> &fields = view->scores.fields;
    // A one-row grid keeps the same header, so the record becomes row 1 and the view's column
    // indexes still match fields.
    CellTable grid(all.header());
    grid.appendRow(all.rows[found.first()]);

    // Each subject's column, checked as the grid's save checks a typed cell.
    QStringList subjects;
    for (const QString &s : view->subjectList)
        if (s != layout::totalColumn && s != layout::mainTotalColumn) subjects.append(s);
    QStringList seen;
    // Each edit passes four checks in turn: not a computed total, a known subject column, not
    // given before, and a value the field accepts. The first failure refuses the whole list; since
    // nothing is saved until the loop ends, no score changes.
    for (const ScoreEdit &e : edits) {
        if (e.subject == layout::totalColumn || e.subject == layout::mainTotalColumn) {
            out.refusal = refused(edittexts::computed.arg(e.subject));
            return out;
        }
        const int column = int(grid.header().indexOf(e.subject));
        if (!subjects.contains(e.subject) || column < 0) {
            out.refusal =
                refused(edittexts::unknownSubject.arg(e.subject, subjects.join(QStringLiteral("、"))));
            return out;
        }
        if (seen.contains(e.subject)) {
            out.refusal = refused(edittexts::twice.arg(e.subject));
            return out;
        }
        seen.append(e.subject);
        QVariant value;
        if (!storedValue(fields[column], Cell(e.value), &value)) {
            out.refusal = refused(
                edittexts::badValue.arg(e.subject, e.value, absence::markers().join(QStringLiteral("、"))));
            return out;
        }
        // storedValue only checks the value; the grid receives the text as typed.
        grid.setCell(1, column, e.value);
    }

    // found holds table rows counted from 1, hence the minus one into ids.
    const qint64 id = view->scores.ids[found.first() - 1];
    out.saved =
        saveGridRows(role, store, grid, {id}, fields, int(view->subjectList.size()), {}, changes, student);
    // A failed save returns without a re-read, so shown and shownRead stay empty.
    if (!out.saved.ok) return out;
    // The record as the score grid (and `show`) reads it now.
    LazyRows saved(store, student, fields, {id});
    auto table = saved.toTable();
    if (table)
        out.shown = std::move(*table);
    else
        out.shownRead = table.failure();
    return out;
}

} // namespace marqivo
