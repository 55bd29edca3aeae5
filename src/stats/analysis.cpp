// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/analysis.h"

#include "data/config.h"
#include "data/scorelayout.h"
#include "stats/analysiscommon.h"
#include "stats/statsoutcome.h"

#include <algorithm>

namespace marqivo {

namespace {

// Chooses and runs one of five analysis views of an exam and returns its table and any notices.
// Views are indexed by the integer value of AnalysisView, shared by the captions, the table names
// and their reverse lookup. runAnalysis first fills the outcome with the view's empty header
// table, then stops with a notice if the grade has no classes or optionsProblem finds a fault, and
// otherwise reads only the columns the view needs and computes its result. The parse helpers turn
// typed option texts into values or a refusal message.
const QString captions[analysisViewCount] = {QStringLiteral("学科质量"), QStringLiteral("标准分"),
                                             QStringLiteral("进退步"), QStringLiteral("临界生"),
                                             QStringLiteral("名次段")};
const QString tableNames[analysisViewCount] = {QStringLiteral("quality"), QStringLiteral("zscores"),
                                               QStringLiteral("progress"), QStringLiteral("borderline"),
                                               QStringLiteral("rank-bands")};

Notice refusal(const QString &text)
{
    return Notice::info(text, analysistexts::noticeTitle);
}

// The grid a view shows before (or instead of) its result.
CellTable emptyTable(const AnalysisGrade &grade, const AnalysisOptions &o, const QString &scoreColumn)
{
    switch (o.view) {
    case AnalysisView::Quality:
        return CellTable(qualityHeader());
    case AnalysisView::ZScores:
        return CellTable(zScoreHeader(zScoreSubjects(grade.lists.subjectList)));
    case AnalysisView::Progress: {
        ProgressReport r;
        r.student = !o.student.isEmpty();
        r.fromExam = o.fromExam;
        r.toExam = o.exam;
        r.scoreHeading = scoreColumn;
        return CellTable(progressHeader(r));
    }
    case AnalysisView::Borderline:
        return CellTable(borderlineHeader());
    case AnalysisView::RankBands:
        // An empty band list falls back to defaultRankBands here and in runAnalysis, so the
        // headers match the computed bands.
        return CellTable(rankBandHeader(o.bands.isEmpty() ? defaultRankBands : o.bands));
    }
    return {};
}

// Why an exam cannot be analysed, or empty.
QString examProblem(const GradeLists &lists, const QString &exam, const QString &missing)
{
    if (exam.isEmpty()) return missing;
    if (!lists.examList.contains(exam)) return analysistexts::unknownExam.arg(exam);
    return {};
}

// The options' problem in the teacher's words, or empty when the view can run.
QString optionsProblem(const AnalysisGrade &grade, const AnalysisOptions &o, const QString &scoreColumn)
{
    const GradeLists &lists = grade.lists;
    if (!o.subject.isEmpty() && !lists.subjectList.contains(o.subject))
        return analysistexts::unknownSubject.arg(o.subject);
    // Only Quality can run without the score column, because it reads the chosen subjects rather
    // than scoreColumn and its rank.
    if (o.view != AnalysisView::Quality && !lists.subjectList.contains(scoreColumn))
        return analysistexts::unknownSubject.arg(scoreColumn);
    if (!o.className.isEmpty() && !lists.classList.contains(o.className))
        return analysistexts::unknownClass.arg(o.className);
    if (o.view == AnalysisView::Progress) {
        // A single student's progress reads every exam of the class, so neither exam name is
        // checked.
        if (!o.student.isEmpty()) return {};
        if (QString p = examProblem(lists, o.fromExam, analysistexts::noFromExam); !p.isEmpty()) return p;
        if (QString p = examProblem(lists, o.exam, analysistexts::noExam); !p.isEmpty()) return p;
        if (o.fromExam == o.exam) return analysistexts::sameExams;
        return {};
    }
    if (QString p = examProblem(lists, o.exam, analysistexts::noExam); !p.isEmpty()) return p;
    if (o.view == AnalysisView::Borderline) {
        // Exactly one of a score line or a top count must be given, a top count must be at least
        // 1, and a margin must be present and not negative; runAnalysis relies on this when it
        // dereferences o.margin.
        if (!o.line && !o.top) return analysistexts::noLine;
        if (o.line && o.top) return analysistexts::bothLines;
        if (o.top && *o.top < 1) return analysistexts::badTop.arg(*o.top);
        if (!o.margin) return analysistexts::noMargin;
        if (*o.margin < 0) return analysistexts::negativeMargin;
    }
    if (o.view == AnalysisView::RankBands)
        for (int n : o.bands)
            if (n < 1) return analysistexts::badBands.arg(n);
    return {};
}

} // namespace

QString analysisViewCaption(AnalysisView view)
{
    const int i = int(view);
    return i >= 0 && i < analysisViewCount ? captions[i] : QString();
}

QString analysisTableName(AnalysisView view)
{
    const int i = int(view);
    return i >= 0 && i < analysisViewCount ? tableNames[i] : QString();
}

std::optional<AnalysisView> analysisViewNamed(const QString &tableName)
{
    for (int i = 0; i < analysisViewCount; ++i)
        if (tableNames[i] == tableName) return AnalysisView(i);
    return std::nullopt;
}

AnalysisOutcome runAnalysis(ScoreStore &store, const AnalysisGrade &grade, const AnalysisOptions &o)
{
    AnalysisOutcome out;
    const GradeLists &lists = grade.lists;
    // With no subject chosen, the views work on the 总分 column.
    const QString scoreColumn = o.subject.isEmpty() ? layout::totalColumn : o.subject;
    out.table = emptyTable(grade, o, scoreColumn);
    if (!lists.haveClasses()) {
        out.notices << Notice::timed(statstexts::noData);
        return out;
    }
    if (const QString problem = optionsProblem(grade, o, scoreColumn); !problem.isEmpty()) {
        out.notices << refusal(problem);
        return out;
    }
    const QStringList scoreAndRank{scoreColumn, layout::rankColumnName(scoreColumn)};
    // Returns a copy of `out` with the read failure appended; `done` stays false.
    auto readFailed = [&](const QString &why) {
        out.notices << readFailure(why);
        return out;
    };

    switch (o.view) {
    case AnalysisView::Quality: {
        const QStringList subjects = o.subject.isEmpty() ? lists.subjectList : QStringList{o.subject};
        const auto rows = readExamRows(store, {o.exam}, subjects);
        if (!rows) return readFailed(rows.error());
        const QList<double> stored =
            loadFullMarkTable(grade.programDirectory, grade.databaseFileName, int(lists.subjectList.size()));
        QList<double> fullMarks;
        // A subject missing from the stored table gets 0, because QList::value returns a default
        // for an out-of-range index, including −1.
        for (const QString &s : subjects)
            fullMarks << stored.value(lists.subjectList.indexOf(s));
        out.quality = computeQuality(*rows, lists.classList, fullMarks);
        out.table = qualityTable(out.quality);
        break;
    }
    case AnalysisView::ZScores: {
        const auto rows = readExamRows(store, {o.exam}, zScoreSubjects(lists.subjectList));
        if (!rows) return readFailed(rows.error());
        out.table = zScoreTable(computeZScores(*rows, o.className));
        break;
    }
    case AnalysisView::Progress: {
        if (!o.student.isEmpty()) {
            const qsizetype at = lists.classList.indexOf(o.className);
            // The student must belong to a listed class and appear among that class's students in
            // the tree.
            const bool known =
                at >= 0 && std::any_of(lists.tree.begin(), lists.tree.end(), [&](const ClassStudents &c) {
                    return c.className == o.className && c.students.contains(o.student);
                });
            if (!known) {
                out.notices << refusal(analysistexts::unknownStudent.arg(o.className, o.student));
                return out;
            }
            const auto rows = readClassRows(store, o.className, lists.examList, scoreAndRank);
            if (!rows) return readFailed(rows.error());
            out.progress = computeStudentProgress(*rows, o.student, scoreColumn);
            // No progress rows for the student leads to the single-exam refusal, while the table
            // is still built.
            if (out.progress.rows.isEmpty()) out.notices << refusal(analysistexts::singleExam);
        } else {
            const auto rows = readExamRows(store, {o.fromExam, o.exam}, scoreAndRank);
            if (!rows) return readFailed(rows.error());
            out.progress = computeProgress(*rows, lists.classList, o.className, scoreColumn);
            // These counts are reported with the exam names, but the table is still built from the
            // rows they share.
            if (out.progress.onlyFrom > 0 || out.progress.onlyTo > 0)
                out.notices << refusal(analysistexts::onlyOneExam.arg(out.progress.onlyFrom)
                                           .arg(o.fromExam)
                                           .arg(out.progress.onlyTo)
                                           .arg(o.exam));
        }
        out.table = progressTable(out.progress);
        break;
    }
    case AnalysisView::Borderline: {
        const auto rows = readExamRows(store, {o.exam}, scoreAndRank);
        if (!rows) return readFailed(rows.error());
        const auto report = computeBorderline(*rows, lists.classList, {o.line, o.top}, *o.margin);
        if (!report) {
            out.notices << refusal(report.error());
            return out;
        }
        out.table = borderlineTable(*report);
        break;
    }
    case AnalysisView::RankBands: {
        // Only the rank column is read, because bands count ranks, not scores.
        const auto rows = readExamRows(store, {o.exam}, {scoreAndRank[1]});
        if (!rows) return readFailed(rows.error());
        out.rankBands =
            computeRankBands(*rows, lists.classList, o.bands.isEmpty() ? defaultRankBands : o.bands);
        out.table = rankBandTable(out.rankBands);
        break;
    }
    }
    // `done` is set only when the view's computation has replaced the empty table.
    out.done = true;
    return out;
}

Result<double> parseScoreLine(const QString &text)
{
    double v = 0;
    if (!parseWholeNumber(text, &v)) return fail(analysistexts::badLine.arg(text));
    return v;
}

Result<int> parseTopCount(const QString &text)
{
    double v = 0;
    // Rejects values below 1, fractions and anything above 1e9: "2.5" fails because 2.5 differs
    // from 2, so the int cast never truncates.
    if (!parseWholeNumber(text, &v) || v < 1 || v != double(qint64(v)) || v > 1e9)
        return fail(analysistexts::badTop.arg(text));
    return int(v);
}

Result<double> parseMargin(const QString &text)
{
    double v = 0;
    if (!parseWholeNumber(text, &v)) return fail(analysistexts::badMargin.arg(text));
    return v;
}

Result<QList<int>> parseRankBands(const QString &text)
{
    QList<int> out;
    // The full-width comma is turned into an ASCII comma so both separators split.
    const QString folded = foldFullWidth(text).replace(QChar(0xFF0C), QLatin1Char(','));
    for (const QString &part : folded.split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        bool ok = false;
        const int n = t.toInt(&ok);
        // An empty part fails here, so "10,,20" and a trailing comma are refused along with zero
        // or negative sizes.
        if (!ok || n < 1) return fail(analysistexts::badBands.arg(text));
        out.append(n);
    }
    // Sorting and removing duplicates make "30, 10，10" give [10, 30].
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

RateLines rateLines(double fullMark)
{
    // Both lines scale with the full mark: 150 gives 120 and 90.
    return {fullMark * 0.8, fullMark * 0.6};
}

} // namespace marqivo
