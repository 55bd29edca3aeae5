// SPDX-License-Identifier: GPL-3.0-or-later
// The page "学情分析": five analysis views over the saved scores, one pipeline each in the manner
// of the other pages. A view takes the grade, the selection of the tree and the exam selector, and
// the options of its inputs; it checks them, reads the rows once and hands back the notices, the
// grid and the report its chart draws. The window and marqivo-cli both call these.
#pragma once

#include "stats/borderline.h"
#include "stats/pages.h"
#include "stats/progress.h"
#include "stats/quality.h"
#include "stats/rankbands.h"
#include "stats/zscores.h"

#include <optional>

namespace marqivo {

enum class AnalysisView { Quality = 0, ZScores, Progress, Borderline, RankBands };
inline constexpr int analysisViewCount = 5;
// "学科质量", "标准分", "进退步", "临界生", "名次段".
QString analysisViewCaption(AnalysisView view);
// The table names of export and print: quality, zscores, progress, borderline, rank-bands.
QString analysisTableName(AnalysisView view);
std::optional<AnalysisView> analysisViewNamed(const QString &tableName);

// What a view takes besides the selection. The selection's exam is the view's exam (for 进退步 the
// later one); a class node narrows 标准分 and 进退步 to that class; a student node turns 进退步 into
// that student's pairs of consecutive exams. The other views cover the grade whatever the node.
struct AnalysisOptions
{
    QString subject;            // empty: every subject for 学科质量, 总分 for the others
    QString fromExam;           // 进退步: the earlier exam
    std::optional<double> line; // 临界生: the score line, or
    std::optional<int> top;     // the score of the N-th student as the line
    std::optional<double> margin;
    QList<int> bands; // 名次段; empty: 10, 50, 100, 200, 500
};

// Every view's grid is cleared to its header first: a view stopped by a notice (bad options, a
// grade without scores, a failed read) shows its header alone, never the rows of other options.
struct QualityOutcome : PageOutcome
{
    QualityReport report; // the box plots
};
QualityOutcome qualityPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                           const AnalysisOptions &options);

PageOutcome zScoresPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                        const AnalysisOptions &options);

struct ProgressOutcome : PageOutcome
{
    ProgressReport report; // the scatter of earlier against later rank
};
ProgressOutcome progressPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                             const AnalysisOptions &options);

PageOutcome borderlinePage(ScoreStore &store, const Grade &grade, const Selection &selection,
                           const AnalysisOptions &options);

struct RankBandsOutcome : PageOutcome
{
    RankBandReport report; // the stacked bars
};
RankBandsOutcome rankBandsPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                               const AnalysisOptions &options);

// What a view's print title and file name put before its caption (as the exam stands before a
// page's caption): the exam; for 进退步 the two exams ("期中至期末"), or on a student node the
// class and the student.
QString analysisTitleSubject(AnalysisView view, const Selection &selection, const AnalysisOptions &options);

// The lists a view needs of the grade: only 进退步 of one student checks the student against
// the tree's students; every other view needs the classes and their sizes alone.
Tree analysisTree(AnalysisView view, const Selection &selection);

// The grid of any view: what export and print write.
PageOutcome analysisPage(ScoreStore &store, const Grade &grade, AnalysisView view, const Selection &selection,
                         const AnalysisOptions &options);

// The option texts a teacher types, as both front ends read them; the reason when they do not
// hold what they must.
Result<double> parseScoreLine(const QString &text);
Result<int> parseTopCount(const QString &text);
Result<double> parseMargin(const QString &text);
// "10,50,100": positive whole numbers separated by commas (blanks allowed), sorted, duplicates
// dropped.
Result<QList<int>> parseRankBands(const QString &text);

// The lines of the three rates for a subject with full mark F, as the three-rate page counts them
// (F as an integer: 优秀 F × 0.8, 及格 F × 0.6). The window offers them as presets.
struct RateLines
{
    double excellent = 0;
    double pass = 0;
};
RateLines rateLines(int fullMark);
// The full mark of a subject of the grade as the three-rate page reads it, for the window's
// presets (0 when unset, or when the settings cannot be read: then no preset is offered).
int rateFullMark(const Grade &grade, const QString &subject);

} // namespace marqivo
