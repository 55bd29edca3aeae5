// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/reportcards.h"

#include "data/config.h"
#include "data/examcolumns.h"
#include "data/gradesettings.h"
#include "data/navigation.h"
#include "data/scorelayout.h"
#include "output/reportrenderer.h"
#include "output/reporttable.h"
#include "output/slips.h"
#include "stats/levels.h"

#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <numeric>

namespace marqivo {

namespace {

// A student is the same student in every exam when class and name agree, as the tree and the rank
// line chart take them.
QString studentKey(const QString &cls, const QString &name)
{
    // Joins class and name with a separator character, so that class "1" with name "23" and class
    // "12" with name "3" give different keys, as long as neither part contains that separator.
    return cls + QChar(0x1f) + name;
}

// The 总分 column the trend follows, or the first subject in a grade without one.
int trendColumn(const QStringList &subjects)
{
    // Example: subjects {"语文", "数学", "总分"} give 2. A list without 总分 gives 0, and an empty list
    // gives -1, which makes the trend loop skip that exam.
    const int total = int(subjects.indexOf(layout::totalColumn));
    return total >= 0 ? total : (subjects.isEmpty() ? -1 : 0);
}

// `rows` are data-row indexes into `values`. Rows without a value are left out of both the sum and
// the count. Example: 80, none and 91 give (80 + 91) / 2 = 85.5. With no values at all the result
// is none rather than 0.
std::optional<double> average(const QList<std::optional<double>> &values, const QList<int> &rows)
{
    double sum = 0;
    int n = 0;
    for (int r : rows)
        if (values[r]) {
            sum += *values[r];
            ++n;
        }
    if (n == 0) return std::nullopt;
    return roundTo(sum / n, 2);
}

} // namespace

// Checks the request, reads the chosen exam, collects the class's rows and the card rows, then
// computes per-subject levels or averages. It then reads every exam of the grade once to build
// each card's trend, and finally assembles one card per card row.
Result<ReportCardSet> buildReportCards(ScoreStore &store, const ReportCardOptions &options,
                                       const ReportProgress &progress)
{
    // The checks run in order: no class, grade lists unreadable, no exams, unknown exam. The first
    // one that fails gives the reason. An empty exam name picks the last exam of the grade list.
    if (options.className.isEmpty()) return fail(reportcardtexts::noClass);
    const auto lists = loadGradeLists(store);
    if (!lists) return lists.failure();
    const QStringList &exams = lists->examList;
    if (exams.isEmpty()) return fail(reportcardtexts::noScores);
    const QString exam = options.exam.isEmpty() ? exams.last() : options.exam;
    if (!exams.contains(exam)) return fail(sliptexts::unknownExam.arg(exam));

    // The progress total is the exam count plus one. `advance` is called once after the chosen
    // exam is read and once for each other exam read in the trend loop.
    const int steps = int(exams.size()) + 1;
    int step = 0;
    auto advance = [&] {
        if (progress) progress(++step, steps);
    };

    const auto chosen = readExamColumns(store, exam);
    if (!chosen) return chosen.failure();
    advance();
    const ExamColumns &e = *chosen;
    // Grid row 0 holds the headings, so data row r is read from grid row r + 1 throughout. An exam
    // with no data rows fails like an unknown one.
    const int rows = e.grid.dataRowCount();
    if (rows == 0) return fail(sliptexts::unknownExam.arg(exam));

    // classRows feed the class averages and level counts. everyRow covers the whole grade for the
    // grade averages.
    QList<int> classRows, everyRow;
    for (int r = 0; r < rows; ++r) {
        everyRow << r;
        if (e.grid.text(r + 1, layout::ClassAt) == options.className) classRows << r;
    }
    if (classRows.isEmpty()) return fail(sliptexts::unknownClass.arg(exam, options.className));
    QList<int> cardRows;
    // An empty student name keeps every row of the class. Otherwise only rows with that exact name
    // are kept.
    for (int r : classRows)
        if (options.student.isEmpty() || e.grid.text(r + 1, layout::NameAt) == options.student) cardRows << r;
    if (cardRows.isEmpty())
        return fail(reportcardtexts::unknownStudent.arg(exam, options.className, options.student));
    // Cards follow studentNumberBefore on 学号. The stable sort keeps the exam's own order for
    // numbers that compare equal.
    std::stable_sort(cardRows.begin(), cardRows.end(), [&](int a, int b) {
        return studentNumberBefore(e.grid.text(a + 1, layout::NumberAt),
                                   e.grid.text(b + 1, layout::NumberAt));
    });

    ReportCardSet set;
    set.grade = store.location().gradeName();
    set.exam = exam;
    set.levelsOnly = options.levelsOnly;
    set.examLabels = exams;
    const int n = int(e.subjects.size());
    const auto storedRule = loadLevelRule(GradeSettings(store));
    if (!storedRule) return storedRule.failure();
    const LevelRule &rule = *storedRule;
    const auto fullMarks = loadFullMarkTable(GradeSettings(store), n);
    if (!fullMarks) return fullMarks.failure();
    // A subject beyond the full-mark table gets 0.0. With a ByShare rule that is also the case the
    // notice below reports.
    auto fullMarkOf = [&](int s) { return s < fullMarks->size() ? (*fullMarks)[s] : 0.0; };
    set.letters = rule.letters;

    // The exam's levels and the class's count per letter; averages only when scores are shown.
    QList<QList<std::optional<QString>>> levels(n);
    QList<QList<int>> counts(n);
    QList<std::optional<double>> classAverages(n), gradeAverages(n);
    for (int s = 0; s < n; ++s) {
        if (options.levelsOnly) {
            // `!(x > 0)` is true for zero, for negatives and for NaN. The notice is added, but the
            // column's levels are still computed with that full mark.
            if (rule.kind == LevelKind::ByShare && !(fullMarkOf(s) > 0))
                set.notices << leveltexts::noFullMark.arg(e.subjects[s]);
            levels[s] = columnLevels(rule, e.values[s], fullMarkOf(s));
            counts[s] = QList<int>(rule.letters.size(), 0);
            for (int r : classRows)
                if (levels[s][r]) ++counts[s][int(rule.letters.indexOf(*levels[s][r]))];
        } else {
            classAverages[s] = average(e.values[s], classRows);
            gradeAverages[s] = average(e.values[s], everyRow);
        }
    }

    // The trend over every exam of the grade: each exam read once, the chosen one not again.
    QHash<QString, int> wanted; // student key → card index
    // Two cards of the class with the same name share one key. The later card index replaces the
    // earlier one, so only that card receives trend points.
    for (int i = 0; i < cardRows.size(); ++i)
        wanted.insert(studentKey(options.className, e.grid.text(cardRows[i] + 1, layout::NameAt)), i);
    // One slot per card and per exam, all none at first. A slot stays none when the student has no
    // point in that exam.
    QList<QList<std::optional<int>>> trends(cardRows.size(), QList<std::optional<int>>(exams.size()));
    for (int x = 0; x < exams.size(); ++x) {
        std::optional<ExamColumns> other;
        // The chosen exam reuses `e`, which was already read, so it is not read or counted a
        // second time.
        if (exams[x] != exam) {
            auto read = readExamColumns(store, exams[x]);
            if (!read) return read.failure();
            other = std::move(*read);
            advance();
        }
        const ExamColumns &ev = other ? *other : e;
        const int column = trendColumn(ev.subjects);
        // An exam with no subjects has no trend column, and its slot stays none on every card.
        if (column < 0) continue;
        const QList<std::optional<double>> &values = ev.values[column];
        QList<std::optional<int>> points(values.size());
        // With levels only, a point is the index of the 总分 level's letter, 0 being the best. A row
        // without a level gets no point.
        if (options.levelsOnly) {
            const QList<std::optional<QString>> lv = columnLevels(rule, values, fullMarkOf(column));
            for (qsizetype r = 0; r < lv.size(); ++r)
                if (lv[r]) points[r] = int(rule.letters.indexOf(*lv[r]));
        } else {
            // Ranks are taken over every row of the exam, so they are grade ranks, not class
            // ranks.
            QList<int> everyExamRow(values.size());
            std::iota(everyExamRow.begin(), everyExamRow.end(), 0);
            const QHash<int, int> ranks = columnRanks(values, everyExamRow);
            for (auto it = ranks.constBegin(); it != ranks.constEnd(); ++it)
                points[it.key()] = it.value();
            // trendDepth ends as the largest count of ranked rows in any exam. The chart puts that
            // value at its foot.
            set.trendDepth = std::max(set.trendDepth, int(ranks.size()));
        }
        // Rows of the exam are matched to cards by class and name, not by row index, because row
        // order can differ between exams.
        for (qsizetype r = 0; r < values.size(); ++r) {
            if (!points[r] || ev.grid.text(int(r) + 1, layout::ClassAt) != options.className) continue;
            const auto it =
                wanted.constFind(studentKey(options.className, ev.grid.text(int(r) + 1, layout::NameAt)));
            if (it != wanted.constEnd()) trends[*it][x] = points[r];
        }
    }

    // `r` is a data row of the chosen exam. levels, values and absences are indexed by it, while
    // trends are indexed by card position `i`.
    for (int i = 0; i < cardRows.size(); ++i) {
        const int r = cardRows[i];
        ReportCard card;
        card.className = options.className;
        card.number = e.grid.text(r + 1, layout::NumberAt);
        card.name = e.grid.text(r + 1, layout::NameAt);
        for (int s = 0; s < n; ++s) {
            ReportCardRow row;
            row.subject = e.subjects[s];
            // A levels-only card carries no score, absence or average, and a score card carries no
            // level, so each mode shows only its own data.
            if (options.levelsOnly) {
                row.level = levels[s][r];
                row.levelCounts = counts[s];
            } else {
                row.score = e.values[s][r];
                row.absence = e.absences[s][r];
                row.classAverage = classAverages[s];
                row.gradeAverage = gradeAverages[s];
            }
            card.rows << row;
        }
        card.trend = trends[i];
        set.cards << card;
    }
    return set;
}

namespace {

// Lengths in millimetres on an A4 portrait sheet.
constexpr double kPageWidth = 210.0;
// kMargin is on every side, so the usable width is 210 - 32 = 178 mm. kTableTop leaves room for
// the title and the identity line.
constexpr double kMargin = 16.0;
constexpr double kRow = 8.0;
constexpr double kTableTop = 42.0;
// The remark block starts at a fixed height, and the chart above it shrinks to fit between the
// table and this block.
constexpr double kRemarkTop = 226.0;
constexpr double kRuleGap = 9.0;

QFont cardFont(double pixelHeight, bool bold = false)
{
    QFont font(ReportTable::defaultFontName);
    // The pixel size is rounded and held at no less than 1.
    font.setPixelSize(qMax(1, qRound(pixelHeight)));
    font.setBold(bold);
    return font;
}

QString valueText(const std::optional<double> &v)
{
    // A missing value prints as an empty cell.
    return v ? numberText(*v) : QString();
}

// Paints one card on one A4 portrait page. All positions are given in millimetres and multiplied
// by `u` to get device units.
class CardPainter
{
public:
    CardPainter(QPainter &p, const ReportCardSet &set, double unit) : p(p), set(set), u(unit) {}

