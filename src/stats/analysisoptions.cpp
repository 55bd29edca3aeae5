// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/analysisoptions.h"

#include "stats/analysiscommon.h"

#include <algorithm>

namespace marqivo {

namespace {

// Captions indexed by the AnalysisView value; analysisViewCaption reads captions[int(view)], so
// this order must match the enum.
const QString captions[analysisViewCount] = {QStringLiteral("学科质量"), QStringLiteral("标准分"),
                                             QStringLiteral("进退步"), QStringLiteral("临界生"),
                                             QStringLiteral("名次段")};
// Table names in the same enum order; analysisViewNamed searches this array, so each name must
// stay distinct to map back to a single view.
const QString tableNames[analysisViewCount] = {QStringLiteral("quality"), QStringLiteral("zscores"),
                                               QStringLiteral("progress"), QStringLiteral("borderline"),
                                               QStringLiteral("rank-bands")};

} // namespace

QString analysisViewCaption(AnalysisView view)
{
    const int i = int(view);
    // A value cast from outside 0..4 gets an empty string instead of reading past the array.
    return i >= 0 && i < analysisViewCount ? captions[i] : QString();
}

QString analysisTableName(AnalysisView view)
{
    const int i = int(view);
    return i >= 0 && i < analysisViewCount ? tableNames[i] : QString();
}

std::optional<AnalysisView> analysisViewNamed(const QString &tableName)
{
    // Exact, case-sensitive match against the table names; a name not listed gives nullopt.
    for (int i = 0; i < analysisViewCount; ++i)
        if (tableNames[i] == tableName) return AnalysisView(i);
    return std::nullopt;
}

Result<double> parseScoreLine(const QString &text)
{
    double v = 0;
    // Text that parseWholeNumber rejects fails with the typed text quoted in the reason.
    if (!parseWholeNumber(text, &v)) return fail(analysistexts::badLine.arg(text));
    return v;
}

Result<int> parseTopCount(const QString &text)
{
    double v = 0;
    // The count must be at least 1, have no fraction (equal to its truncation), and stay at most
    // 1e9 so the int conversion below fits: "0" and "2.5" fail, "30" gives 30.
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
    // After foldFullWidth, the full-width comma U+FF0C becomes an ASCII comma, so "10，50" splits
    // like "10,50".
    const QString folded = foldFullWidth(text).replace(QChar(0xFF0C), QLatin1Char(','));
    for (const QString &part : folded.split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        bool ok = false;
        const int n = t.toInt(&ok);
        // An empty part (empty text, "10,,50" or a trailing comma) fails toInt, so the whole text
        // is rejected; the reason quotes the original text.
        if (!ok || n < 1) return fail(analysistexts::badBands.arg(text));
        out.append(n);
    }
    // Sort, then unique on adjacent equals: "100, 10, 50, 10" gives 10, 50, 100.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Result<AnalysisOptions> analysisOptions(AnalysisView view, const AnalysisInputs &inputs)
{
    AnalysisOptions o;
    if (view != AnalysisView::ZScores) o.subject = inputs.subject;
    if (view == AnalysisView::Progress) o.fromExam = inputs.fromExam;
    if (view == AnalysisView::Borderline) {
        // Line and top are parsed independently; whether both or neither is given is not judged
        // here.
        if (inputs.line) {
            const auto line = parseScoreLine(*inputs.line);
            if (!line) return line.failure();
            o.line = *line;
        }
        if (inputs.top) {
            const auto top = parseTopCount(*inputs.top);
            if (!top) return top.failure();
            o.top = *top;
        }
        if (inputs.margin) {
            const auto margin = parseMargin(*inputs.margin);
            if (!margin) return margin.failure();
            o.margin = *margin;
        }
    }
    // An unset bands text leaves bands empty.
    if (view == AnalysisView::RankBands && inputs.bands) {
        const auto bands = parseRankBands(*inputs.bands);
        if (!bands) return bands.failure();
        o.bands = *bands;
    }
    return o;
}

RateLines rateLines(int fullMark)
{
    // For a full mark of 150: excellent 120, pass 90.
    return {fullMark * 0.8, fullMark * 0.6};
}

} // namespace marqivo
