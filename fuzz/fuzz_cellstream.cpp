// SPDX-License-Identifier: GPL-3.0-or-later
// The cell stream of the .xls reader program as our side receives it: any bytes, whole and in
// pieces. Whatever the other process sends, the cells that reach the sink keep the order and
// bounds the readers promise, and both ways of feeding agree.
#include "import/cellstream.h"

#include <cstdlib>

using namespace marqivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int lastRow = 0, lastColumn = 0, cells = 0;
    const CellSink sink = [&](int row, int column, const WorkbookCell &cell) {
        if (row < lastRow || (row == lastRow && column <= lastColumn) || row < 1 || row > 65536 ||
            column < 1 || column > 256)
            std::abort();
        if (cell.kind == WorkbookCell::Kind::Text && cell.text.isEmpty()) std::abort();
        lastRow = row;
        lastColumn = column;
        workbookCellText(cell);
        ++cells;
        return true;
    };
    CellStreamDecoder whole(&sink);
    const auto state = whole.feed(reinterpret_cast<const char *>(data), qsizetype(size));
    const int wholeCells = cells;

    lastRow = lastColumn = cells = 0;
    CellStreamDecoder pieces(&sink);
    auto s = CellStreamDecoder::State::NeedMore;
    for (size_t i = 0; i < size; i += 7)
        s = pieces.feed(reinterpret_cast<const char *>(data) + i, qsizetype(std::min<size_t>(7, size - i)));
    if (s != state || cells != wholeCells || pieces.sheetNames() != whole.sheetNames() ||
        pieces.merges() != whole.merges())
        std::abort();
    for (const MergedRange &m : whole.merges()) {
        if (m.firstRow < 1 || m.firstColumn < 1 || m.lastRow > 65536 || m.lastColumn > 256 ||
            m.firstRow > m.lastRow || m.firstColumn > m.lastColumn ||
            (m.firstRow == m.lastRow && m.firstColumn == m.lastColumn))
            std::abort();
    }
    return 0;
}
