// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/xlsxparts.h"

#include "data/rules.h"
#include "import/xmlscanner.h"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <expat.h>
#include <mutex>
#include <string_view>
#include <thread>

namespace marqivo::xlsx {

namespace {

// The expat forms beside the scanner's below.
using xlsx::attribute;
using xlsx::localName;

// Expat keeps a tag, an attribute or a comment whole until it ends: this much input without a
// single parser event means a forged token, not a sheet.
constexpr qint64 maxBytesWithoutEvent = 4 * 1024 * 1024;

// Gives the reason a sheet reading was cut short. readingOf() gives Rows, Columns and CellText
// each their own end, while Merges is reported as Damaged.
enum class Limit { None, Rows, Columns, CellText, Merges };

// Strips a namespace prefix by scanning back to the last colon: "x:si" gives "si", and a name
// without a colon comes back whole.
inline std::string_view localName(std::string_view name)
{
    for (size_t i = name.size(); i > 0; --i) {
        if (name[i - 1] == ':') return name.substr(i);
    }
    return name;
}

// Matches on local names and returns the first match, so a prefixed and an unprefixed attribute
// with the same local name resolve to whichever comes first. Returns nullptr when none matches.
const xml::Attribute *attribute(const xml::Attribute *atts, int count, std::string_view wanted)
{
    for (int i = 0; i < count; ++i) {
        if (localName(atts[i].name) == wanted) return &atts[i];
    }
    return nullptr;
}

// Text runs may carry characters XML cannot hold, written as _xHHHH_.
QString decodeText(const std::string &bytes)
{
    // The escape is searched for in the decoded UTF-16 text, not in the bytes. Text with no "_x"
    // at all is returned without the character-by-character copy.
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape needs seven characters ('_', 'x', four hex digits, '_'), so index i + 6 must
        // exist. For example, "_x0041_" becomes 'A', and i moves to the closing underscore, which
        // the loop's ++i then passes.
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            // When the four characters are not hex, the underscore is copied as it is and scanning
            // resumes at the next character.
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

} // namespace

// Feeds the part to expat chunk by chunk. The last call passes an empty chunk with isFinal set,
// which ends the document. stopped points at a flag that the caller's handlers set before
// XML_StopParser, and events points at a counter those handlers bump on each callback. Either
// pointer may be null.
bool streamExpat(PartStream &part, XML_Parser parser, const ReadProgress &progress, const bool *stopped,
                 const quint64 *events)
{
    const qint64 total = part.size();
    qint64 done = 0;
    qint64 quietSince = 0;
    quint64 eventsBefore = events ? *events : 0;
    for (;;) {
        const char *data = nullptr;
        const qint64 size = part.next(&data);
        if (size < 0) return false;
        const XML_Status status = XML_Parse(parser, data, int(size), size == 0);
        // Once stopped, the parser makes XML_Parse report an error, so the flag is tested before
        // the status. A stop that the handlers asked for therefore ends with true, and the caller
        // tells why from its own state.
        if (stopped && *stopped) return true;
        if (status != XML_STATUS_OK) return false;
        done += size;
        // The quiet check works per chunk. quietSince is the byte count at the last chunk that
        // produced any event, so once more than 4 MiB pass after it with the counter unchanged,
        // the part is rejected.
        if (events) {
            if (*events != eventsBefore) {
                eventsBefore = *events;
                quietSince = done;
            } else if (done - quietSince > maxBytesWithoutEvent) {
                return false;
            }
        }
        // progress gets the bytes fed so far against the part's size.
        if (progress) progress(done, total);
        if (size == 0) return true;
    }
}

namespace {

// Tells how a scanner pass ended. Halted means a handler returned false, GaveUp means the scanner
// declined the input and expat must read it instead, and ReadError means the part could not be
// read.
enum class Scanned { Done, Halted, GaveUp, ReadError };

// Feeds a part to the scanner chunk by chunk.
template <typename Handler>
Scanned streamScanner(PartStream &part, Handler &handler, const ReadProgress &progress)
{
    // Runs the same loop as streamExpat() but without the quiet check. Going and Done both move on
    // to the next chunk, and only the empty final chunk ends with Done.
    xml::Scanner<Handler> scanner(handler);
    const qint64 total = part.size();
    qint64 done = 0;
    for (;;) {
        const char *data = nullptr;
        const qint64 size = part.next(&data);
        if (size < 0) return Scanned::ReadError;
        switch (scanner.feed(data, size_t(size), size == 0)) {
        case xml::Scan::Halted:
            return Scanned::Halted;
        case xml::Scan::GiveUp:
            return Scanned::GaveUp;
        case xml::Scan::Going:
        case xml::Scan::Done:
            break;
        }
        done += size;
        if (progress) progress(done, total);
        if (size == 0) return Scanned::Done;
    }
}

// ---- shared strings ---------------------------------------------------------------------------

struct StringsState : Guard
{
    // Each finished item is appended here, and its index is the shared-string number that cells
    // refer to.
    std::vector<QString> *out = nullptr;
    std::string text;
    // inItem is set by si and cleared at its end. inPhonetic counts nested rPh elements, so text
    // inside a phonetic run is not collected.
    int inItem = 0;
    int inPhonetic = 0;
    bool collecting = false;
    bool tooLong = false;
    qint64 memory = 0; // an estimate of what the strings take
    // Each handler callback bumps this counter so that streamExpat() can see the parser making
    // progress.
    quint64 events = 0;
};

StringsReading readStringsExpat(PartStream &part, std::vector<QString> *out)
{
    StringsState state;
    state.out = out;
    XML_Parser p = XML_ParserCreate("UTF-8");
    // XML_ParserCreate returns null when it cannot allocate, which is reported like any other
    // allocation failure.
    if (!p) throw std::bad_alloc();
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetElementHandler(
        p,
        [](void *data, const XML_Char *name, const XML_Char **atts) {
            auto *s = static_cast<StringsState *>(data);
            ++s->events;
            // The work runs inside run() from Guard, so allocations made in a handler stay off
            // expat's C frames. The failed flag set afterwards is what the caller checks.
            s->run([&] {
                const char *n = localName(name);
                if (std::strcmp(n, "si") == 0) {
                    // A new si starts a fresh item. Its text is all of its t runs outside rPh,
                    // appended in order, which is how rich-text runs are joined.
                    s->inItem = 1;
                    s->text.clear();
                } else if (std::strcmp(n, "rPh") == 0) {
                    ++s->inPhonetic;
                } else if (std::strcmp(n, "t") == 0) {
                    // A t element collects only inside an si and outside any rPh.
                    s->collecting = s->inItem && !s->inPhonetic;
                } else if (std::strcmp(n, "sst") == 0) {
                    // The count is the file's word only: the reservation stays within what the
                    // part's size could hold.
                    if (const char *v = attribute(atts, "uniqueCount"))
                        s->out->reserve(std::min<size_t>(std::strtoul(v, nullptr, 10), 1u << 20));
                }
            });
        },
        [](void *data, const XML_Char *name) {
            auto *s = static_cast<StringsState *>(data);
            ++s->events;
            s->run([&] {
                const char *n = localName(name);
                if (std::strcmp(n, "si") == 0) {
                    s->out->push_back(decodeText(s->text));
                    // The per-item estimate is the QString object, 32 bytes of overhead and two
                    // bytes per UTF-16 unit, so a 10-unit string adds sizeof(QString) + 52.
                    s->memory += qint64(sizeof(QString)) + 32 + s->out->back().size() * 2;
                    s->inItem = 0;
                    // The check runs after the push, so the estimate can pass stringsLimit by one
                    // item. The end is then chosen by comparing memory with the limit.
                    if (s->memory > stringsLimit) {
                        s->failed = true;
                        XML_StopParser(s->parser, XML_FALSE);
                    }
                } else if (std::strcmp(n, "rPh") == 0) {
                    --s->inPhonetic;
                } else if (std::strcmp(n, "t") == 0) {
                    s->collecting = false;
                }
            });
        });
    XML_SetCharacterDataHandler(p, [](void *data, const XML_Char *text, int len) {
        auto *s = static_cast<StringsState *>(data);
        ++s->events;
        // Text outside a collecting t, such as whitespace between elements, is ignored.
        if (!s->collecting) return;
        // The length is checked in UTF-8 bytes of the item so far. The reported end only
        // distinguishes memory, so an over-long item comes back as Damaged.
        if (s->text.size() + size_t(len) > maxCellBytes) {
            s->tooLong = true;
            s->failed = true;
            XML_StopParser(s->parser, XML_FALSE);
            return;
        }
        s->run([&] { s->text.append(text, size_t(len)); });
    });
    // streamExpat() returns true when the failed flag stopped it, so failed is tested again here.
    const bool ok = streamExpat(part, p, {}, &state.failed, &state.events) && !state.failed;
    XML_ParserFree(p);
    StringsReading r;
    r.memory = state.memory;
    if (!ok)
        r.end = state.memory > stringsLimit ? StringsReading::End::TooLarge : StringsReading::End::Damaged;
    return r;
}

// The same reading for the scanner: it reports as expat does.
struct FastStrings
{
    std::vector<QString> *out = nullptr;
    std::string item; // the text of the current item
    int inItem = 0;
    int inPhonetic = 0;
    bool collecting = false;
    bool failed = false;
    qint64 memory = 0;

