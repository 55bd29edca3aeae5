// SPDX-License-Identifier: GPL-3.0-or-later
// What libfreexl does not give of an .xls sheet, read from the workbook stream itself: the
// cached results of formula cells (FORMULA, with the STRING record after a text result) and the
// merged rectangles (MERGEDCELLS). BIFF8 only, as Excel 97 and later and LibreOffice save it.
// The compound file and the records come from the outside: every offset, chain and length is
// checked against the bytes there are. No Qt here: the .xls reader program uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace marqivo::biff {

struct FormulaCell
{
    // Number; Text (a string result, or TRUE/FALSE, or an error such as #DIV/0!); Empty: the
    // result is an empty string; Missing: a text result whose STRING record is not there.
    enum class Kind { Number, Text, Empty, Missing };
    std::uint16_t row = 0; // 0-based
    std::uint16_t column = 0;
    Kind kind = Kind::Number;
    double number = 0;
    std::string text; // UTF-8
};

struct Merge
{
    std::uint16_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0; // 0-based, inclusive
};

struct SheetRecords
{
    std::vector<FormulaCell> formulas; // in increasing row, then column; one per cell
    std::vector<Merge> merges;
};

// Merged rectangles a sheet may declare (Excel's own limit is far below).
inline constexpr size_t maxMerges = 1 << 20;

// The formulas and merges of sheet `index` of the .xls file `data`, where the workbook has
// `sheetCount` sheets as libfreexl counts them (all of them, or its worksheets only). False when
// the compound file or the workbook stream cannot be taken apart, or is not BIFF8.
bool readSheetRecords(const unsigned char *data, size_t size, unsigned index, unsigned sheetCount,
                      SheetRecords *out);

} // namespace marqivo::biff
