// SPDX-License-Identifier: GPL-3.0-or-later
// The .xls path as the program takes it: the reader program (libfreexl inside its own process,
// within its memory limit) and our side that starts it and checks its cell stream. A fault of
// libfreexl ends only the reader program and must come back as the damaged-workbook message.
#include "fuzzcommon.h"
#include "import/importtable.h"
#include "import/workbook.h"

using namespace marqivo;

namespace {
XlsReaderOptions options;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    options.program = QStringLiteral(MARQIVO_XLS_READER);
    options.timeoutMs = 5000; // a hang shows as well in 5 s as in 30
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::inputFile(data, size, QStringLiteral("input.xls"));
    QString error;
    auto reader = openXls(path, &error, options);
    if (!reader) {
        if (error.isEmpty() || error.startsWith(QStringLiteral("找不到读取")))
            std::abort(); // every failure of the reader program has the user's message
        return 0;
    }
    int lastRow = 0, lastColumn = 0;
    reader->readSheet(0, [&](int row, int column, const WorkbookCell &cell) {
        if (row < lastRow || (row == lastRow && column <= lastColumn) || column < 1 || column > 256 ||
            row > 65536)
            std::abort();
        lastRow = row;
        lastColumn = column;
        workbookCellText(cell);
        return true;
    });
    readImportTable(*reader, QStringLiteral("1"));
    return 0;
}
