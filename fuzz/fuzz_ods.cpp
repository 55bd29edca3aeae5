// SPDX-License-Identifier: GPL-3.0-or-later
// The .ods reader: any bytes as a workbook, every sheet read into the import table.
#include "fuzzcommon.h"
#include "import/importtable.h"
#include "import/workbook.h"

using namespace marqivo;

// Qt is started once per fuzzing process, before any input, because every input reaches the reader
// through a file path.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::inputFile(data, size, QStringLiteral("input.ods"));
    QString error;
    auto reader = openOds(path, &error);
    if (!reader) {
        if (error.isEmpty()) std::abort(); // a refusal always says why
        return 0;
    }
    // At most four sheets are read, whatever the workbook claims, which bounds the time each input
    // can take.
    for (int i = 0; i < reader->sheetCount() && i < 4; ++i) {
        int cells = 0, lastRow = 0, lastColumn = 0;
        const bool read = reader->readSheet(i, [&](int row, int column, const WorkbookCell &cell) {
            // Each cell must lie in 1..1048576 by 1..16384 and come strictly after the previous
            // one: a later row, or the same row and a later column.
            if (row < 1 || row > 1048576 || column < 1 || column > 16384 || row < lastRow ||
                (row == lastRow && column <= lastColumn))
                std::abort(); // beyond what the reader promises
            lastRow = row;
            lastColumn = column;
            workbookCellText(cell);
            // Returning false at the 200000th cell tells the reader to stop, so a huge sheet
            // cannot stall the run.
            return ++cells < 200000;
        });
        // A sheet that was not read to its end must leave an error text, just as a refused file
        // does.
        if (!read && reader->error().isEmpty()) std::abort();
        for (const MergedRange &m : reader->mergedRanges()) {
            if (m.firstRow < 1 || m.firstColumn < 1 || m.lastRow > 1048576 || m.lastColumn > 16384 ||
                m.firstRow > m.lastRow || m.firstColumn > m.lastColumn)
                std::abort();
        }
    }
    // The reading ends with the same import-table pass the program runs, over what the reader has
    // built up.
    readImportTable(*reader, QStringLiteral("全部"));
    return 0;
}
