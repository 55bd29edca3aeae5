// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet and shared-string scanner against expat: any bytes as a worksheet part and as a
// shared-strings part, read by expat alone (the oracle), by the scanner with expat after it (what
// the program does) and by the scanner alone. All must agree: the same cells or strings and the
// same ending; the scanner alone may give up, but only after cells expat gives too.
//   input: [chunk size selector] [cells after which the sink stops, 0: never] [the part]
#include "fuzzcommon.h"
#include "import/xlsxparts.h"

#include <cstring>
#include <vector>

using namespace marqivo;
using namespace marqivo::xlsx;

namespace {

// The part in chunks of a chosen size, so that tokens are cut everywhere.
class MemoryPart final : public PartStream
{
public:
    MemoryPart(const char *data, size_t size, size_t chunk) : m_data(data), m_size(size), m_chunk(chunk) {}
    qint64 next(const char **data) override
    {
        const size_t n = std::min(m_chunk, m_size - m_at);
        *data = m_data + m_at;
        m_at += n;
        return qint64(n);
    }
    bool rewind() override
    {
        m_at = 0;
        return true;
    }
    qint64 size() const override { return qint64(m_size); }

private:
    const char *m_data;
    size_t m_size;
    size_t m_chunk;
    size_t m_at = 0;
};

struct Cell
{
    int row, column;
    WorkbookCell::Kind kind;
    QString text;
    double number;
    bool operator==(const Cell &o) const
    {
        // Numbers compared by their bits: NaN cannot come out, and -0 must stay -0.
        return row == o.row && column == o.column && kind == o.kind && text == o.text &&
               std::memcmp(&number, &o.number, sizeof number) == 0;
    }
};

struct Sheet
{
    SheetReading reading;
    std::vector<Cell> cells;
};

Sheet readSheet(const char *data, size_t size, size_t chunk, unsigned stopAfter, Parser parser)
{
    static const std::vector<QString> strings = {QStringLiteral("成绩名称"), QStringLiteral("a"), QString()};
    MemoryPart part(data, size, chunk);
    Sheet out;
    out.reading = readSheetPart(
        part, strings,
        [&](int row, int column, const WorkbookCell &cell) {
            out.cells.push_back({row, column, cell.kind,
                                 cell.kind == WorkbookCell::Kind::Text ? cell.text : QString(),
                                 cell.kind == WorkbookCell::Kind::Number ? cell.number : 0.0});
            return stopAfter == 0 || out.cells.size() < stopAfter;
        },
        {}, parser);
    return out;
}

bool sameEnding(const SheetReading &a, const SheetReading &b)
{
    if (a.end != b.end) return false;
    return a.end != SheetReading::End::CellTooLong || (a.row == b.row && a.column == b.column);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 2) return 0;
    static const size_t chunks[] = {1, 2, 3, 5, 16, 64, 4096, 1 << 20};
    const size_t chunk = chunks[bytes[0] % 8];
    const unsigned stopAfter = bytes[1] % 8;
    const char *data = reinterpret_cast<const char *>(bytes + 2);
    size -= 2;

    const Sheet expat = readSheet(data, size, chunk, stopAfter, Parser::Expat);
    const Sheet both = readSheet(data, size, chunk, stopAfter, Parser::Scanner);
    if (!sameEnding(expat.reading, both.reading) || expat.cells != both.cells) std::abort();
    const Sheet alone = readSheet(data, size, chunk, stopAfter, Parser::ScannerOnly);
    if (alone.reading.end == SheetReading::End::GaveUp) {
        // What it delivered before giving up, expat delivers too.
        if (alone.cells.size() > expat.cells.size() ||
            !std::equal(alone.cells.begin(), alone.cells.end(), expat.cells.begin()))
            std::abort();
    } else if (!sameEnding(expat.reading, alone.reading) || expat.cells != alone.cells ||
               both.reading.scannerGaveUp) {
        std::abort();
    }

    std::vector<QString> byExpat, byBoth, byScanner;
    MemoryPart a(data, size, chunk), b(data, size, chunk), c(data, size, chunk);
    const StringsReading e = readStringsPart(a, &byExpat, Parser::Expat);
    const StringsReading s = readStringsPart(b, &byBoth, Parser::Scanner);
    const StringsReading o = readStringsPart(c, &byScanner, Parser::ScannerOnly);
    // Strings are kept only when they were read.
    if (e.end != StringsReading::End::Read) byExpat.clear();
    if (s.end != StringsReading::End::Read) byBoth.clear();
    if (e.end != s.end || byExpat != byBoth) std::abort();
    if (o.end != StringsReading::End::GaveUp &&
        (o.end != e.end || (o.end == StringsReading::End::Read && byScanner != byExpat)))
        std::abort();
    return 0;
}