    // Mirrors the expat start handler. Returning false halts the scanner, and fail() records that
    // the halt was a failure.
    bool start(std::string_view name, const xml::Attribute *atts, int count)
    {
        const std::string_view n = localName(name);
        if (n == "si") {
            inItem = 1;
            item.clear();
        } else if (n == "rPh") {
            ++inPhonetic;
        } else if (n == "t") {
            collecting = inItem && !inPhonetic;
        } else if (n == "sst") {
            // The value is a view, so it is copied into a std::string to give strtoul() a
            // terminated string. The reservation is capped at 1u << 20 entries whatever the file
            // claims.
            if (const xml::Attribute *v = attribute(atts, count, "uniqueCount")) {
                try {
                    out->reserve(
                        std::min<size_t>(std::strtoul(std::string(v->value).c_str(), nullptr, 10), 1u << 20));
                } catch (...) {
                    return fail();
                }
            }
        }
        return true;
    }
    bool end(std::string_view name)
    {
        const std::string_view n = localName(name);
        if (n == "si") {
            try {
                // Unlike the expat handlers, which go through Guard, this handler catches
                // exceptions itself and turns them into fail().
                out->push_back(decodeText(item));
            } catch (...) {
                return fail();
            }
            // This uses the same estimate and limit as readStringsExpat(), so readStringsPart()
            // can tell TooLarge from memory.
            memory += qint64(sizeof(QString)) + 32 + out->back().size() * 2;
            inItem = 0;
            if (memory > stringsLimit) return fail();
        } else if (n == "rPh") {
            --inPhonetic;
        } else if (n == "t") {
            collecting = false;
        }
        return true;
    }
    bool text(const char *data, size_t size)
    {
        if (!collecting) return true;
        // An over-long item halts the reading, which readStringsPart() reports as Damaged.
        if (item.size() + size > maxCellBytes) return fail();
        try {
            item.append(data, size);
        } catch (...) {
            return fail();
        }
        return true;
    }
    bool fail()
    {
        failed = true;
        return false;
    }
};

// ---- sheets -----------------------------------------------------------------------------------

// Formula: a formula without a result; the value is the formula.
enum class CellType { Number, Shared, Text, Inline, Boolean, Error, Date, Formula };

CellType cellTypeOf(std::string_view t)
{
    // Maps the t attribute of a cell. An absent value or "n" is a number, and an unknown value
    // such as "str" becomes Text.
    if (t.empty() || t == "n") return CellType::Number;
    if (t == "s") return CellType::Shared;
    if (t == "inlineStr") return CellType::Inline;
    if (t == "b") return CellType::Boolean;
    if (t == "e") return CellType::Error;
    if (t == "d") return CellType::Date;
    return CellType::Text;
}

// columnOfReference() on an attribute value (which cannot hold a NUL).
int columnOfReference(std::string_view reference, int *row)
{
    // Letters give a base-26 column in which A is 1. In "AB12", A gives 1 and B gives 1 * 26 + 2 =
    // 28, and the digits give row 12. Lowercase letters count the same as uppercase.
    int column = 0;
    size_t i = 0;
    for (; i < reference.size(); ++i) {
        const char c = reference[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) break;
        // The check comes before the multiply, so column stays within int. A reference with that
        // many letters returns column 0, which callers treat as no column.
        if (column > 100000) return 0;
        column = column * 26 + (c >= 'a' ? c - 'a' : c - 'A') + 1;
    }
    long r = 0;
    // Digits stop at the first non-digit or once r reaches 100000000, which keeps the row within
    // int. A reference without digits leaves the row at 0.
    for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9' && r < 100000000; ++i)
        r = r * 10 + (reference[i] - '0');
    *row = int(r);
    return column;
}

// The index of a shared string as strtoul() reads it, without the library for plain digits.
unsigned long stringIndex(const std::string &value)
{
    // Nine digits cannot overflow unsigned long, so they are summed directly. Anything else, such
    // as signs, spaces or longer numbers, goes to strtoul().
    if (!value.empty() && value.size() <= 9) {
        unsigned long index = 0;
        for (const char c : value) {
            if (c < '0' || c > '9') return std::strtoul(value.c_str(), nullptr, 10);
            index = index * 10 + unsigned(c - '0');
        }
        return index;
    }
    return std::strtoul(value.c_str(), nullptr, 10);
}

// Gives the same mapping as the string_view form, for expat's NUL-terminated attribute, where a
// missing attribute arrives as null.
CellType cellTypeOf(const char *t)
{
    if (!t || !*t || std::strcmp(t, "n") == 0) return CellType::Number;
    if (std::strcmp(t, "s") == 0) return CellType::Shared;
    if (std::strcmp(t, "inlineStr") == 0) return CellType::Inline;
    if (std::strcmp(t, "b") == 0) return CellType::Boolean;
    if (std::strcmp(t, "e") == 0) return CellType::Error;
    if (std::strcmp(t, "d") == 0) return CellType::Date;
    return CellType::Text; // "str": a formula's text result
}

// A cell as the sink gets it; false when the sink wants no more. `delivered` counts the cells
// given to the sink.
bool deliverCell(const CellSink &sink, const std::vector<QString> &strings, int row, int column,
                 CellType type, const std::string &value, WorkbookCell &cell, qint64 *delivered = nullptr)
{
    // Empty values are dropped except for formulas, and so are cells without a valid position.
    // cell is reused across calls, so its kind, text and digitsLost are reset before the switch
    // fills them.
    if ((value.empty() && type != CellType::Formula) || row < 1 || column < 1) return true;
    cell.kind = WorkbookCell::Kind::Text;
    cell.text.clear();
    cell.digitsLost = false;
    switch (type) {
    case CellType::Number: {
        double number = 0;
        // A value that does not parse as a number is kept as its decoded text rather than dropped.
        if (parseXmlNumber(value, &number))
            setNumberCell(cell, number, value);
        else
            cell.text = decodeText(value);
        break;
    }
    case CellType::Formula:
        cell.kind = WorkbookCell::Kind::Uncomputed;
        cell.text = decodeText(value);
        break;
    case CellType::Shared: {
        const unsigned long index = stringIndex(value);
        // An index past the end leaves the text empty, and the check after the switch then drops
        // the cell.
        if (index < strings.size()) cell.text = strings[index];
        break;
    }
    case CellType::Boolean:
        // Only "1" and "true" read as TRUE, and any other non-empty value is FALSE.
        cell.text = value == "1" || value == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case CellType::Date: {
        cell.text = decodeText(value);
        double serial = 0;
        // A date whose text converts to a serial becomes a number cell; otherwise the decoded text
        // stays as it is.
        if (dateTextToSerial(cell.text, false, &serial)) setNumberCell(cell, serial);
        break;
    }
    case CellType::Text:
    case CellType::Inline:
    case CellType::Error:
        cell.text = decodeText(value);
        break;
    }
    // A text cell that comes out empty, such as one with an out-of-range shared-string index,
    // reaches neither the sink nor the count.
    if (cell.kind == WorkbookCell::Kind::Text && cell.text.isEmpty()) return true;
    if (delivered) ++*delivered; // before the call: a cell the sink has seen is not given to it again
    return sink(row, column, cell);
}

struct SheetState : Guard
{
    const CellSink *sink = nullptr;
    const std::vector<QString> *strings = nullptr;
    // row follows row elements and cell references, and column is the last cell read in that row.
    // A cell without r therefore lands one column to the right of the cell before it.
    int row = 0;
    int column = 0;
    CellType type = CellType::Number;
    bool inInline = false;
    int inPhonetic = 0;
    bool collecting = false;
    // hasValue is set when a v or an inline t closes while collecting, and hasFormula when an f
    // opens. Together they decide whether emitCell() sends a result, a bare formula or nothing.
    bool hasValue = false;
    bool hasFormula = false;
    bool inFormula = false;
    bool stopped = false; // the sink wants no more, or a limit was passed
    Limit limit = Limit::None;
    quint64 events = 0;
    std::string value;
    std::string formula;
    WorkbookCell cell;
    // This is null when the caller wants no merged ranges, and mergeCell elements are then
    // skipped.
    std::vector<MergedRange> *merges = nullptr;

