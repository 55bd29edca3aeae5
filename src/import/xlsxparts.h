// SPDX-License-Identifier: GPL-3.0-or-later
// The two large parts of an .xlsx workbook, taken apart as they stream out of the package: the
// shared strings and a worksheet. The package itself (zip, workbook part, relationships) is the
// reader's (xlsxreader.cpp).
//
// Each part is scanned by our own XML scanner (xmlscanner.h); when the scanner is not certain
// of a document, the part is read again from its start by expat, which then has the last word,
// and the cells the scanner had delivered already are not delivered twice.
#pragma once

#include "import/workbook.h"

#include <QtGlobal>
#include <cstring>
#include <expat.h>
#include <string>
#include <string_view>
#include <vector>

namespace marqivo::xlsx {

// Excel's own bounds.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;
constexpr size_t maxCellBytes = 32767 * 3; // 32,767 UTF-16 units take at most 3 UTF-8 bytes each
// The shared strings are kept in memory for the whole reading.
constexpr qint64 stringsLimit = 256 * 1024 * 1024;
// Merged rectangles a sheet may declare; a real one has a few hundred.
constexpr size_t maxMerges = 1 << 20;

// The bytes of one part, chunk by chunk.
class PartStream
{
public:
    virtual ~PartStream() = default;
    // The next chunk in *data: its size, 0 at the end, < 0 on a read error. The bytes stay valid
    // until the next call.
    virtual qint64 next(const char **data) = 0;
    // Back to the first byte; false when the part cannot be read again.
    virtual bool rewind() = 0;
    // The part's size as the package declares it (for progress).
    virtual qint64 size() const = 0;
};

// Which XML reader takes the parts apart: the scanner with expat after it when it gives up (what
// the program uses), expat alone, or the scanner alone (to compare them).
enum class Parser { Scanner, Expat, ScannerOnly };

struct SheetReading
{
    enum class End {
        Read,        // to its end, or until the sink wanted no more
        Damaged,     // not well-formed, or the part could not be read
        OutOfMemory, // the sink failed
        TooManyRows,
        TooManyColumns,
        CellTooLong, // at `row`, `column`
        GaveUp,      // Parser::ScannerOnly: the scanner was not certain
    };
    End end = End::Read;
    int row = 0;
    int column = 0;
    bool scannerGaveUp = false; // Parser::Scanner: expat read the part
};

// The sheet's cells to `sink`; its merged rectangles (which follow the cells) into *merges when
// given.
SheetReading readSheetPart(PartStream &part, const std::vector<QString> &strings, const CellSink &sink,
                           const ReadProgress &progress, Parser parser = Parser::Scanner,
                           std::vector<MergedRange> *merges = nullptr);

// A merged rectangle as the sheet writes it ("A1:C2"); false when it is not a rectangle of more
// than one cell within the format's bounds.
bool parseMergedRange(std::string_view reference, MergedRange *out);

struct StringsReading
{
    enum class End { Read, Damaged, TooLarge, GaveUp };
    End end = End::Read;
    qint64 memory = 0; // an estimate of what the strings take (for TooLarge)
    bool scannerGaveUp = false;
};

// The shared strings into *out (left empty unless they were read).
StringsReading readStringsPart(PartStream &part, std::vector<QString> *out, Parser parser = Parser::Scanner);

// Names are short: one pass, no library call (this runs for every element of a sheet).
inline const char *localName(const char *name)
{
    const char *local = name;
    for (const char *p = name; *p; ++p) {
        if (*p == ':') local = p + 1;
    }
    return local;
}

// The value of an attribute of expat's list by its local name; nullptr when absent.
inline const char *attribute(const char **atts, const char *wanted)
{
    for (; *atts; atts += 2) {
        if (std::strcmp(localName(atts[0]), wanted) == 0) return atts[1];
    }
    return nullptr;
}

// Parser callbacks run inside expat's C code, which no exception may cross: a failing callback
// stops the parser and leaves `failed` set.
struct Guard
{
    XML_Parser parser = nullptr;
    bool failed = false;
    template <typename F> void run(F f)
    {
        if (failed) return;
        try {
            f();
        } catch (...) {
            failed = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }
};

// Feeds a part to expat chunk by chunk; false on a read or XML error, or when `*stopped` (true
// then). `events` counts the parser's callbacks: a long stretch of input without one is a forged
// token, not a sheet, and fails.
bool streamExpat(PartStream &part, XML_Parser parser, const ReadProgress &progress, const bool *stopped,
                 const quint64 *events);

// A number as the cell's XML writes it; false when the text is not one.
bool parseXmlNumber(const std::string &raw, double *value);

} // namespace marqivo::xlsx
