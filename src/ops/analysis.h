// SPDX-License-Identifier: GPL-3.0-or-later
// The page "学情分析": five analysis views over the saved scores, one pipeline each in the manner
// of the other pages. A view takes the grade, the selection of the tree and the exam selector, and
// the options of its inputs; it checks them, reads the rows once and hands back the notices, the
// grid and the report its chart draws. The window and marqivo-cli both call these.
#pragma once

#include "ops/pages.h"
#include "stats/analysisoptions.h"
#include "stats/borderline.h"
#include "stats/progress.h"
#include "stats/quality.h"
#include "stats/rankbands.h"
#include "stats/zscores.h"

#include <optional>

namespace marqivo {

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

// Any view: its grid (what export and print write), and the report of a view that draws one.
struct AnalysisOutcome : PageOutcome
{
    AnalysisView view = AnalysisView::Quality;
    std::optional<QualityReport> quality;    // 学科质量: the box plots
    std::optional<ProgressReport> progress;  // 进退步: the scatter
    std::optional<RankBandReport> rankBands; // 名次段: the stacked bars
};
AnalysisOutcome analysisPage(ScoreStore &store, const Grade &grade, AnalysisView view,
                             const Selection &selection, const AnalysisOptions &options);

// The full mark of a subject of the grade as the three-rate page reads it, for the window's
// presets (0 when unset, or when the settings cannot be read: then no preset is offered).
int rateFullMark(const Grade &grade, const QString &subject);

} // namespace marqivo
