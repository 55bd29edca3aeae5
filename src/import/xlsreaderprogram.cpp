// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-xls-reader: reads one .xls workbook through libfreexl and writes its sheet names and
// the cells of one sheet to standard output as a cell stream (import/cellstreamformat.h).
//
//   marqivo-xls-reader FILE              the sheet names only
//   marqivo-xls-reader --sheet N FILE    the names, then the cells of sheet N (0-based)
//
// libfreexl crashes, reads out of bounds and allocates without end on crafted files; here it can
// only end this process. The memory and processor time it may take are bounded; the program that
// started us also watches the time and turns any end but a clean one into "damaged workbook".
#include "data/platform.h"
#include "import/biffrecords.h"
#include "import/cellstreamformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <freexl.h>
#include <string>
#include <vector>

using namespace marqivo;

namespace {

constexpr std::uint64_t memoryLimit = 1024ull * 1024 * 1024;
constexpr int processorSeconds = 60;

// Records are gathered here and written in large pieces: one write call per field would cost
// more than the parsing.
char output[1 << 16];
size_t used = 0;

void flushOutput()
{
    if (used > 0 && std::fwrite(output, 1, used, stdout) != used) std::exit(2); // the reading side is gone
    used = 0;
}

void put(const void *data, size_t size)
{
    if (used + size > sizeof output) {
        flushOutput();
        if (size > sizeof output) {
            if (std::fwrite(data, 1, size, stdout) != size) std::exit(2);
            return;
        }
    }
    std::memcpy(output + used, data, size);
    used += size;
}

void putU8(std::uint8_t v)
{
    put(&v, 1);
}
void putU16(std::uint16_t v)
{
    const unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    put(b, 2);
}
void putU32(std::uint32_t v)
{
    const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                std::uint8_t(v >> 24)};
    put(b, 4);
}
void putF64(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    putU32(std::uint32_t(bits));
    putU32(std::uint32_t(bits >> 32));
}

[[noreturn]] void finish(cellstream::Outcome outcome)
{
    putU8(cellstream::End);
    putU8(outcome);
    flushOutput();
    if (std::fflush(stdout) != 0) std::exit(2);
    std::exit(0);
}

// At most `limit` bytes, cut before a UTF-8 sequence that would not fit.
std::string cut(const char *text, size_t limit)
{
    size_t n = std::strlen(text);
    if (n <= limit) return std::string(text, n);
    n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return std::string(text, n);
}

