// SPDX-License-Identifier: GPL-3.0-or-later
// The .xlsx reader: any bytes as a workbook, every sheet read into the import table.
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
    const QString path = fuzz::inputFile(data, size, QStringLiteral("input.xlsx"));
    QString error;
    auto reader = openXlsx(path, &error);
    if (!reader) {
        if (error.isEmpty()) std::abort(); // a refusal always says why
        return 0;
    }
    for (int i = 0; i < reader->sheetCount() && i < 4; ++i) {
        int cells = 0;
        if (!reader->readSheet(i,
                               [&](int row, int column, const WorkbookCell &cell) {
                                   if (row < 1 || row > 1048576 || column < 1 || column > 16384)
                                       std::abort(); // beyond what the reader promises
                                   workbookCellText(cell);
                                   return ++cells < 200000;
                               }) &&
            reader->error().isEmpty())
            std::abort();
    }
    readImportTable(*reader, QStringLiteral("全部"));
    return 0;
}