    // Records the limit for readingOf() and halts expat. stopped makes every later callback return
    // at once.
    void refuse(Limit why)
    {
        limit = why;
        stopped = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

void emitCell(SheetState *s)
{
    // A cell with neither a value nor a formula, such as a styled empty cell, produces nothing.
    if (!s->hasValue && !s->hasFormula) return;
    // A formula saved without its result.
    const bool uncomputed = !s->hasValue;
    // A formula without a value goes out as Formula with the formula text. When a value is
    // present, the formula is ignored and the value goes out with the cell's own type.
    if (!deliverCell(*s->sink, *s->strings, s->row, s->column, uncomputed ? CellType::Formula : s->type,
                     uncomputed ? s->formula : s->value, s->cell)) {
        // A false from the sink ends the reading without error: stopped makes streamExpat() return
        // true, and no limit is set.
        s->stopped = true;
        XML_StopParser(s->parser, XML_FALSE);
    }
}

void sheetStart(void *data, const XML_Char *name, const XML_Char **atts)
{
    auto *s = static_cast<SheetState *>(data);
    ++s->events;
    if (s->stopped) return;
    const char *n = localName(name);
    // Dispatching on the first character spares a string comparison for most elements; each case
    // then checks the rest of the name.
    switch (n[0]) {
    case 'c':
        if (n[1] == 0) {
            // One pass over the cell's attributes for its reference and its type.
            const char *r = nullptr;
            const char *t = nullptr;
            for (const char **a = atts; *a; a += 2) {
                const char *an = localName(a[0]);
                // The first of each, as attribute() finds it (prefixes may repeat a local name).
                if (an[0] == 'r' && an[1] == 0 && !r)
                    r = a[1];
                else if (an[0] == 't' && an[1] == 0 && !t)
                    t = a[1];
            }
            int row = 0;
            const int column = r ? columnOfReference(r, &row) : 0;
            // The column falls back to the previous column plus one when the reference is missing
            // or has no letters. The row changes only when the reference carries digits.
            s->column = column > 0 ? column : s->column + 1;
            if (row > 0) s->row = row;
            // Columns are checked before rows. Either limit ends the reading, and the current
            // position is kept for the message.
            if (s->column > maxColumns) return s->refuse(Limit::Columns);
            if (s->row > maxRows) return s->refuse(Limit::Rows);
            s->type = cellTypeOf(t);
            // A new cell clears the previous cell's value and flags. inFormula is not cleared
            // here; sheetEnd() clears it when the f element closes.
            s->value.clear();
            s->hasValue = false;
            s->hasFormula = false;
            s->inInline = false;
            return;
        }
        break;
    case 'f':
        if (n[1] == 0) {
            s->hasFormula = true;
            s->inFormula = true;
            s->formula.clear();
            return;
        }
        break;
    case 'm':
        if (std::strcmp(n, "mergeCell") == 0) {
            const char *ref = attribute(atts, "ref");
            MergedRange range;
            // Ranges that are missing, malformed or a single cell are skipped rather than failing
            // the sheet.
            if (!s->merges || !ref || !parseMergedRange(ref, &range)) return;
            // Reaching maxMerges halts the reading, which readingOf() reports as Damaged.
            if (s->merges->size() >= maxMerges) return s->refuse(Limit::Merges);
            s->run([&] { s->merges->push_back(range); });
            // If the push inside run() fails, the rest of the sheet is skipped and the reading is
            // reported as OutOfMemory.
            if (s->failed) s->stopped = true;
        }
        break;
    case 'v':
        if (n[1] == 0) {
            s->collecting = true;
            s->value.clear();
            return;
        }
        break;
    case 'r':
        if (std::strcmp(n, "row") == 0) {
            const char *r = attribute(atts, "r");
            const long row = r ? std::strtol(r, nullptr, 10) : 0;
            // An r from 1 to maxRows + 1 is taken as it is. A larger r is clamped to maxRows + 1
            // so that the check below refuses it without leaving int. A missing, zero or negative
            // r means the next row, so after row 5 a row without r becomes 6.
            s->row = row > 0 && row <= maxRows + 1 ? int(row) : row > maxRows ? maxRows + 1 : s->row + 1;
            // The column restarts at 0, so a first cell without a reference lands in column 1.
            s->column = 0;
            if (s->row > maxRows) return s->refuse(Limit::Rows);
            return;
        }
        if (std::strcmp(n, "rPh") == 0) ++s->inPhonetic;
        break;
    case 'i':
        if (std::strcmp(n, "is") == 0) {
            s->inInline = true;
            // An inline string discards any value collected so far, and its t children collect
            // only while inInline holds.
            s->value.clear();
        }
        break;
    case 't':
        // A bare t counts only inside is and outside rPh; a t elsewhere in a sheet is ignored.
        if (n[1] == 0 && s->inInline && !s->inPhonetic) s->collecting = true;
        break;
    default:
        break;
    }
}

void sheetEnd(void *data, const XML_Char *name)
{
    auto *s = static_cast<SheetState *>(data);
    ++s->events;
    if (s->stopped) return;
    const char *n = localName(name);
    if (n[0] == 'c' && n[1] == 0) {
        // The sink may run out of memory; that must not unwind through expat.
        s->run([&] { emitCell(s); });
        // The flags are cleared whether or not the cell reached the sink.
        s->hasValue = false;
        s->hasFormula = false;
        if (s->failed) s->stopped = true;
    } else if (n[0] == 'f' && n[1] == 0) {
        s->inFormula = false;
    } else if ((n[0] == 'v' || n[0] == 't') && n[1] == 0) {
        // A closing element that was collecting marks the cell as having a value, even an empty
        // one. deliverCell() then drops such a cell instead of treating its formula as uncomputed.
        if (s->collecting) s->hasValue = true;
        s->collecting = false;
    } else if (std::strcmp(n, "rPh") == 0) {
        --s->inPhonetic;
    } else if (std::strcmp(n, "is") == 0) {
        s->inInline = false;
    }
}

void sheetText(void *data, const XML_Char *text, int len)
{
    auto *s = static_cast<SheetState *>(data);
    ++s->events;
    // Formula text is appended only inside f. A chunk that would take it past maxCellBytes is
    // dropped, which does not fail the sheet.
    if (s->inFormula && !s->stopped) {
        // Kept for the message that names the cell; a longer one is cut.
        if (s->formula.size() + size_t(len) <= maxCellBytes)
            s->run([&] { s->formula.append(text, size_t(len)); });
        if (s->failed) s->stopped = true;
        return;
    }
    if (!s->collecting || s->stopped) return;
    // An over-long value halts the sheet with CellText, unlike over-long formula text.
    if (s->value.size() + size_t(len) > maxCellBytes) return s->refuse(Limit::CellText);
    s->run([&] { s->value.append(text, size_t(len)); });
    if (s->failed) s->stopped = true;
}

// A memory failure wins over any limit, followed by Rows, Columns and CellText, and a parse
// failure or the merge limit gives Damaged. row and column are returned whatever the end, so that
// messages can name the place.
SheetReading readingOf(bool ok, bool failed, Limit limit, int row, int column)
{
    SheetReading r;
    r.row = row;
    r.column = column;
    if (failed)
        r.end = SheetReading::End::OutOfMemory;
    else if (limit == Limit::Rows)
        r.end = SheetReading::End::TooManyRows;
    else if (limit == Limit::Columns)
        r.end = SheetReading::End::TooManyColumns;
    else if (limit == Limit::CellText)
        r.end = SheetReading::End::CellTooLong;
    else if (!ok || limit == Limit::Merges)
        r.end = SheetReading::End::Damaged;
    return r;
}

SheetReading readSheetExpat(PartStream &part, const std::vector<QString> &strings, const CellSink &sink,
                            const ReadProgress &progress, std::vector<MergedRange> *merges)
{
    SheetState state;
    state.sink = &sink;
    state.strings = &strings;
    state.merges = merges;
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p) throw std::bad_alloc();
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetElementHandler(p, sheetStart, sheetEnd);
    XML_SetCharacterDataHandler(p, sheetText);
    // Passing state.stopped means that a stop asked for by the sink or a limit yields ok as true.
    // failed and limit then say why the reading stopped.
    const bool ok = streamExpat(part, p, progress, &state.stopped, &state.events);
    XML_ParserFree(p);
    return readingOf(ok, state.failed, state.limit, state.row, state.column);
}

// The scanner reads a sheet on a thread of its own: it finds the cells, and the reading thread
// gives them to the sink (which is not for other threads), batch by batch. A batch holds the
// cells of one chunk of the part, and the progress after it.
struct FoundCell
{
    // Holds a cell found by the scanning thread. offset and length point into the batch's bytes,
    // so the cells of a chunk share one buffer instead of each holding its own string.
    int row;
    int column;
    CellType type;
    quint32 offset; // of the value in Batch::bytes
    quint32 length;
};

struct Batch
{
    std::vector<FoundCell> cells;
    std::string bytes;
    qint64 done = -1; // the progress after the cells; -1: none
    // Marks the last batch. The scan-end fields below are filled only on that batch, by scan()'s
    // finish.
    bool last = false;
    // When last: how the scanning ended there.
    Scanned scanned = Scanned::Done;
    Limit limit = Limit::None;
    bool failed = false;
    int row = 0;
    int column = 0;
    // Holds the merges collected over the whole sheet, moved here on the last batch.
    std::vector<MergedRange> merges;