    void paint(const ReportCard &card)
    {
        const double width = kPageWidth - 2 * kMargin;
        p.setPen(Qt::black);
        p.setFont(cardFont(6.5 * u, true));
        p.drawText(rect(kMargin, kMargin, width, 12), Qt::AlignCenter,
                   reportcardtexts::title.arg(set.grade, set.exam));
        p.setFont(cardFont(4.0 * u));
        p.drawText(rect(kMargin, 30, width, 8), Qt::AlignCenter,
                   reportcardtexts::identity.arg(card.className, card.name, card.number));
        const double tableBottom = paintTable(card, width);
        // Example: 9 rows of 8 mm end the table at 42 + 72 = 114 mm. The chart then starts at 122
        // mm with a height of min(70, 226 - 8 - 122) = 70 mm.
        const double chartTop = tableBottom + 8;
        paintTrend(card, chartTop, std::min(70.0, kRemarkTop - 8 - chartTop), width);
        paintRemark(width);
    }

private:
    // Converts a rectangle given in millimetres to device units.
    QRectF rect(double x, double y, double w, double h) const { return QRectF(x * u, y * u, w * u, h * u); }

    void cellText(const QRectF &r, const QString &text, Qt::Alignment align = Qt::AlignCenter)
    {
        // Glyphs at the printer's size can come out a little wider than measured: never clip them.
        p.drawText(r.adjusted(1.5 * u, 0, -1.5 * u, 0), align.toInt() | Qt::AlignVCenter | Qt::TextDontClip,
                   text);
    }

