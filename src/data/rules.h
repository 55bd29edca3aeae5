// SPDX-License-Identifier: GPL-3.0-or-later
// The number and text rules every part of the program shares.
#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace marqivo {

// Real numbers with up to 13 significant digits, no trailing zeros, no point when integral.
QString numberText(double value);
QString integerText(qint64 value);

// Full-width digits, signs, decimal point and the ideographic space become their ASCII forms.
QString foldFullWidth(const QString &text);

// Text in the GB18030 code page (a superset of GBK, which Chinese Windows writes): false when the
// bytes are not valid GB18030.
bool decodeGb18030(const QByteArray &bytes, QString *out);

// The leading decimal number of the text after folding; 0 when there is none.
double textToNumber(const QString &text);
// The number a text starts with (after blanks), as textToNumber reads it; none when it starts
// with no number.
std::optional<double> leadingNumber(const QString &text);

// True when the whole text (blanks around it allowed) is one decimal number.
bool parseWholeNumber(const QString &text, double *value);

// Half-up rounding to n decimals on the magnitude, as the reports show them.
double roundTo(double value, int decimals);

inline bool realEqual(double a, double b)
{
    return (a > b ? a - b : b - a) <= 1e-7;
}

// Competition ranks: 1 + the number of values greater by more than 1e-7 (98, 95, 95, 90 -> 1, 2, 2, 4).
std::vector<int> competitionRanks(const std::vector<double> &values);

// A grid or report cell: empty, text, integer or real.
using Cell = QVariant;
// The text a cell shows: integers as "%d", reals as numberText, texts unchanged.
QString cellText(const Cell &cell);
bool cellIsNumber(const Cell &cell);

} // namespace marqivo