    // Resets only the per-chunk fields; finish() overwrites the end fields when a batch becomes
    // the last one.
    void clear()
    {
        cells.clear();
        bytes.clear();
        done = -1;
        last = false;
    }
};

// The scanner's handler: it takes the cells as the expat handlers above do.
struct FastSheet
{
    // The batch being filled for the current chunk; scan() hands it on and fetches the next one
    // between chunks.
    Batch *batch = nullptr;
    int row = 0;
    int column = 0;
    CellType type = CellType::Number;
    bool inInline = false;
    int inPhonetic = 0;
    bool collecting = false;
    bool hasValue = false;
    bool hasFormula = false;
    bool inFormula = false;
    bool failed = false;
    Limit limit = Limit::None;
    std::string value;
    std::string formula;
    std::string scratch;
    std::vector<MergedRange> merges;

    // An attribute value as a C string for the library functions.
    const char *terminated(std::string_view v)
    {
        // The returned pointer is valid only until the next call, because scratch is reused.
        scratch.assign(v.data(), v.size());
        return scratch.c_str();
    }

    // Mirrors sheetStart(). Returning false halts the scanner, and limit or failed tell why. Names
    // of one character go through the switch, and longer names are compared in full.
    bool start(std::string_view name, const xml::Attribute *atts, int count)
    {
        const std::string_view n = localName(name);
        if (n.size() == 1) {
            switch (n[0]) {
            case 'c': {
                const xml::Attribute *r = nullptr;
                const xml::Attribute *t = nullptr;
                for (int i = 0; i < count; ++i) {
                    const std::string_view an = localName(atts[i].name);
                    if (an.size() == 1 && an[0] == 'r' && !r)
                        r = &atts[i];
                    else if (an.size() == 1 && an[0] == 't' && !t)
                        t = &atts[i];
                }
                int cellRow = 0;
                const int cellColumn = r ? columnOfReference(r->value, &cellRow) : 0;
                column = cellColumn > 0 ? cellColumn : column + 1;
                if (cellRow > 0) row = cellRow;
                if (column > maxColumns) return refuse(Limit::Columns);
                if (row > maxRows) return refuse(Limit::Rows);
                // A missing t attribute means a number, as cellTypeOf() gives for an empty type.
                type = t ? cellTypeOf(t->value) : CellType::Number;
                value.clear();
                hasValue = false;
                hasFormula = false;
                inInline = false;
                return true;
            }
            case 'f':
                hasFormula = true;
                inFormula = true;
                formula.clear();
                return true;
            case 'v':
                collecting = true;
                value.clear();
                return true;
            case 't':
                if (inInline && !inPhonetic) collecting = true;
                return true;
            default:
                return true;
            }
        }
        if (n == "row") {
            const xml::Attribute *r = attribute(atts, count, "r");
            const long number = r ? std::strtol(terminated(r->value), nullptr, 10) : 0;
            // Uses the same clamping as sheetStart(): a row past maxRows becomes maxRows + 1 and
            // is refused just below.
            row = number > 0 && number <= maxRows + 1 ? int(number)
                  : number > maxRows                  ? maxRows + 1
                                                      : row + 1;
            column = 0;
            if (row > maxRows) return refuse(Limit::Rows);
        } else if (n == "rPh") {
            ++inPhonetic;
        } else if (n == "is") {
            inInline = true;
            value.clear();
        } else if (n == "mergeCell") {
            const xml::Attribute *ref = attribute(atts, count, "ref");
            MergedRange range;
            if (!ref || !parseMergedRange(ref->value, &range)) return true;
            // The merge limit halts the scanner, and readingOf() later reports it as Damaged.
            if (merges.size() >= maxMerges) return refuse(Limit::Merges);
            try {
                merges.push_back(range);
            } catch (...) {
                failed = true;
                return false;
            }
        }
        return true;
    }

