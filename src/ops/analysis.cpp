// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/analysis.h"

#include "data/config.h"
#include "data/gradesettings.h"
#include "data/scorelayout.h"
#include "stats/analysiscommon.h"
#include "stats/statsoutcome.h"

#include <algorithm>

namespace marqivo {

namespace {

// View refusals are info notices under the analysis title, apart from the timed no-data notice and
// the read-failure notices.
Notice refusal(const QString &text)
{
    return Notice::info(text, analysistexts::noticeTitle);
}

// 总分 unless a subject is named.
QString scoreColumnOf(const AnalysisOptions &o)
{
    return o.subject.isEmpty() ? layout::totalColumn : o.subject;
}

// The class a class or student node narrows a view to; empty on the grade.
QString classOf(const Selection &s)
{
    return s.level == NodeLevel::Grade ? QString() : s.className;
}

// Why an exam cannot be analysed, or empty.
QString examProblem(const GradeLists &lists, const QString &exam, const QString &missing)
{
    // An empty exam gets the caller's own `missing` text, so a view with two exams can say which
    // one was not chosen.
    if (exam.isEmpty()) return missing;
    if (!lists.examList.contains(exam)) return analysistexts::unknownExam.arg(exam);
    return {};
}

// What every view checks first, in this order: a grade with scores, then the named subject (or
// the score column the view reads), the class, the exam (none: the view checks its exams itself).
// `out` gets the notice; false: stop.
bool checked(PageOutcome &out, const GradeLists &lists, const AnalysisOptions &o, bool needsScoreColumn,
             const QString &className, const std::optional<QString> &exam)
{
    QString problem;
    // With no classes there is nothing to analyse: this gets a timed notice rather than a refusal,
    // and noExamChosen is left as it was.
    if (!lists.haveClasses()) {
        out.notices << Notice::timed(statstexts::noData);
        return false;
    }
    // Only the first problem is reported. When a known subject is named, scoreColumnOf returns
    // that same subject, so the second test only matters for 总分 when no subject is named.
    if (!o.subject.isEmpty() && !lists.subjectList.contains(o.subject))
        problem = analysistexts::unknownSubject.arg(o.subject);
    else if (needsScoreColumn && !lists.subjectList.contains(scoreColumnOf(o)))
        problem = analysistexts::unknownSubject.arg(scoreColumnOf(o));
    else if (!className.isEmpty() && !lists.classList.contains(className))
        problem = analysistexts::unknownClass.arg(className);
    else if (exam) {
        problem = examProblem(lists, *exam, analysistexts::noExam);
        // Reached only once subject and class pass; it marks the page as lacking an exam rather
        // than naming an unknown one.
        out.noExamChosen = exam->isEmpty();
    }
    if (problem.isEmpty()) return true;
    out.notices << refusal(problem);
    return false;
}

// Always false; the callers here ignore it and return their outcome themselves.
bool readFailed(PageOutcome &out, const QString &why)
{
    out.notices << readFailure(why);
    return false;
}

// The score column and the rank column layout names after it; rankBandsPage reads only the rank
// column.
QStringList scoreAndRank(const AnalysisOptions &o)
{
    const QString column = scoreColumnOf(o);
    return {column, layout::rankColumnName(column)};
}

} // namespace

QualityOutcome qualityPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                           const AnalysisOptions &o)
{
    QualityOutcome out;
    // The header is set before any check, so a refused or failed page still shows its empty
    // columns.
    out.table = CellTable(qualityHeader());
    const GradeLists &lists = grade.lists;
    if (!checked(out, lists, o, false, {}, selection.exam)) return out;
    // Either the one named subject or every subject of the grade; fullMarks below follows this
    // same order.
    const QStringList subjects = o.subject.isEmpty() ? lists.subjectList : QStringList{o.subject};
    const auto rows = readExamRows(store, {selection.exam}, subjects);
    if (!rows) {
        readFailed(out, rows.error());
        return out;
    }
    // The stored table is indexed by a subject's position in subjectList, not in `subjects`, hence
    // the indexOf below.
    const auto stored = loadFullMarkTable(GradeSettings(store), int(lists.subjectList.size()));
    if (!stored) {
        readFailed(out, stored.error());
        return out;
    }
    QList<double> fullMarks;
    for (const QString &s : subjects)
        fullMarks << stored->value(lists.subjectList.indexOf(s));
    out.report = computeQuality(*rows, lists.classList, fullMarks);
    out.table = qualityTable(out.report);
    out.done = true;
    return out;
}

