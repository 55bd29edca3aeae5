// SPDX-License-Identifier: GPL-3.0-or-later
// The formula results and merged rectangles the .xls reader program reads from the workbook
// stream itself (the program runs without sanitizers, so its reading is fuzzed here): any bytes
// as the file, the first byte choosing the sheet and how many sheets the library counted.
#include "import/biffrecords.h"

#include <cstdlib>

using namespace marqivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const unsigned index = data[0] & 3;
    const unsigned count = (data[0] >> 2 & 3) + index + 1;
    biff::SheetRecords records;
    if (!biff::readSheetRecords(data + 1, size - 1, index, count, &records)) return 0;
    for (size_t i = 0; i < records.formulas.size(); ++i) {
        const biff::FormulaCell &f = records.formulas[i];
        if (f.column >= 256) std::abort();
        if (i > 0 && (records.formulas[i - 1].row > f.row ||
                      (records.formulas[i - 1].row == f.row && records.formulas[i - 1].column >= f.column)))
            std::abort(); // one per cell, in reading order
    }
    if (records.merges.size() > biff::maxMerges) std::abort();
    for (const biff::Merge &m : records.merges) {
        if (m.firstRow > m.lastRow || m.firstColumn > m.lastColumn || m.lastColumn >= 256) std::abort();
    }
    return 0;
}