    bool end(std::string_view name)
    {
        const std::string_view n = localName(name);
        if (n.size() == 1) {
            if (n[0] == 'c') {
                if (!hasValue && !hasFormula) return true;
                // A formula saved without its result.
                const bool uncomputed = !hasValue;
                // The value bytes go into the batch's shared buffer, and the cell records where
                // they start. The reading thread rebuilds the value from that offset and length.
                const std::string &bytes = uncomputed ? formula : value;
                hasValue = false;
                hasFormula = false;
                try {
                    batch->cells.push_back({row, column, uncomputed ? CellType::Formula : type,
                                            quint32(batch->bytes.size()), quint32(bytes.size())});
                    batch->bytes.append(bytes);
                } catch (...) {
                    failed = true;
                    return false;
                }
                return true;
            }
            if (n[0] == 'f') inFormula = false;
            if (n[0] == 'v' || n[0] == 't') {
                if (collecting) hasValue = true;
                collecting = false;
            }
        } else if (n == "rPh") {
            --inPhonetic;
        } else if (n == "is") {
            inInline = false;
        }
        return true;
    }

    bool text(const char *data, size_t size)
    {
        if (inFormula) {
            // As in sheetText(), a formula chunk that would be too long is dropped and the scan
            // goes on.
            if (formula.size() + size > maxCellBytes) return true; // kept for the message; cut
            try {
                formula.append(data, size);
            } catch (...) {
                failed = true;
                return false;
            }
            return true;
        }
        if (!collecting) return true;
        if (value.size() + size > maxCellBytes) return refuse(Limit::CellText);
        try {
            value.append(data, size);
        } catch (...) {
            failed = true;
            return false;
        }
        return true;
    }

