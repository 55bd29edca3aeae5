// SPDX-License-Identifier: GPL-3.0-or-later
// The pages of the main window, one pipeline each: given the grade and what the tree and the exam
// selector select, a page reads the database as saved and hands back the notices to show (in
// order), whether it ran to its result, and its table or chart. The window and marqivo-cli both
// call these and gather nothing themselves.
#pragma once

#include "charts/barchartdata.h"
#include "charts/rankchart.h"
#include "data/navigation.h"
#include "data/scoreload.h"
#include "data/selection.h"
#include "stats/scorebands.h"

#include <optional>

namespace marqivo {

// The main window's pages in tab order.
enum class Page { Scores = 0, ThreeRate, Averages, BarChart, RankLine, Bands, Extremes, Analysis };
inline constexpr int pageCount = 8;
// "成绩汇总窗口", "三率统计窗口", …: the tabs' captions, which also title prints and exports.
QString pageCaption(Page page);

// The grade a page is computed for: where it lives (its full marks are read when a page needs
// them) and its lists as loaded from the database.
struct Grade
{
    GradeLocation where;
    GradeLists lists;
};

// The grade's lists as a front end loads them: "加入失败." when the tree stopped at an empty class
// or student name, the reason when the read failed (then no grade).
struct GradeLoad
{
    Notices notices;
    std::optional<Grade> grade;
};
// The statistics need no students (Tree::Omitted); a student's check does.
GradeLoad loadGrade(ScoreStore &store, Tree tree = Tree::Loaded);
// The same notices where a page needs none of the lists (the score grid): read without them.
// False with the reason when the read failed.
struct GradeCheck
{
    Notices notices;
    bool ok = false;
};
GradeCheck checkGrade(ScoreStore &store);

struct PageOutcome
{
    Notices notices;
    bool done = false;              // ran to its result; false: stopped by a notice or a failed read
    std::optional<CellTable> table; // what the page's grid shows now; none: it keeps what it showed
    bool noExamChosen = false;      // stopped because the view needs an exam and none is chosen
};

// The score grid: the full load without a selection, else the selection's load, as the IDs of
// its rows in order with the shown columns. The rows are read as they are needed (LazyRows).
struct ScoresOutcome
{
    Notices notices;
    bool done = false;
    ScoreIds view;
};
ScoresOutcome scoresPage(ScoreStore &store, const std::optional<Selection> &selection);

// "一键三率" and "一键均分": every class, for the selection's exam or every exam. The grid is
// cleared to its header first, so a grade without classes shows the header (with the notice).
PageOutcome threeRatePage(ScoreStore &store, const Grade &grade, const Selection &selection);
PageOutcome averagesPage(ScoreStore &store, const Grade &grade, const Selection &selection);

// The score bands of the selection's rows, with the pies' data.
struct BandsOutcome : PageOutcome
{
    ScoreBandReport report;
};
BandsOutcome bandsPage(ScoreStore &store, const Grade &grade, const Selection &selection);

PageOutcome extremesPage(ScoreStore &store, const Grade &grade, const Selection &selection);

// The grid of a table page (Scores, ThreeRate, Averages, Bands, Extremes). Scores without a
// selection is the full load, every row read into the table: where the rows may be many, take
// scoresPage and read them as they are needed.
PageOutcome tablePage(ScoreStore &store, const Grade &grade, Page page,
                      const std::optional<Selection> &selection);

// The bar chart of the subject selector's item for the selection's exam.
struct BarChartOutcome
{
    Notices notices;
    bool done = false;
    bool combined = false;
    QList<BarSeries> charts; // one for the single view, one per subject (up to 12) combined
};
BarChartOutcome barChartPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                             const QString &subjectItem);

// The rank line chart of the selected student in the subject selector's item; the grade and a
// class draw the title only.
struct RankChartOutcome
{
    Notices notices;
    bool done = false;
    RankChartModel model;
};
RankChartOutcome rankChartPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                               const QString &subjectItem);

} // namespace marqivo
