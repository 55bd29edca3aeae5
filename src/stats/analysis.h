// SPDX-License-Identifier: GPL-3.0-or-later
// The page "学情分析": five analysis views over the saved scores. One call per view takes the
// grade and the view's options, checks them, reads the rows once and hands back the notices, the
// grid and the report the view's chart draws. The window and marqivo-cli both call it.
#pragma once

#include "data/navigation.h"
#include "data/notice.h"
#include "stats/borderline.h"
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

// The grade an analysis runs on: where its full marks are kept and its lists.
struct AnalysisGrade
{
    QString programDirectory; // ends in '/'
    QString databaseFileName;
    GradeLists lists;
};

struct AnalysisOptions
{
    AnalysisView view = AnalysisView::Quality;
    QString exam;      // the exam; for 进退步 the later one
    QString fromExam;  // 进退步: the earlier exam
    QString className; // 标准分, 进退步: only this class (empty: the grade)
    QString student;   // 进退步 on a student node (with className): every pair of consecutive exams
    QString subject;   // empty: every subject for 学科质量, 总分 for the others
    std::optional<double> line; // 临界生: the score line, or
    std::optional<int> top;     // the score of the N-th student as the line
    std::optional<double> margin;
    QList<int> bands; // 名次段; empty: 10, 50, 100, 200, 500
};

struct AnalysisOutcome
{
    Notices notices;
    bool done = false; // false: stopped by a notice (bad options or a failed read)
    CellTable table;   // the view's grid: its header alone when not done
    // What the view's chart draws.
    QualityReport quality;
    ProgressReport progress;
    RankBandReport rankBands;
};

AnalysisOutcome runAnalysis(ScoreStore &store, const AnalysisGrade &grade, const AnalysisOptions &options);

// The option texts a teacher types, as both front ends read them; the reason when they do not
// hold what they must.
Result<double> parseScoreLine(const QString &text);
Result<int> parseTopCount(const QString &text);
Result<double> parseMargin(const QString &text);
// "10,50,100": positive whole numbers separated by commas (blanks allowed), sorted, duplicates
// dropped.
Result<QList<int>> parseRankBands(const QString &text);

// The lines of the three rates for a subject with full mark F (优秀 F × 0.8, 及格 F × 0.6), as the
// window offers them.
struct RateLines
{
    double excellent = 0;
    double pass = 0;
};
RateLines rateLines(double fullMark);

} // namespace marqivo