    // Halts the scanner. scan()'s finish carries the limit to the last batch.
    bool refuse(Limit why)
    {
        limit = why;
        return false;
    }
};

// The scanning thread, a few batches ahead of the reading thread.
class SheetScan
{
public:
    // The thread starts in the initializer list, after the members it uses, because m_thread is
    // declared last.
    explicit SheetScan(PartStream &part) : m_part(part), m_thread([this] { run(); }) {}
    ~SheetScan()
    {
        // stop() wakes begin() if the scanning thread waits for a free slot, so join() returns
        // even when the reader left early.
        stop();
        m_thread.join();
    }

    // The next batch, waiting for it; it stays valid until release(). nullptr when the
    // scanning thread ended without a last batch (it failed).
    Batch *next()
    {
        std::unique_lock lock(m_mutex);
        // Wakes when a batch is published or the thread has ended. Batches published before
        // m_ended are still handed out.
        m_changed.wait(lock, [&] { return m_produced > m_consumed || m_ended; });
        // The reader's batch is slot m_consumed % ahead. The scanner cannot reuse it until
        // release() increments m_consumed.
        return m_produced > m_consumed ? &m_batches[m_consumed % ahead] : nullptr;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_consumed;
        }
        m_changed.notify_all();
    }
    // No more batches are wanted.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
    }

private:
    // At most four batches are in flight. With 4 produced and 0 consumed, the scanner waits until
    // the reader releases slot 0, which then takes the fifth chunk.
    static constexpr quint64 ahead = 4;

