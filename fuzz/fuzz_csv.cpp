// SPDX-License-Identifier: GPL-3.0-or-later
// The .csv reader: any bytes as a score sheet, read into the import table.
#include "fuzzcommon.h"
#include "import/importtable.h"
#include "import/workbook.h"

using namespace marqivo;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::inputFile(data, size, QStringLiteral("input.csv"));
    QString error;
    auto reader = openCsv(path, &error);
    if (!reader) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    int lastRow = 0, lastColumn = 0;
    reader->readSheet(0, [&](int row, int column, const WorkbookCell &cell) {
        // Rows increase, and columns within a row.
        if (row < lastRow || (row == lastRow && column <= lastColumn) || column < 1) std::abort();
        lastRow = row;
        lastColumn = column;
        workbookCellNumber(cell);
        return true;
    });
    readImportTable(*reader, QStringLiteral("1"));
    return 0;
}