PageOutcome zScoresPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                        const AnalysisOptions &o)
{
    PageOutcome out;
    const GradeLists &lists = grade.lists;
    // The columns come from the grade's subject list, and the header is built from them before the
    // checks.
    const QStringList subjects = zScoreSubjects(lists.subjectList);
    out.table = CellTable(zScoreHeader(subjects));
    // The view has no subject of its own: every subject gets its Z.
    AnalysisOptions every = o;
    every.subject.clear();
    // With the subject cleared, checked() skips the subject test; the class is checked on class
    // and student nodes, and there is no class on the grade.
    if (!checked(out, lists, every, false, classOf(selection), selection.exam)) return out;
    const auto rows = readExamRows(store, {selection.exam}, subjects);
    if (!rows) {
        readFailed(out, rows.error());
        return out;
    }
    out.table = zScoreTable(computeZScores(*rows, classOf(selection)));
    out.done = true;
    return out;
}

Tree analysisTree(AnalysisView view, const Selection &selection)
{
    // Only the progress view on a student node needs the tree loaded; every other case omits it.
    return view == AnalysisView::Progress && selection.level == NodeLevel::Student ? Tree::Loaded
                                                                                   : Tree::Omitted;
}

ProgressOutcome progressPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                             const AnalysisOptions &o)
{
    ProgressOutcome out;
    const GradeLists &lists = grade.lists;
    const bool student = selection.level == NodeLevel::Student;
    // The report's heading fields are filled before any check, so the header matches the view even
    // when the page is refused.
    out.report.student = student;
    out.report.fromExam = o.fromExam;
    out.report.toExam = selection.exam;
    out.report.scoreHeading = scoreColumnOf(o);
    out.table = CellTable(progressHeader(out.report));

    if (student) {
        // Every exam of the student: no exam to check.
        if (!checked(out, lists, o, true, selection.className, std::nullopt)) return out;
        // A student counts as known only when listed under the selected class; the same name in
        // another class does not count.
        const bool known = std::any_of(lists.tree.begin(), lists.tree.end(), [&](const ClassStudents &c) {
            return c.className == selection.className && c.students.contains(selection.student);
        });
        if (!known) {
            out.notices << refusal(analysistexts::unknownStudent.arg(selection.className, selection.student));
            return out;
        }
        // Reads every exam of the grade for the student's class, with the score and rank columns
        // only.
        const auto rows = readClassRows(store, selection.className, lists.examList, scoreAndRank(o));
        if (!rows) {
            readFailed(out, rows.error());
            return out;
        }
        out.report = computeStudentProgress(*rows, selection.student, scoreColumnOf(o));
        // An empty row list still completes the page, with the refusal shown alongside the empty
        // table.
        if (out.report.rows.isEmpty()) out.notices << refusal(analysistexts::singleExam);
    } else {
        if (!checked(out, lists, o, true, classOf(selection), std::nullopt)) return out;
        // The from exam is checked first; noExamChosen is set only once the from exam passes, and
        // it reflects the to exam.
        QString problem = examProblem(lists, o.fromExam, analysistexts::noFromExam);
        if (problem.isEmpty()) {
            problem = examProblem(lists, selection.exam, analysistexts::noExam);
            out.noExamChosen = selection.exam.isEmpty();
        }
        // Both ends naming the same exam is refused, even though each exam is valid on its own.
        if (problem.isEmpty() && o.fromExam == selection.exam) problem = analysistexts::sameExams;
        if (!problem.isEmpty()) {
            out.notices << refusal(problem);
            return out;
        }
        // The from exam is listed first, then the selected one, both with score and rank.
        const auto rows = readExamRows(store, {o.fromExam, selection.exam}, scoreAndRank(o));
        if (!rows) {
            readFailed(out, rows.error());
            return out;
        }
        out.report = computeProgress(*rows, lists.classList, classOf(selection), scoreColumnOf(o));
        // Students found in only one of the two exams are counted. The page still completes, with
        // a notice giving each count and its exam, e.g. 3 only in the from exam and 0 only in the
        // to exam.
        if (out.report.onlyFrom > 0 || out.report.onlyTo > 0)
            out.notices << refusal(analysistexts::onlyOneExam.arg(out.report.onlyFrom)
                                       .arg(o.fromExam)
                                       .arg(out.report.onlyTo)
                                       .arg(selection.exam));
    }
    out.table = progressTable(out.report);
    out.done = true;
    return out;
}