    // The batch to fill next, once the reading thread is done with it; nullptr when stopped.
    Batch *begin()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || m_produced - m_consumed < ahead; });
        if (m_stop) return nullptr;
        Batch *batch = &m_batches[m_produced % ahead];
        // The slot is cleared on the scanning thread once the reader has released it.
        batch->clear();
        return batch;
    }
    void publish()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_produced;
        }
        m_changed.notify_all();
    }

    void run()
    {
        // m_ended is set however scan() returns, including paths that publish no last batch, so
        // next() cannot wait forever.
        scan();
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
    }

    void scan()
    {
        FastSheet fast;
        // A null batch here means stop() came first.
        fast.batch = begin();
        if (!fast.batch) return;
        // Marks the batch being filled as the last and copies the handler's end state into it,
        // moving the merges out of the handler. The reading thread reads these fields only after
        // publish().
        auto finish = [&](Scanned how) {
            Batch &b = *fast.batch;
            b.last = true;
            b.scanned = how;
            b.limit = fast.limit;
            b.failed = fast.failed;
            b.row = fast.row;
            b.column = fast.column;
            b.merges = std::move(fast.merges);
            publish();
        };
        try {
            xml::Scanner<FastSheet> scanner(fast);
            qint64 done = 0;
            for (;;) {
                const char *data = nullptr;
                const qint64 size = m_part.next(&data);
                if (size < 0) return finish(Scanned::ReadError);
                switch (scanner.feed(data, size_t(size), size == 0)) {
                case xml::Scan::Halted:
                    return finish(Scanned::Halted);
                case xml::Scan::GiveUp:
                    return finish(Scanned::GaveUp);
                case xml::Scan::Going:
                case xml::Scan::Done:
                    break;
                }
                done += size;
                // Each chunk gives one batch, holding the cells found in that chunk and the
                // progress after it.
                fast.batch->done = done;
                if (size == 0) return finish(Scanned::Done);
                publish();
                // The batch is cleared before begin() so that, should begin() throw, the catch
                // below does not finish a batch already handed to the reading thread.
                fast.batch = nullptr;
                fast.batch = begin();
                if (!fast.batch) return;
            }
        } catch (...) {
            // Any exception ends the scan as Halted with failed set, which readingOf() reports as
            // OutOfMemory.
            fast.failed = true;
            if (fast.batch) finish(Scanned::Halted);
        }
    }

    PartStream &m_part;
    Batch m_batches[ahead];
    // The counters only grow, and a slot is a counter modulo ahead. They, m_stop and m_ended are
    // guarded by m_mutex.
    quint64 m_produced = 0;
    quint64 m_consumed = 0;
    bool m_stop = false;
    bool m_ended = false; // the scanning thread has returned
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace

bool parseXmlNumber(const std::string &raw, double *value)
{
    // Trims XML whitespace at both ends and one leading '+', which from_chars does not accept. An
    // empty or whitespace-only value is not a number.
    const char *b = raw.data();
    const char *e = b + raw.size();
    while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r'))
        --e;
    if (b < e && *b == '+') ++b;
    if (b == e) return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(b, e, v);
    // The whole trimmed text must be consumed, so "12abc" fails. from_chars accepts "inf" and
    // "nan", which the finiteness test rejects.
    if (ec != std::errc() || ptr != e || !std::isfinite(v)) return false;
    // Up to 13 significant digits come back unchanged through the number text; longer fractions
    // are cut to 13 as the text of the cell would show them. Whole numbers stay whole (long
    // candidate numbers).
    int significant = 0;
    bool leading = true;
    // Counts mantissa digits from the first nonzero one, so "0.00123" has 3. Zeros after that
    // digit count, so "1.50" has 3.
    for (const char *p = b; p < e && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (*p != '0') leading = false;
            if (!leading) ++significant;
        }
    }
    // "0.12345678901234567" has 17 significant digits and is not whole, so it goes through
    // numberText() and strtod(). "12345678901234567" is whole and below 1e21, so it is kept
    // unchanged.
    if (significant > 13 && !(v == std::floor(v) && std::fabs(v) < 1e21))
        v = std::strtod(numberText(v).toLatin1().constData(), nullptr);
    *value = v;
    return true;
}