// The whole file, for what libfreexl does not read of it; empty when it cannot be read.
std::vector<unsigned char> fileBytes(const char *path)
{
    std::vector<unsigned char> bytes;
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return bytes;
    unsigned char buffer[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

void putCellStart(char tag, unsigned row, unsigned column)
{
    putU8(std::uint8_t(tag));
    putU32(row + 1);
    putU16(std::uint16_t(column + 1));
}

void putText(const char *text, size_t n)
{
    if (n > cellstream::maxTextBytes) finish(cellstream::SheetDamaged);
    putU32(std::uint32_t(n));
    put(text, n);
}

// A formula cell as its cached result gives it. A workbook whose writer saved no result for any
// formula of the sheet (every one "empty") computed none of them: those are formulas without
// result; beside computed ones, an empty result is an empty cell.
void putFormula(const biff::FormulaCell &f, bool sheetComputed)
{
    switch (f.kind) {
    case biff::FormulaCell::Kind::Number:
        putCellStart(cellstream::Number, f.row, f.column);
        putF64(f.number);
        return;
    case biff::FormulaCell::Kind::Text:
        putCellStart(cellstream::Text, f.row, f.column);
        putText(f.text.data(), std::min(f.text.size(), size_t(cellstream::maxTextBytes)));
        return;
    case biff::FormulaCell::Kind::Empty:
        if (sheetComputed) return;
        break;
    case biff::FormulaCell::Kind::Missing:
        break;
    }
    putCellStart(cellstream::Uncomputed, f.row, f.column);
    putText("", 0);
}

} // namespace

int main(int argc, char **argv)
{
    platform::endWithParent();
    platform::limitOwnMemory(memoryLimit);
    platform::limitOwnProcessorTime(processorSeconds);

    long sheet = -1;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sheet") == 0 && i + 1 < argc) {
            char *end = nullptr;
            sheet = std::strtol(argv[++i], &end, 10);
            if (*end || sheet < 0 || sheet > long(cellstream::maxSheets)) return 64;
        } else if (!path) {
            path = argv[i];
        } else {
            return 64;
        }
    }
    if (!path) return 64;

    std::setvbuf(stdout, nullptr, _IONBF, 0); // buffered above
    put(cellstream::magic, cellstream::magicSize);

    const void *handle = nullptr;
    const int rc = freexl_open(path, &handle);
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_FILE_NOT_FOUND) finish(cellstream::Unreadable);
        if (rc == FREEXL_INVALID_CFBF_HEADER) finish(cellstream::NotWorkbook);
        finish(cellstream::Damaged);
    }
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        finish(cellstream::Encrypted);
    bool date1904 = false;
    if (freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        date1904 = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0 ||
        count > cellstream::maxSheets)
        finish(cellstream::Damaged);

    putU8(cellstream::Sheets);
    putU8(date1904 ? 1 : 0);
    putU16(std::uint16_t(count));
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        std::string text;
        if (freexl_get_worksheet_name(handle, (unsigned short)i, &name) == FREEXL_OK && name)
            text = cut(name, cellstream::maxNameBytes);
        putU16(std::uint16_t(text.size()));
        put(text.data(), text.size());
    }
    if (sheet < 0) finish(cellstream::Ok);

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (sheet >= long(count) || freexl_select_active_worksheet(handle, (unsigned short)sheet) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK || rows > cellstream::maxRows ||
        columns > cellstream::maxColumns)
        finish(cellstream::SheetDamaged);

    // What libfreexl leaves out: formula results and merged rectangles.
    biff::SheetRecords records;
    {
        const std::vector<unsigned char> bytes = fileBytes(path);
        if (!biff::readSheetRecords(bytes.data(), bytes.size(), unsigned(sheet), count, &records))
            records = biff::SheetRecords();
    }
    bool sheetComputed = false;
    for (const biff::FormulaCell &f : records.formulas) {
        if (f.kind == biff::FormulaCell::Kind::Number || f.kind == biff::FormulaCell::Kind::Text)
            sheetComputed = true;
        rows = std::max(rows, unsigned(f.row) + 1);
        columns = std::max<unsigned short>(columns, (unsigned short)(f.column + 1));
    }
    size_t nextFormula = 0;

    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            if (nextFormula < records.formulas.size() && records.formulas[nextFormula].row == r &&
                records.formulas[nextFormula].column == c) {
                putFormula(records.formulas[nextFormula++], sheetComputed);
                continue;
            }
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
            char tag = 0;
            double number = 0;
            const char *text = nullptr;
            switch (v.type) {
            case FREEXL_CELL_INT:
                tag = cellstream::Number;
                number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                tag = cellstream::Number;
                number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                tag = cellstream::Text;
                text = v.value.text_value;
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                tag = cellstream::DateText;
                text = v.value.text_value;
                break;
            default:
                continue;
            }
            if (tag != cellstream::Number && (!text || !*text)) continue;
            putCellStart(tag, r, c);
            if (tag == cellstream::Number)
                putF64(number);
            else
                putText(text, std::strlen(text));
        }
        if (r % 1024 == 0 || r + 1 == rows) {
            putU8(cellstream::Progress);
            putU32(r + 1);
            putU32(rows);
        }
    }
    for (const biff::Merge &m : records.merges) {
        putU8(cellstream::Merged);
        putU32(m.firstRow + 1u);
        putU16(std::uint16_t(m.firstColumn + 1));
        putU32(m.lastRow + 1u);
        putU16(std::uint16_t(m.lastColumn + 1));
    }
    freexl_close(handle);
    finish(cellstream::Ok);
}
