// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/slips.h"

#include "data/config.h"
#include "data/examcolumns.h"
#include "data/gradesettings.h"
#include "data/scorelayout.h"
#include "output/exporter.h"
#include "output/reportrenderer.h"
#include "output/reporttable.h"
#include "stats/levels.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace marqivo {

// Builds 成绩条 for one exam and writes them as a workbook or an A4 PDF. buildSlips reads the exam's
// columns, computes levels and grade and class ranks over the whole grade, and picks and orders
// the students, producing a SlipSet whose header and each slip's row have matching columns.
// slipSheet and writeSlipsXlsx lay that set out as rows of a table. writeSlipsPdf sizes the
// columns from every text once through geometry, then paints whole slips page by page through
// paintSlip. studentNumberBefore orders numbers numerically when both parse and differ, otherwise
// as text; for example "9" and "09" parse equal and fall back to text order.
bool studentNumberBefore(const QString &a, const QString &b)
{
    double x = 0, y = 0;
    if (parseWholeNumber(a, &x) && parseWholeNumber(b, &y) && !realEqual(x, y)) return x < y;
    return a < b;
}

Result<SlipSet> buildSlips(ScoreStore &store, const SlipOptions &options)
{
    // The checks run in this order, so an empty exam name is reported before an empty choice of
    // columns.
    if (options.exam.isEmpty()) return fail(sliptexts::noExam);
    if (!options.scores && !options.ranks && !options.levels) return fail(sliptexts::nothingShown);
    const auto exam = readExamColumns(store, options.exam);
    if (!exam) return exam.failure();
    const CellTable &grid = exam->grid;
    // An exam with no data rows is reported as unknown rather than as an empty slip set.
    if (grid.dataRowCount() == 0) return fail(sliptexts::unknownExam.arg(options.exam));

    const QStringList &subjects = exam->subjects;
    const int n = int(subjects.size());
    // Every value of the grade: position levels and grade ranks are the grade's.
    const int rows = grid.dataRowCount();
    const QList<QList<std::optional<double>>> &values = exam->values;

    SlipSet set;
    QList<QList<std::optional<QString>>> levels(n);
    if (options.levels) {
        const auto rule = loadLevelRule(GradeSettings(store));
        if (!rule) return rule.failure();
        const auto fullMarks = loadFullMarkTable(GradeSettings(store), n);
        if (!fullMarks) return fullMarks.failure();
        for (int s = 0; s < n; ++s) {
            // A subject without a stored full mark gets 0; under ByShare that adds a notice, but
            // its levels are still computed and stored.
            const double full = s < fullMarks->size() ? (*fullMarks)[s] : 0;
            if (rule->kind == LevelKind::ByShare && !(full > 0))
                set.notices << leveltexts::noFullMark.arg(subjects[s]);
            levels[s] = columnLevels(*rule, values[s], full);
        }
    }

    // The students of the slips: the class (or every class in the order the grade lists them), by 学号.
    QStringList classOrder;
    QList<int> chosen;
    // Grid rows are 1-based while `chosen`, `values` and the rank and level tables use 0-based
    // rows, which is why r - 1 and a + 1 appear throughout.
    for (int r = 1; r <= rows; ++r) {
        const QString cls = grid.text(r, layout::ClassAt);
        // The class order is the order in which classes first appear in the grid.
        if (!classOrder.contains(cls)) classOrder << cls;
        if (options.className.isEmpty() || cls == options.className) chosen << r - 1;
    }
    if (chosen.isEmpty()) return fail(sliptexts::unknownClass.arg(options.exam, options.className));
    // The sort is stable, so two students of one class whose numbers compare equal keep their grid
    // order.
    std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) {
        const int ca = int(classOrder.indexOf(grid.text(a + 1, layout::ClassAt)));
        const int cb = int(classOrder.indexOf(grid.text(b + 1, layout::ClassAt)));
        if (ca != cb) return ca < cb;
        return studentNumberBefore(grid.text(a + 1, layout::NumberAt), grid.text(b + 1, layout::NumberAt));
    });

    QList<int> everyRow;
    for (int r = 0; r < rows; ++r)
        everyRow << r;
    // Each hash maps a 0-based row to its rank; a row missing from it gets an empty cell on the
    // slip.
    QList<QHash<int, int>> ranks(n);
    if (options.ranks)
        for (int s = 0; s < n; ++s)
            ranks[s] = columnRanks(values[s], everyRow);
    // The class rank of 总分 within each student's own class.
    const int totalAt = int(subjects.indexOf(layout::totalColumn));
    QHash<int, int> classRanks;
    if (options.ranks && totalAt >= 0)
        for (const QString &cls : classOrder) {
            QList<int> members;
            for (int r = 0; r < rows; ++r)
                if (grid.text(r + 1, layout::ClassAt) == cls) members << r;
            // Each row belongs to one class, so merging the per-class hashes never overwrites a
            // rank.
            classRanks.insert(columnRanks(values[totalAt], members));
        }

    set.header << layout::numberColumn << layout::nameColumn;
    for (const QString &s : subjects) {
        if (options.scores) set.header << s;
        if (options.ranks) set.header << layout::rankColumnName(s);
        if (options.levels)
            set.header << (options.scores || options.ranks ? sliptexts::levelHeader.arg(s) : s);
    }
    // The class-rank column is added only when the exam has a 总分 column, matching the cell
    // appended to each slip below.
    if (options.ranks && totalAt >= 0) set.header << sliptexts::classRankHeader;

    for (int r : chosen) {
        Slip slip;
        const QString cls = grid.text(r + 1, layout::ClassAt);
        slip.title = sliptexts::title.arg(options.exam, cls);
        slip.row << grid.cell(r + 1, layout::NumberAt) << grid.cell(r + 1, layout::NameAt);
        for (int s = 0; s < n; ++s) {
            // Cells are appended in the same per-subject order as the header, keeping column c of
            // every slip under header c.
            if (options.scores) slip.row << exam->shown(s, r);
            if (options.ranks) slip.row << (ranks[s].contains(r) ? Cell(ranks[s].value(r)) : Cell());
            if (options.levels) slip.row << (levels[s][r] ? Cell(*levels[s][r]) : Cell());
        }
        if (options.ranks && totalAt >= 0)
            slip.row << (classRanks.contains(r) ? Cell(classRanks.value(r)) : Cell());
        set.slips << slip;
    }
    return set;
}