    double paintTable(const ReportCard &card, double width)
    {
        QStringList header;
        QList<double> widths;
        if (set.levelsOnly) {
            header = {reportcardtexts::subjectHeader, reportcardtexts::levelHeader,
                      reportcardtexts::distributionHeader};
            // 44 + 30 + 104 = 178 mm, which is the full usable width. The distribution column
            // takes the rest.
            widths = {44, 30, width - 74};
        } else {
            header = {reportcardtexts::subjectHeader, reportcardtexts::scoreHeader,
                      reportcardtexts::classAverageHeader, reportcardtexts::gradeAverageHeader};
            // 44 + 40 + 45 + 49 = 178 mm. The grade-average column takes the rest.
            widths = {44, 40, 45, width - 129};
        }
        // A grade with many subjects keeps the table above the chart.
        const double row = std::min(kRow, 104.0 / double(card.rows.size() + 1));
        const double fontMm = std::min(4.0, row * 0.5);
        double y = kTableTop;
        auto paintRow = [&](const QStringList &texts, bool heading) {
            double x = kMargin;
            p.setFont(cardFont(fontMm * u, heading));
            for (qsizetype c = 0; c < widths.size(); ++c) {
                const QRectF r = rect(x, y, widths[c], row);
                if (heading) p.fillRect(r, QColor(235, 235, 235));
                p.setPen(QPen(Qt::black, 0.25 * u));
                p.drawRect(r);
                // Only the distribution text of body rows is left-aligned, because it is a long
                // list of counts.
                const bool wide = set.levelsOnly && c == 2 && !heading;
                cellText(r, texts.value(c), wide ? Qt::AlignLeft : Qt::AlignHCenter);
                x += widths[c];
            }
            y += row;
        };
        paintRow(header, true);
        for (const ReportCardRow &r : card.rows) {
            if (set.levelsOnly) {
                QStringList parts;
                // Each part reads as a letter, a space and its count, such as "A 3人". When the
                // student has no level, the distribution is left blank.
                for (qsizetype k = 0; k < set.letters.size(); ++k)
                    parts << set.letters[k] + QLatin1Char(' ') +
                                 reportcardtexts::count.arg(r.levelCounts.value(k));
                paintRow({r.subject, r.level.value_or(QString()),
                          r.level ? parts.join(QStringLiteral("    ")) : QString()},
                         false);
            } else {
                // Where there is no score, the absence marker is shown in the score column.
                paintRow({r.subject, r.score ? valueText(r.score) : r.absence, valueText(r.classAverage),
                          valueText(r.gradeAverage)},
                         false);
            }
        }
        // The table's bottom edge in millimetres, which positions the chart.
        return y;
    }