bool parseMergedRange(std::string_view reference, MergedRange *out)
{
    // A range needs two ends separated by a colon, and each end is read with columnOfReference().
    const size_t colon = reference.find(':');
    if (colon == std::string_view::npos) return false; // one cell
    int firstRow = 0, lastRow = 0;
    const int firstColumn = columnOfReference(reference.substr(0, colon), &firstRow);
    const int lastColumn = columnOfReference(reference.substr(colon + 1), &lastRow);
    auto inBounds = [](int row, int column) {
        return row >= 1 && row <= maxRows && column >= 1 && column <= maxColumns;
    };
    // An end without letters or digits, such as in the whole-column range "A:C", has row 0 or
    // column 0 and fails here.
    if (!inBounds(firstRow, firstColumn) || !inBounds(lastRow, lastColumn)) return false;
    // The ends are ordered, so "C3:A1" becomes rows 1 to 3 and columns 1 to 3.
    MergedRange range{std::min(firstRow, lastRow), std::min(firstColumn, lastColumn),
                      std::max(firstRow, lastRow), std::max(firstColumn, lastColumn)};
    if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn) return false;
    *out = range;
    return true;
}

SheetReading readSheetPart(PartStream &part, const std::vector<QString> &strings, const CellSink &sink,
                           const ReadProgress &progress, Parser parser, std::vector<MergedRange> *merges)
{
    // merges is cleared first, so the caller never sees ranges from an earlier sheet, whichever
    // parser runs.
    if (merges) merges->clear();
    if (parser == Parser::Expat) return readSheetExpat(part, strings, sink, progress, merges);
    qint64 delivered = 0; // cells given to the sink
    {
        // scan lives in this block, so its destructor stops and joins the scanning thread before
        // any expat pass rereads the part.
        SheetScan scan(part);
        std::string value;
        WorkbookCell cell;
        for (;;) {
            Batch *next = scan.next();
            // The thread ended without a last batch, which is reported as OutOfMemory.
            if (!next) return readingOf(true, true, Limit::None, 0, 0);
            Batch &batch = *next;
            bool stopped = false;
            bool failed = false;
            for (const FoundCell &found : batch.cells) {
                value.assign(batch.bytes, found.offset, found.length);
                try {
                    stopped = !deliverCell(sink, strings, found.row, found.column, found.type, value, cell,
                                           &delivered);
                } catch (...) {
                    failed = true;
                }
                if (stopped || failed) break;
            }
            // Returning here leaves the block, and the destructor stops the scanner even when it
            // is batches ahead.
            if (stopped || failed) return readingOf(true, failed, Limit::None, 0, 0);
            // Progress goes out after the batch's cells, matching the bytes the scanner had
            // consumed by then.
            if (batch.done >= 0 && progress) progress(batch.done, part.size());
            if (batch.last) {
                const Scanned scanned = batch.scanned;
                // Merges are taken only from a scan that reached the end; otherwise the vector
                // stays as cleared, or as expat fills it.
                if (merges && scanned == Scanned::Done) *merges = std::move(batch.merges);
                // A read error is the only end treated as not ok here; halted scans report through
                // failed and limit.
                const SheetReading r = readingOf(scanned != Scanned::ReadError, batch.failed, batch.limit,
                                                 batch.row, batch.column);
                scan.release();
                // Only a scanner that gave up falls through to expat. The cells of its batches
                // have already been delivered and counted.
                if (scanned != Scanned::GaveUp) return r;
                break;
            }
            scan.release();
        }
    }
    if (parser == Parser::ScannerOnly) {
        SheetReading r;
        r.end = SheetReading::End::GaveUp;
        return r;
    }
    // Expat reads the part again; the cells the sink has seen already are passed over.
    SheetReading r;
    if (!part.rewind()) {
        r.end = SheetReading::End::Damaged;
    } else {
        // The expat pass skips as many cells as the scanner delivered. It counts cells, not
        // positions, so it relies on both readers delivering the same cells in the same order.
        qint64 skip = delivered;
        const CellSink rest = [&](int row, int column, const WorkbookCell &cell) {
            if (skip > 0) {
                --skip;
                return true;
            }
            return sink(row, column, cell);
        };
        r = readSheetExpat(part, strings, rest, progress, merges);
    }
    // The flag is set on every result after a fallback, whether the expat pass succeeded or not.
    r.scannerGaveUp = true;
    return r;
}

StringsReading readStringsPart(PartStream &part, std::vector<QString> *out, Parser parser)
{
    if (parser == Parser::Expat) return readStringsExpat(part, out);
    FastStrings fast;
    fast.out = out;
    // Shared strings are read without progress reports.
    const Scanned scanned = streamScanner(part, fast, {});
    StringsReading r;
    r.memory = fast.memory;
    switch (scanned) {
    case Scanned::Done:
        return r;
    case Scanned::Halted:
        // Only a failure halts the strings.
        r.end = fast.memory > stringsLimit ? StringsReading::End::TooLarge : StringsReading::End::Damaged;
        return r;
    case Scanned::ReadError:
        r.end = StringsReading::End::Damaged;
        return r;
    case Scanned::GaveUp:
        break;
    }
    // Drops the scanner's strings and releases their capacity, so that expat's pass starts from an
    // empty vector and its indices start at zero.
    std::vector<QString>().swap(*out);
    if (parser == Parser::ScannerOnly) {
        r.end = StringsReading::End::GaveUp;
        return r;
    }
    // If the part cannot be rewound for the second pass, the strings are reported as Damaged.
    if (!part.rewind()) {
        r.end = StringsReading::End::Damaged;
    } else {
        r = readStringsExpat(part, out);
    }
    r.scannerGaveUp = true;
    return r;
}

} // namespace marqivo::xlsx