CellTable slipSheet(const SlipSet &set)
{
    // The constructor's header is the first row; each later slip gets a blank row and a copy of
    // the header first, giving header, slip, blank, header, slip, and so on.
    CellTable sheet(set.header);
    for (qsizetype i = 0; i < set.slips.size(); ++i) {
        if (i > 0) {
            sheet.appendRow();
            QList<Cell> header;
            for (const QString &h : set.header)
                header << h;
            sheet.appendRow(header);
        }
        sheet.appendRow(set.slips[i].row);
    }
    return sheet;
}

Status writeSlipsXlsx(const SlipSet &set, const QString &path)
{
    const ExportResult result = exportTable(slipSheet(set), path, ExportFormat::Xlsx);
    if (!result.ok) return fail(result.notice.text);
    return {};
}

namespace {

// Lengths in millimetres on an A4 portrait sheet.
constexpr double kMargin = 12.0;
// A slip takes three of these lines: the title, the header row and the student row.
constexpr double kLine = 7.0;    // height of the title line and of each table row
constexpr double kGap = 8.0;     // between two slips; the cut line runs in its middle
constexpr double kFooter = 10.0; // page number
constexpr double kFontMm = 3.6;
constexpr double kPad = 1.5;

struct SlipGeometry
{
    double fontMm = kFontMm;
    QList<double> widths; // per column, mm
    int perPage = 1;
};

QFont slipFont(double pixelHeight, bool bold = false)
{
    QFont font(ReportTable::defaultFontName);
    font.setPixelSize(qMax(1, qRound(pixelHeight)));
    font.setBold(bold);
    return font;
}

double slipHeight()
{
    // 3 × 7 = 21 mm per slip, not counting the gap.
    return 3 * kLine;
}

int fittingCount()
{
    // With these constants, usable = 297 − 24 − 10 = 263 mm, and (263 + 8) / (21 + 8) = 9.34, so 9
    // slips fit. The extra gap in the numerator accounts for the last slip on a page having no gap
    // after it.
    const double usable = 297.0 - 2 * kMargin - kFooter;
    return qMax(1, int(std::floor((usable + kGap) / (slipHeight() + kGap))));
}

// Column widths from the texts at 10 px per mm, shrunk (font and all) to the page's width.
SlipGeometry geometry(const SlipSet &set)
{
    SlipGeometry g;
    const double scale = 10.0; // px per mm while measuring
    // Measuring at a 36 px font (3.6 mm × 10) and dividing by 10 keeps the widths in millimetres.
    const QFontMetricsF metrics(slipFont(kFontMm * scale));
    for (qsizetype c = 0; c < set.header.size(); ++c) {
        double w = metrics.horizontalAdvance(set.header[c]);
        for (const Slip &s : set.slips)
            if (c < s.row.size()) w = qMax(w, metrics.horizontalAdvance(cellText(s.row[c])));
        // The 10% allowance plus padding on both sides: a text 300 px wide gives 300 × 1.1 / 10 +
        // 3 = 36 mm.
        g.widths << w * 1.1 / scale + 2 * kPad;
    }
    double total = 0;
    for (double w : g.widths)
        total += w;
    const double room = 210.0 - 2 * kMargin;
    // Widths and font shrink by the same factor: a total of 248 mm against 186 mm of room gives f
    // = 0.75 and a font of 2.7 mm.
    if (total > room) {
        const double f = room / total;
        for (double &w : g.widths)
            w *= f;
        g.fontMm *= f;
    }
    g.perPage = fittingCount();
    return g;
}

void paintSlip(QPainter &p, const SlipSet &set, const Slip &slip, const SlipGeometry &g, double top,
               double unit)
{
    // `unit` converts millimetres to the painter's units, so `top` is already in painter units.
    const double left = kMargin * unit;
    p.setPen(Qt::black); // the cut line before left the pen dashed and grey
    p.setFont(slipFont(g.fontMm * unit, true));
    p.drawText(QRectF(left, top, (210.0 - 2 * kMargin) * unit, kLine * unit),
               Qt::AlignLeft | Qt::AlignVCenter, slip.title);
    p.setFont(slipFont(g.fontMm * unit));
    p.setPen(QPen(Qt::black, 0.2 * unit));
    double x = left;
    for (qsizetype c = 0; c < g.widths.size(); ++c) {
        const double w = g.widths[c] * unit;
        const QRectF head(x, top + kLine * unit, w, kLine * unit);
        const QRectF body(x, top + 2 * kLine * unit, w, kLine * unit);
        p.drawRect(head);
        p.drawRect(body);
        // Glyphs at the printer's size can come out a little wider than measured: never clip them.
        p.drawText(head, Qt::AlignCenter | Qt::TextDontClip, set.header[c]);
        p.drawText(body, Qt::AlignCenter | Qt::TextDontClip,
                   c < slip.row.size() ? cellText(slip.row[c]) : QString());
        x += w;
    }
}

} // namespace