    void paintTrend(const ReportCard &card, double top, double height, double width)
    {
        p.setPen(Qt::black);
        p.setFont(cardFont(4.2 * u, true));
        p.drawText(rect(kMargin, top, width, 7), Qt::AlignLeft | Qt::AlignVCenter,
                   set.levelsOnly ? reportcardtexts::levelChart : reportcardtexts::rankChart);
        // 16 mm are kept on the left for axis labels, 11 mm at the top for the heading and 12 mm
        // at the bottom for exam names. The plot is at least 10 mm high.
        const QRectF plot = rect(kMargin + 16, top + 11, width - 22, std::max(10.0, height - 11 - 12));
        p.setPen(QPen(Qt::black, 0.25 * u));
        p.drawLine(plot.bottomLeft(), plot.topLeft());
        p.drawLine(plot.bottomLeft(), plot.bottomRight());

        // Rank 1 (or the best letter) at the top.
        const int steps = set.levelsOnly ? int(set.letters.size()) - 1 : set.trendDepth - 1;
        auto yOf = [&](int value) {
            const int index = set.levelsOnly ? value : value - 1;
            return steps <= 0 ? plot.center().y() : plot.top() + plot.height() * index / steps;
        };
        const int exams = int(set.examLabels.size());
        // Each exam gets an equal column, and its point sits in the column's middle. At least one
        // column is assumed so the division stays defined.
        const double column = plot.width() / std::max(1, exams);
        auto xOf = [&](int i) { return plot.left() + column * (i + 0.5); };

        p.setFont(cardFont(3.2 * u));
        const double labelWidth = 14 * u;
        auto axisLabel = [&](int value, const QString &text) {
            p.drawText(QRectF(plot.left() - labelWidth - 1.5 * u, yOf(value) - 2.5 * u, labelWidth, 5 * u),
                       Qt::AlignRight | Qt::AlignVCenter, text);
        };
        QPen guide(QColor(200, 200, 200), 0.15 * u, Qt::DotLine);
        if (set.levelsOnly) {
            for (int k = 0; k < set.letters.size(); ++k) {
                axisLabel(k, set.letters[k]);
                p.setPen(guide);
                p.drawLine(QPointF(plot.left(), yOf(k)), QPointF(plot.right(), yOf(k)));
                p.setPen(Qt::black);
            }
        } else {
            // Only rank 1 and the deepest rank are labelled on the axis. In between, the positions
            // are proportional.
            axisLabel(1, QStringLiteral("1"));
            if (set.trendDepth > 1) axisLabel(set.trendDepth, QString::number(set.trendDepth));
        }
        // Long exam names (2026学年第一学期期中考试) wrap within their column; many exams make
        // narrow columns, where the names keep their first two lines.
        for (int i = 0; i < exams; ++i)
            p.drawText(QRectF(xOf(i) - column / 2 + 0.5 * u, plot.bottom() + 1.5 * u, column - u, 9 * u),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, set.examLabels[i]);

        QPen line(QColor(30, 80, 160), 0.5 * u);
        std::optional<QPointF> previous;
        // A missing point clears `previous`, so the line breaks at that exam instead of bridging
        // the gap.
        for (int i = 0; i < exams && i < card.trend.size(); ++i) {
            if (!card.trend[i]) {
                previous.reset();
                continue;
            }
            const QPointF point(xOf(i), yOf(*card.trend[i]));
            p.setPen(line);
            if (previous) p.drawLine(*previous, point);
            p.setBrush(QColor(30, 80, 160));
            p.drawEllipse(point, 1.1 * u, 1.1 * u);
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::black);
            const QString text =
                set.levelsOnly ? set.letters.value(*card.trend[i]) : QString::number(*card.trend[i]);
            // Beside the point, below it when the point is at the top.
            const double dy = point.y() - plot.top() < 6 * u ? 1.5 * u : -6.5 * u;
            p.drawText(QRectF(point.x() - 10 * u, point.y() + dy, 20 * u, 5 * u), Qt::AlignCenter, text);
            previous = point;
        }
    }

