// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/descriptive.h"

#include "data/rules.h"

#include <algorithm>
#include <cmath>

namespace marqivo {

double quantile(const std::vector<double> &sorted, double p)
{
    // An empty list gives 0.
    if (sorted.empty()) return 0;
    // Linear interpolation between neighbours: {60, 70, 80, 90} at p = 0.25 gives at = 0.75, so 60
    // + 0.75 × 10 = 67.5.
    const double at = p * double(sorted.size() - 1);
    const size_t below = size_t(std::floor(at));
    const double fraction = at - double(below);
    // At p = 1 the index reaches the last element, which is returned directly.
    if (below + 1 >= sorted.size()) return sorted.back();
    return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

double populationDeviation(const std::vector<double> &values, double mean)
{
    // Fewer than two values give 0.
    if (values.size() < 2) return 0;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // Equal scores must give exactly 0: the mean of equal reals can differ from them in the last
    // bit, and a tiny deviation would turn every standard score into noise.
    if (*hi - *lo <= 1e-7) return 0;
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    // Divides by n, not n - 1: the population deviation.
    return std::sqrt(squares / double(values.size()));
}

ScoreSummary summarize(const std::vector<double> &sorted)
{
    ScoreSummary s;
    // The input must be sorted ascending: the minimum is read from the front and the maximum from
    // the back.
    s.count = int(sorted.size());
    if (sorted.empty()) return s;
    double sum = 0;
    for (double v : sorted)
        sum += v;
    s.mean = sum / double(sorted.size());
    s.deviation = populationDeviation(sorted, s.mean);
    s.minimum = sorted.front();
    s.maximum = sorted.back();
    s.lowerQuartile = quantile(sorted, 0.25);
    s.median = quantile(sorted, 0.5);
    s.upperQuartile = quantile(sorted, 0.75);
    return s;
}

int extremeGroupSize(int count)
{
    if (count <= 0) return 0;
    // 27% of the count, rounded, and kept between 1 and the count: 10 gives 2.7, rounded to 3.
    return std::clamp(int(roundTo(0.27 * count, 0)), 1, count);
}

double extremeGroupGap(const std::vector<double> &sorted)
{
    const int k = extremeGroupSize(int(sorted.size()));
    if (k == 0) return 0;
    double low = 0, high = 0;
    for (int i = 0; i < k; ++i) {
        low += sorted[size_t(i)];
        high += sorted[sorted.size() - 1 - size_t(i)];
    }
    // Mean of the top k minus mean of the bottom k: {50, 60, 70, 80, 90, 100} gives k = 2 and (190
    // - 110) / 2 = 40.
    return (high - low) / k;
}

} // namespace marqivo