PageOutcome borderlinePage(ScoreStore &store, const Grade &grade, const Selection &selection,
                           const AnalysisOptions &o)
{
    PageOutcome out;
    out.table = CellTable(borderlineHeader());
    if (!checked(out, grade.lists, o, true, {}, selection.exam)) return out;
    QString problem;
    if (!o.line && !o.top)
        problem = analysistexts::noLine;
    else if (o.line && o.top)
        problem = analysistexts::bothLines;
    else if (o.top && *o.top < 1)
        problem = analysistexts::badTop.arg(*o.top);
    else if (!o.margin)
        problem = analysistexts::noMargin;
    else if (*o.margin < 0)
        problem = analysistexts::negativeMargin;
    if (!problem.isEmpty()) {
        out.notices << refusal(problem);
        return out;
    }
    const auto rows = readExamRows(store, {selection.exam}, scoreAndRank(o));
    if (!rows) {
        readFailed(out, rows.error());
        return out;
    }
    // computeBorderline can still refuse after a successful read, and its error text becomes the
    // notice.
    const auto report = computeBorderline(*rows, grade.lists.classList, {o.line, o.top}, *o.margin);
    if (!report) {
        out.notices << refusal(report.error());
        return out;
    }
    out.table = borderlineTable(*report);
    out.done = true;
    return out;
}

RankBandsOutcome rankBandsPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                               const AnalysisOptions &o)
{
    RankBandsOutcome out;
    // An empty band list falls back to defaultRankBands, and the header is built from the bands
    // actually used.
    const QList<int> bands = o.bands.isEmpty() ? defaultRankBands : o.bands;
    out.table = CellTable(rankBandHeader(bands));
    if (!checked(out, grade.lists, o, true, {}, selection.exam)) return out;
    // The first band below 1 refuses the whole page and is named in the notice.
    for (int n : bands)
        if (n < 1) {
            out.notices << refusal(analysistexts::badBands.arg(n));
            return out;
        }
    // Only the rank column is read, since bands are counted by rank.
    const auto rows = readExamRows(store, {selection.exam}, {scoreAndRank(o)[1]});
    if (!rows) {
        readFailed(out, rows.error());
        return out;
    }
    out.report = computeRankBands(*rows, grade.lists.classList, bands);
    out.table = rankBandTable(out.report);
    out.done = true;
    return out;
}

QString analysisTitleSubject(AnalysisView view, const Selection &selection, const AnalysisOptions &options)
{
    // Progress titles name the student (class followed directly by name) or the span from至to when
    // both exams are set; other views, and spans with an exam missing, use the selected exam.
    if (view != AnalysisView::Progress) return selection.exam;
    if (selection.level == NodeLevel::Student) return selection.className + selection.student;
    if (options.fromExam.isEmpty() || selection.exam.isEmpty()) return selection.exam;
    return options.fromExam + QStringLiteral("至") + selection.exam;
}

AnalysisOutcome analysisPage(ScoreStore &store, const Grade &grade, AnalysisView view,
                             const Selection &selection, const AnalysisOptions &options)
{
    AnalysisOutcome out;
    out.view = view;
    // `take` copies only the PageOutcome base (table, notices, flags) onto `out`; each view's own
    // report is moved across separately.
    auto take = [&out](const PageOutcome &page) { static_cast<PageOutcome &>(out) = page; };
    switch (view) {
    case AnalysisView::Quality: {
        QualityOutcome q = qualityPage(store, grade, selection, options);
        take(q);
        out.quality = std::move(q.report);
        break;
    }
    case AnalysisView::ZScores:
        take(zScoresPage(store, grade, selection, options));
        break;
    case AnalysisView::Progress: {
        ProgressOutcome p = progressPage(store, grade, selection, options);
        take(p);
        out.progress = std::move(p.report);
        break;
    }
    case AnalysisView::Borderline:
        take(borderlinePage(store, grade, selection, options));
        break;
    case AnalysisView::RankBands: {
        RankBandsOutcome r = rankBandsPage(store, grade, selection, options);
        take(r);
        out.rankBands = std::move(r.report);
        break;
    }
    }
    return out;
}

int rateFullMark(const Grade &grade, const QString &subject)
{
    const QStringList &subjects = grade.lists.subjectList;
    const qsizetype at = subjects.indexOf(subject);
    if (at < 0) return 0;
    // Returns 0 for a subject not in the grade or when the stored table cannot be read; otherwise
    // the mark at the subject's position, read through the grade's location.
    const auto marks = loadFullMarkTableTruncated(GradeSettings(grade.where), int(subjects.size()));
    return marks ? marks->value(at) : 0;
}

} // namespace marqivo
