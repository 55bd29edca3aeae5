// SPDX-License-Identifier: GPL-3.0-or-later
// The five views of the page "学情分析": their names, the options their inputs take and how the
// texts a teacher types become those options. The views themselves (reading the grade and
// computing) are operations (ops/analysis.h).
#pragma once

#include "data/result.h"

#include <QList>
#include <QString>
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

// The option texts a teacher types, as both front ends read them; the reason when they do not
// hold what they must.
Result<double> parseScoreLine(const QString &text);
Result<int> parseTopCount(const QString &text);
Result<double> parseMargin(const QString &text);
// "10,50,100": positive whole numbers separated by commas (blanks allowed), sorted, duplicates
// dropped.
Result<QList<int>> parseRankBands(const QString &text);

// The inputs of a view as typed: a text that is not given (none) leaves its option unset.
struct AnalysisInputs
{
    QString subject;
    QString fromExam;
    std::optional<QString> line;
    std::optional<QString> top;
    std::optional<QString> margin;
    std::optional<QString> bands;
};
// The options of `view` from its inputs: only what the view takes is read (标准分 has no subject,
// only 进退步 an earlier exam, 临界生 its line and margin, 名次段 its bands), each text checked in
// that order; the reason of the first that does not parse.
Result<AnalysisOptions> analysisOptions(AnalysisView view, const AnalysisInputs &inputs);

// The lines of the three rates for a subject with full mark F, as the three-rate page counts them
// (F as an integer: 优秀 F × 0.8, 及格 F × 0.6). The window offers them as presets.
struct RateLines
{
    double excellent = 0;
    double pass = 0;
};
RateLines rateLines(int fullMark);

} // namespace marqivo