Status writeSlipsPdf(const SlipSet &set, const QString &path, std::optional<int> perPage, QString *notice,
                     const std::function<void(int, int)> &progress)
{
    if (perPage && *perPage < 1) return fail(sliptexts::badPerPage);
    SlipGeometry g = geometry(set);
    if (perPage) {
        if (*perPage > g.perPage && notice) *notice = sliptexts::perPageCut.arg(g.perPage);
        g.perPage = qMin(*perPage, g.perPage);
    }
    // Rounds up: 20 slips at 9 per page give (20 + 8) / 9 = 3 pages, and no slips give 0.
    const int pages = int((set.slips.size() + g.perPage - 1) / g.perPage);
    auto paintPage = [&](QPainter &p, int page, double unit) {
        const int first = page * g.perPage;
        const int last = qMin(int(set.slips.size()), first + g.perPage);
        double top = kMargin * unit;
        for (int i = first; i < last; ++i) {
            paintSlip(p, set, set.slips[i], g, top, unit);
            top += slipHeight() * unit;
            // The cut line is drawn only between slips on the same page, never after the page's
            // last slip.
            if (i + 1 < last) {
                // The cut line across the whole sheet, in the middle of the gap.
                QPen dashed(Qt::gray, 0.2 * unit, Qt::DashLine);
                p.setPen(dashed);
                const double y = top + kGap / 2 * unit;
                p.drawLine(QPointF(0, y), QPointF(210.0 * unit, y));
                top += kGap * unit;
            }
        }
        p.setPen(Qt::black);
        p.setFont(slipFont(kFontMm * unit));
        // The page number sits in the footer band, from 275 to 285 mm down the sheet.
        p.drawText(QRectF(0, (297.0 - kMargin - kFooter) * unit, 210.0 * unit, kFooter * unit),
                   Qt::AlignCenter,
                   QString(pageNumberFormat).replace(QStringLiteral("%d"), QString::number(page + 1)));
    };
    // The first slip's title goes to writeA4Pdf alongside the page count and painter; an empty set
    // passes an empty title.
    return writeA4Pdf(path, set.slips.isEmpty() ? QString() : set.slips.first().title, pages, paintPage,
                      sliptexts::pdfFailed, progress);
}

} // namespace marqivo
