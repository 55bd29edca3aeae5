// SPDX-License-Identifier: GPL-3.0-or-later
// The figures the analysis views describe a set of scores with. All of them work on the unrounded
// values; rounding happens only when a table shows them.
#pragma once

#include <vector>

namespace marqivo {

// Minimum, quartiles, median and maximum of a set of scores, plus its size, mean and population
// standard deviation. Quartiles are interpolated between neighbouring scores (as a spreadsheet's
// QUARTILE.INC does), so the middle quartile is the median: the middle score, or the mean of the
// two middle scores.
struct ScoreSummary
{
    int count = 0;
    double mean = 0;
    double deviation = 0; // 0 when every score is the same (within 1e-7) or there is one score
    double minimum = 0;
    double lowerQuartile = 0;
    double median = 0;
    double upperQuartile = 0;
    double maximum = 0;
};

// `sorted` ascending. An empty set gives count 0 and zeros.
ScoreSummary summarize(const std::vector<double> &sorted);

// The value at share p (0 … 1) of an ascending set, interpolated; 0 for an empty set.
double quantile(const std::vector<double> &sorted, double p);

// The size of the top and bottom groups for the discrimination index: 27 % of the count rounded
// half up, at least 1 (0 for an empty set).
int extremeGroupSize(int count);
// Mean of the k highest minus mean of the k lowest scores of an ascending set (k as above).
double extremeGroupGap(const std::vector<double> &sorted);

// Population standard deviation of any set (not sorted), 0 when all values agree within 1e-7.
double populationDeviation(const std::vector<double> &values, double mean);

} // namespace marqivo
