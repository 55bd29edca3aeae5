// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/threerate.h"
#include "data/fullmarks.h"
#include "data/scorelayout.h"

#include <cmath>

namespace marqivo {

namespace {
constexpr double excellentFactor = 0.8;
constexpr double passFactor = 0.6;
constexpr double lowFactor = 0.4;

// The comparison value is the threshold as written (117 × 0.8 is written 93.6, so a score of
// exactly 93.6 is excellent).
double asWritten(double value)
{
    return textToNumber(numberText(value));
}
} // namespace

RateThresholds rateThresholds(int fullMark)
{
    // A full mark of 150 gives thresholds of 120, 90 and 60, and a full mark of 0 gives all three
    // as 0.
    const double f = fullMark;
    return {asWritten(f * excellentFactor), asWritten(f * passFactor), asWritten(f * lowFactor)};
}

int perExamCount(int count, int examCount)
{
    // A non-positive exam count leaves the count unchanged; otherwise 95 over 4 exams gives 23.
    if (examCount <= 0) return count;
    return int(std::floor(double(count) / double(examCount)));
}

double rateOf(int count, int classSize)
{
    // A zero divisor returns 0; otherwise the share is rounded to two decimals, so 7 of 20 gives
    // 0.35.
    if (classSize == 0) return 0;
    return roundTo(double(count) / double(classSize), 2);
}

QString rateCellText(const ThreeRateCell &cell)
{
    if (!cell.counted) return QString();
    return integerText(cell.count) + QLatin1Char('/') + numberText(cell.rate);
}

namespace {
bool hasFullMark(const ThreeRateInput &input, qsizetype subject)
{
    // A subject past the end of fullMarks, or with a mark of 0 or less, has no full mark.
    return subject < input.fullMarks.size() && input.fullMarks[subject] > 0;
}
} // namespace

QStringList subjectsWithoutFullMark(const ThreeRateInput &input)
{
    QStringList out;
    for (qsizetype k = 0; k < input.subjectList.size(); ++k)
        if (!hasFullMark(input, k)) out.append(input.subjectList[k]);
    return out;
}

Notice noFullMarkNotice(const QStringList &subjects)
{
    // With no such subjects a default Notice comes back; otherwise the names are joined with the
    // Chinese enumeration comma.
    if (subjects.isEmpty()) return {};
    return Notice::info(fullmarktexts::unconfigured.arg(subjects.join(QStringLiteral("、"))),
                        QStringLiteral("操作提示!"));
}

ThreeRateReport threeRateReport(const ThreeRateInput &input, const RateCounts &counts)
{
    ThreeRateReport report;
    const qsizetype n = input.subjectList.size();
    const bool allExams = input.exam.isEmpty();
    // Counts over every exam are averaged per exam, while a single exam's counts pass through
    // unchanged.
    const auto perExam = [&](int count) { return allExams ? perExamCount(count, input.examCount) : count; };
    for (qsizetype i = 0; i < input.classList.size(); ++i) {
        ThreeRateRow row;
        row.className = input.classList[i];
        row.classSize = i < input.classSizes.size() ? input.classSizes[i] : 0;
        // A class with no counts yields an empty list, so every lookup in it reads 0.
        const QList<int> found = counts.value(row.className);
        const auto at = [&found](qsizetype k, int which) {
            // A class's counts lie subject after subject, rateCountsPerSubject each. Offsets 0 to
            // 2 are excellent, pass and low, offset 3 is those who sat and offset 4 the absent.
            const qsizetype c = k * rateCountsPerSubject + which;
            return c < found.size() ? found[c] : 0;
        };
        for (qsizetype k = 0; k < n; ++k) {
            const int sat = perExam(at(k, 3));
            const int absent = perExam(at(k, 4));
            row.sat.append(sat);
            row.absent.append(absent);
            // The rates are shares of those who sat (and of the absent too where they count as 0).
            const int counted = sat + (input.absentAsZero ? absent : 0);
            for (int which = 0; which < 3; ++which) {
                // Every subject still adds three cells, so cells stays at three per subject and
                // lines up with the header.
                if (!hasFullMark(input, k)) {
                    row.cells.append({0, 0, false});
                    continue;
                }
                const int count = perExam(at(k, which));
                row.cells.append({count, rateOf(count, counted)});
            }
        }
        report.rows.append(std::move(row));
    }
    return report;
}

Result<ThreeRateReport> computeThreeRates(ScoreStore &store, const ThreeRateInput &input)
{
    QList<RateThresholds> thresholds;
    // A missing full mark yields thresholds of 0; threeRateReport then leaves that subject's rates
    // uncounted.
    for (qsizetype k = 0; k < input.subjectList.size(); ++k)
        thresholds.append(rateThresholds(k < input.fullMarks.size() ? input.fullMarks[k] : 0));
    const auto counts = threeRateCounts(store, input.subjectList, thresholds, input.exam);
    // A failed query returns its failure without building a report.
    if (!counts) return counts.failure();
    return threeRateReport(input, *counts);
}

QStringList threeRateHeader(const QStringList &subjects)
{
    QStringList header = {QStringLiteral("班/名"), QStringLiteral("人/次"), QStringLiteral("名次")};
    for (const QString &s : subjects) {
        const QString p = layout::firstCharacter(s);
        header << p + QStringLiteral("优") << p + QStringLiteral("及") << p + QStringLiteral("差");
    }
    for (const QString &s : subjects)
        header << layout::firstCharacter(s) + QStringLiteral("实/缺");
    return header;
}

CellTable threeRateTable(const QStringList &subjects, const ThreeRateReport &report)
{
    CellTable table(threeRateHeader(subjects));
    for (const ThreeRateRow &row : report.rows) {
        QList<Cell> cells;
        cells.reserve(table.columnCount);
        // The 名次 column is left empty here.
        cells << row.className << qlonglong(row.classSize) << Cell();
        for (const ThreeRateCell &c : row.cells)
            cells << (c.counted ? Cell(rateCellText(c)) : Cell());
        // Each sat/absent cell reads like 38/2.
        for (qsizetype k = 0; k < row.sat.size(); ++k)
            cells << Cell(QStringLiteral("%1/%2").arg(row.sat[k]).arg(row.absent.value(k)));
        table.appendRow(std::move(cells));
    }
    return table;
}

double threeRateSortKey(const Cell &cell, int column)
{
    const QString text = cellText(cell);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    // Only from column 3 on is the text split at its last slash: 12/0.35 sorts by 0.35, and a 38/2
    // sat/absent cell sorts by 2.
    if (column >= 3 && slash >= 0) return textToNumber(text.mid(slash + 1));
    // Cells without a slash, and all cells of the first three columns, sort by their number or by
    // the number their text reads as.
    return cellIsNumber(cell) ? cell.toDouble() : textToNumber(text);
}

} // namespace marqivo