    void paintRemark(double width)
    {
        p.setPen(Qt::black);
        p.setFont(cardFont(4.2 * u, true));
        p.drawText(rect(kMargin, kRemarkTop, width, 7), Qt::AlignLeft | Qt::AlignVCenter,
                   reportcardtexts::remark);
        p.setPen(QPen(Qt::black, 0.25 * u));
        // The rules fall at 242, 251 and 260 mm, and y ends at 269 mm. The signature is placed in
        // the last 70 mm of the width, at 267 mm.
        double y = kRemarkTop + 7 + kRuleGap;
        for (int i = 0; i < 3; ++i, y += kRuleGap)
            p.drawLine(QPointF(kMargin * u, y * u), QPointF((kMargin + width) * u, y * u));
        p.setFont(cardFont(4.0 * u));
        p.drawText(rect(kMargin + width - 70, y - 2, 70, 7), Qt::AlignLeft | Qt::AlignVCenter,
                   reportcardtexts::signature);
    }

    QPainter &p;
    const ReportCardSet &set;
    double u; // device pixels per mm
};

} // namespace

// Each page builds a CardPainter for the card with that page's index. Page count, title, failure
// text and progress are handed to writeA4Pdf.
Status writeReportCardsPdf(const ReportCardSet &set, const QString &path, const ReportProgress &progress)
{
    auto paintPage = [&](QPainter &p, int page, double unit) {
        CardPainter(p, set, unit).paint(set.cards[page]);
    };
    return writeA4Pdf(path, reportcardtexts::title.arg(set.grade, set.exam), int(set.cards.size()), paintPage,
                      sliptexts::pdfFailed, progress);
}

} // namespace marqivo
