// SPDX-License-Identifier: GPL-3.0-or-later
// A streaming XML scanner for the large parts of a workbook (sheets, shared strings): several
// times faster than a general parser on what spreadsheet programs write, and just as strict.
//
// It is fed the part chunk by chunk and reports elements and text to a handler as expat would
// (a parser created without namespace processing): names with their prefixes, attribute values
// and text with references replaced and line ends normalised. It keeps only the token that a
// chunk cuts in two, so memory does not depend on the part's size.
//
// It never decides that a document is malformed: on anything it is not certain is well-formed
// (a malformed document, but also a document type declaration, names beyond ASCII, very long
// tokens) it gives up with Scan::GiveUp and the caller reads the part again with expat, which
// gives the verdict. Whatever it reported before giving up, expat reports the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace marqivo::xml {

// Appends a character as UTF-8.
inline void appendUtf8(std::string &out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

struct Attribute
{
    std::string_view name;
    std::string_view value; // references replaced, white space normalised
};

enum class Scan {
    Going,  // all well so far; feed more
    Done,   // the document ended well-formed
    Halted, // the handler asked to stop
    GiveUp, // not certain: read the part with expat instead
};

// What the scanner reports to, as expat's handlers would get it:
//   bool start(std::string_view name, const Attribute *attributes, int count);
//   bool end(std::string_view name);
//   bool text(const char *data, size_t size); // a piece of character data, never empty
// Returning false halts the scanning.
template <typename Handler> class Scanner
{
public:
    explicit Scanner(Handler &handler) : m_handler(handler) {}

    // The next bytes of the document; `last` when no more follow.
    Scan feed(const char *data, size_t size, bool last)
    {
        if (m_state != Scan::Going) return m_state;
        if (!m_carry.empty()) {
            // The token cut at the end of the previous chunk: completed with as little of this
            // chunk as it needs, then the chunk is scanned where it lies.
            size_t take = std::min<size_t>(size, 4096);
            for (;;) {
                const size_t carried = m_carry.size();
                m_carry.append(data, take);
                const bool all = take == size;
                size_t used = 0;
                const Step step = scanOne(m_carry.data(), m_carry.size(), all && last, &used);
                if (step == Step::Token) {
                    // The carried bytes hold an incomplete token: it ends in this chunk.
                    if (used < carried) return giveUp();
                    const size_t from = used - carried;
                    m_position += used;
                    m_carry.clear();
                    if (m_state != Scan::Going) return m_state;
                    return scanAll(data + from, size - from, last);
                }
                if (step != Step::Short) return m_state;
                m_carry.resize(carried);
                if (!all) {
                    take = std::min(size, take * 2);
                    continue;
                }
                if (last) return giveUp();
                m_carry.append(data, size);
                if (m_carry.size() > maxToken) return giveUp();
                return Scan::Going;
            }
        }
        return scanAll(data, size, last);
    }

    // Bytes of the document consumed so far.
    uint64_t position() const { return m_position; }

private:
    // A token longer than this, or this many bytes without an element or text, is left to expat
    // (which stops on four times as much: see the reader).
    static constexpr size_t maxToken = 1024 * 1024;
    static constexpr uint64_t maxQuiet = 1024 * 1024;
    static constexpr int maxAttributes = 64;
    static constexpr size_t maxDepth = 256;

    enum class Step { Token, Short, Stop };
    enum class Where { Start, Prolog, Content, Epilog };

    Scan giveUp()
    {
        m_state = Scan::GiveUp;
        return m_state;
    }

    Scan scanAll(const char *data, size_t size, bool last)
    {
        size_t at = 0;
        while (at < size) {
            size_t used = 0;
            const Step step = scanOne(data + at, size - at, last, &used);
            if (step == Step::Stop) return m_state;
            if (step == Step::Short) {
                if (last) return giveUp();
                if (size - at > maxToken) return giveUp();
                m_carry.assign(data + at, size - at);
                return Scan::Going;
            }
            at += used;
            m_position += used;
            if (m_position - m_lastEvent > maxQuiet) return giveUp();
        }
        if (last) {
            if (m_where != Where::Epilog) return giveUp();
            m_state = Scan::Done;
        }
        return m_state;
    }

    static bool isSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
    static bool isNameStart(unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }
    static bool isNameChar(unsigned char c)
    {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // The length of a UTF-8 sequence at p (first byte >= 0x80) that XML allows as a character;
    // 0 when it is not one or is cut off at e.
    static size_t utf8Char(const unsigned char *p, const unsigned char *e)
    {
        const unsigned c = p[0];
        auto cont = [&](size_t i) { return p + i < e && (p[i] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(1) || !cont(2)) return 0;
            if (c == 0xE0 && p[1] < 0xA0) return 0;                  // overlong
            if (c == 0xED && p[1] >= 0xA0) return 0;                 // surrogates
            if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0; // U+FFFE, U+FFFF
            return 3;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3)) return 0;
            if (c == 0xF0 && p[1] < 0x90) return 0;
            if (c == 0xF4 && p[1] >= 0x90) return 0;
            return 4;
        }
        return 0;
    }

    // Checks that [p, e) holds only characters XML allows, `stop` excepted; sets the flags of
    // what it holds. False when a character is not allowed.
    struct Holds
    {
        bool reference = false; // '&'
        bool carriageReturn = false;
        bool whiteSpace = false; // \t \n \r
        bool bracket = false;    // ']'
        bool less = false;       // '<'
    };
    static bool checkChars(const char *begin, const char *end, Holds *holds)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(begin);
        const auto *e = reinterpret_cast<const unsigned char *>(end);
        while (p < e) {
            const unsigned c = *p;
            if (c >= 0x80) {
                const size_t n = utf8Char(p, e);
                if (n == 0) return false;
                p += n;
                continue;
            }
            if (c < 0x20) {
                if (c == '\r')
                    holds->carriageReturn = true;
                else if (c != '\n' && c != '\t')
                    return false;
                holds->whiteSpace = true;
            } else if (c == '&') {
                holds->reference = true;
            } else if (c == ']') {
                holds->bracket = true;
            } else if (c == '<') {
                holds->less = true;
            }
            ++p;
        }
        return true;
    }

    // The reference at p ('&'), appended to out; the position after its ';', or nullptr when it
    // is not one of the five predefined entities or a character reference to an XML character.
    static const char *reference(const char *p, const char *e, std::string &out)
    {
        const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(e - p)));
        if (!semi) return nullptr;
        const std::string_view body(p + 1, size_t(semi - p - 1));
        if (body.size() >= 2 && body[0] == '#') {
            uint32_t value = 0;
            if (body[1] == 'x') {
                if (body.size() == 2) return nullptr;
                for (size_t i = 2; i < body.size(); ++i) {
                    const char c = body[i];
                    uint32_t d;
                    if (c >= '0' && c <= '9')
                        d = uint32_t(c - '0');
                    else if (c >= 'a' && c <= 'f')
                        d = uint32_t(c - 'a' + 10);
                    else if (c >= 'A' && c <= 'F')
                        d = uint32_t(c - 'A' + 10);
                    else
                        return nullptr;
                    value = value * 16 + d;
                    if (value > 0x10FFFF) return nullptr;
                }
            } else {
                for (size_t i = 1; i < body.size(); ++i) {
                    const char c = body[i];
                    if (c < '0' || c > '9') return nullptr;
                    value = value * 10 + uint32_t(c - '0');
                    if (value > 0x10FFFF) return nullptr;
                }
            }
            const bool allowed = value == 0x9 || value == 0xA || value == 0xD ||
                                 (value >= 0x20 && value < 0xD800) || (value >= 0xE000 && value <= 0xFFFD) ||
                                 value >= 0x10000;
            if (!allowed) return nullptr;
            appendUtf8(out, value);
            return semi + 1;
        }
        if (body == "lt")
            out += '<';
        else if (body == "gt")
            out += '>';
        else if (body == "amp")
            out += '&';
        else if (body == "apos")
            out += '\'';
        else if (body == "quot")
            out += '"';
        else
            return nullptr;
        return semi + 1;
    }

    // Text or an attribute value with its references replaced and its line ends normalised
    // (in attribute values white space becomes blanks); false on a bad reference.
    static bool decode(const char *p, const char *e, bool attribute, std::string &out)
    {
        while (p < e) {
            const char c = *p;
            if (c == '&') {
                p = reference(p, e, out);
                if (!p) return false;
            } else if (c == '\r') {
                out += attribute ? ' ' : '\n';
                ++p;
                if (p < e && *p == '\n') ++p;
            } else if (attribute && (c == '\n' || c == '\t')) {
                out += ' ';
                ++p;
            } else {
                const char *next = p + 1;
                while (next < e && *next != '&' && *next != '\r' &&
                       (!attribute || (*next != '\n' && *next != '\t')))
                    ++next;
                out.append(p, size_t(next - p));
                p = next;
            }
        }
        return true;
    }

    // The first `c` in [p, e), or nullptr. Most runs in a sheet are a few bytes long: those are
    // looked at here, longer ones by the library.
    static const char *findByte(const char *p, const char *e, char c)
    {
        const char *near = e - p > 32 ? p + 32 : e;
        for (; p < near; ++p) {
            if (*p == c) return p;
        }
        return p < e ? static_cast<const char *>(std::memchr(p, c, size_t(e - p))) : nullptr;
    }

    static bool same(const char *a, const char *b, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }

    static const char *skipSpace(const char *p, const char *e)
    {
        while (p < e && isSpace(static_cast<unsigned char>(*p)))
            ++p;
        return p;
    }

    static const char *skipName(const char *p, const char *e)
    {
        while (p < e && isNameChar(static_cast<unsigned char>(*p)))
            ++p;
        return p;
    }

    // Finds `what` (2 or 3 bytes) in [p, e).
    static const char *find(const char *p, const char *e, const char *what, size_t n)
    {
        while (p + n <= e) {
            const char *q = static_cast<const char *>(std::memchr(p, what[0], size_t(e - p - (n - 1))));
            if (!q) return nullptr;
            if (std::memcmp(q, what, n) == 0) return q;
            p = q + 1;
        }
        return nullptr;
    }

    void event() { m_lastEvent = m_position; }

    // One token at the start of [b, b+n): its length in *used. Short when it does not end
    // within (and more may follow); Stop when the scanning ends here (m_state says why).
    Step scanOne(const char *b, size_t n, bool last, size_t *used)
    {
        const char *e = b + n;
        if (m_where == Where::Start) {
            // A byte order mark, then perhaps the XML declaration.
            static const char bom[] = "\xEF\xBB\xBF";
            if (!m_bomChecked) {
                const size_t k = std::min<size_t>(n, 3);
                if (std::memcmp(b, bom, k) == 0) {
                    if (k < 3) return last ? stop(giveUp()) : Step::Short;
                    m_bomChecked = true;
                    *used = 3;
                    return Step::Token;
                }
                m_bomChecked = true;
            }
            if (n < 6 && std::memcmp(b, "<?xml ", n) == 0 && !last) return Step::Short;
            if (n >= 6 && std::memcmp(b, "<?xml", 5) == 0 && isSpace(static_cast<unsigned char>(b[5]))) {
                const Step step = declaration(b, e, used);
                if (step == Step::Token) m_where = Where::Prolog;
                return step;
            }
            m_where = Where::Prolog;
        }
        if (*b != '<') {
            if (m_where == Where::Content) return text(b, e, last, used);
            // Only white space outside the root element.
            const char *p = skipSpace(b, e);
            if (p == b) return stop(giveUp());
            *used = size_t(p - b);
            return Step::Token;
        }
        if (n < 2) return Step::Short;
        switch (b[1]) {
        case '/':
            return endTag(b, e, used);
        case '?':
            return instruction(b, e, used);
        case '!':
            return markup(b, e, used);
        default:
            return startTag(b, e, used);
        }
    }

    Step stop(Scan why)
    {
        m_state = why;
        return Step::Stop;
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?> in the forms that writers use.
    Step declaration(const char *b, const char *e, size_t *used)
    {
        const char *end = find(b + 5, e, "?>", 2);
        if (!end) return size_t(e - b) > 1024 ? stop(giveUp()) : Step::Short;
        const char *p = b + 5;
        auto pseudo = [&](std::string_view name, std::string_view *value) {
            const char *q = skipSpace(p, end);
            if (q == p || size_t(end - q) < name.size() || std::string_view(q, name.size()) != name)
                return false;
            q = skipSpace(q + name.size(), end);
            if (q == end || *q != '=') return false;
            q = skipSpace(q + 1, end);
            if (q == end || (*q != '"' && *q != '\'')) return false;
            const char *close = static_cast<const char *>(std::memchr(q + 1, *q, size_t(end - q - 1)));
            if (!close) return false;
            *value = std::string_view(q + 1, size_t(close - q - 1));
            p = close + 1;
            return true;
        };
        std::string_view value;
        if (!pseudo("version", &value) || value != "1.0") return stop(giveUp());
        const char *mark = p;
        if (pseudo("encoding", &value)) {
            if (value.size() != 5 || (value[0] | 0x20) != 'u' || (value[1] | 0x20) != 't' ||
                (value[2] | 0x20) != 'f' || value[3] != '-' || value[4] != '8')
                return stop(giveUp());
            mark = p;
        } else {
            p = mark;
        }
        if (pseudo("standalone", &value)) {
            if (value != "yes" && value != "no") return stop(giveUp());
        } else {
            p = mark;
        }
        if (skipSpace(p, end) != end) return stop(giveUp());
        *used = size_t(end + 2 - b);
        return Step::Token;
    }

    Step text(const char *b, const char *e, bool last, size_t *used)
    {
        const char *end = findByte(b, e, '<');
        if (!end) {
            if (!last) return Step::Short;
            return stop(giveUp());
        }
        Holds holds;
        if (!checkChars(b, end, &holds)) return stop(giveUp());
        if (holds.bracket && find(b, end, "]]>", 3)) return stop(giveUp());
        *used = size_t(end - b);
        event();
        if (!holds.reference && !holds.carriageReturn)
            return m_handler.text(b, size_t(end - b)) ? Step::Token : stop(Scan::Halted);
        m_scratch.clear();
        if (!decode(b, end, false, m_scratch)) return stop(giveUp());
        if (m_scratch.empty() || m_handler.text(m_scratch.data(), m_scratch.size())) return Step::Token;
        return stop(Scan::Halted);
    }

    Step endTag(const char *b, const char *e, size_t *used)
    {
        const char *nameEnd = skipName(b + 2, e);
        const char *close = skipSpace(nameEnd, e);
        if (close == e) return size_t(e - b) > maxToken ? stop(giveUp()) : Step::Short;
        if (m_where != Where::Content || m_open.empty() || *close != '>') return stop(giveUp());
        const std::string_view name(b + 2, size_t(nameEnd - b - 2));
        const size_t length = m_open.back();
        if (name.size() != length || !same(m_names.data() + m_names.size() - length, name.data(), length))
            return stop(giveUp());
        m_open.pop_back();
        m_names.resize(m_names.size() - length);
        if (m_open.empty()) m_where = Where::Epilog;
        *used = size_t(close + 1 - b);
        event();
        return m_handler.end(name) ? Step::Token : stop(Scan::Halted);
    }

    Step instruction(const char *b, const char *e, size_t *used)
    {
        const char *end = find(b + 2, e, "?>", 2);
        if (!end) return size_t(e - b) > maxToken ? stop(giveUp()) : Step::Short;
        const char *target = b + 2;
        if (target == end || !isNameStart(static_cast<unsigned char>(*target))) return stop(giveUp());
        const char *targetEnd = skipName(target, end);
        // "xml" in any case is reserved; the declaration is taken apart above.
        if (targetEnd - target == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l')
            return stop(giveUp());
        if (targetEnd != end && !isSpace(static_cast<unsigned char>(*targetEnd))) return stop(giveUp());
        Holds holds;
        if (!checkChars(targetEnd, end, &holds)) return stop(giveUp());
        if (m_where == Where::Start) m_where = Where::Prolog;
        *used = size_t(end + 2 - b);
        return Step::Token;
    }

    // Comments, CDATA sections and document type declarations.
    Step markup(const char *b, const char *e, size_t *used)
    {
        const size_t n = size_t(e - b);
        if (n >= 4 && std::memcmp(b, "<!--", 4) == 0) {
            const char *dashes = find(b + 4, e, "--", 2);
            if (!dashes) return n > maxToken ? stop(giveUp()) : Step::Short;
            if (dashes + 2 == e) return Step::Short;
            if (dashes[2] != '>') return stop(giveUp());
            Holds holds;
            if (!checkChars(b + 4, dashes, &holds)) return stop(giveUp());
            *used = size_t(dashes + 3 - b);
            return Step::Token;
        }
        static const char cdata[] = "<![CDATA[";
        if (n >= 9 && std::memcmp(b, cdata, 9) == 0) {
            if (m_where != Where::Content) return stop(giveUp());
            const char *end = find(b + 9, e, "]]>", 3);
            if (!end) return n > maxToken ? stop(giveUp()) : Step::Short;
            Holds holds;
            if (!checkChars(b + 9, end, &holds)) return stop(giveUp());
            *used = size_t(end + 3 - b);
            if (end == b + 9) return Step::Token;
            event();
            const char *data = b + 9;
            size_t size = size_t(end - data);
            if (holds.carriageReturn) {
                m_scratch.clear();
                for (const char *p = data; p < end; ++p) {
                    if (*p == '\r') {
                        m_scratch += '\n';
                        if (p + 1 < end && p[1] == '\n') ++p;
                    } else {
                        m_scratch += *p;
                    }
                }
                data = m_scratch.data();
                size = m_scratch.size();
            }
            return m_handler.text(data, size) ? Step::Token : stop(Scan::Halted);
        }
        // Still a prefix of one of the two: wait for more.
        if ((n < 4 && std::memcmp(b, "<!--", n) == 0) || (n < 9 && std::memcmp(b, cdata, n) == 0))
            return Step::Short;
        return stop(giveUp()); // a document type declaration, or not well-formed
    }

    Step startTag(const char *b, const char *e, size_t *used)
    {
        if (m_where == Where::Epilog) return stop(giveUp());
        const char *p = b + 1;
        if (p == e) return Step::Short;
        if (!isNameStart(static_cast<unsigned char>(*p))) return stop(giveUp());
        p = skipName(p, e);
        const std::string_view name(b + 1, size_t(p - b - 1));
        Raw *raw = m_raw;
        int count = 0;
        m_values.clear();
        bool empty = false;
        for (;;) {
            const char *q = skipSpace(p, e);
            if (q == e) return shortTag(b, e);
            if (*q == '>') {
                p = q + 1;
                break;
            }
            if (*q == '/') {
                if (q + 1 == e) return shortTag(b, e);
                if (q[1] != '>') return stop(giveUp());
                p = q + 2;
                empty = true;
                break;
            }
            if (q == p || !isNameStart(static_cast<unsigned char>(*q)) || count == maxAttributes)
                return stop(giveUp());
            const char *attributeName = q;
            q = skipName(q, e);
            const size_t nameLength = size_t(q - attributeName);
            q = skipSpace(q, e);
            if (q == e) return shortTag(b, e);
            if (*q != '=') return stop(giveUp());
            q = skipSpace(q + 1, e);
            if (q == e) return shortTag(b, e);
            if (*q != '"' && *q != '\'') return stop(giveUp());
            const char *value = q + 1;
            const char *close = findByte(value, e, *q);
            if (!close) return shortTag(b, e);
            Holds holds;
            if (!checkChars(value, close, &holds) || holds.less) return stop(giveUp());
            for (int i = 0; i < count; ++i) {
                if (raw[i].nameLength == nameLength && same(raw[i].name, attributeName, nameLength))
                    return stop(giveUp()); // a repeated attribute
            }
            Raw &a = raw[count++];
            a.name = attributeName;
            a.nameLength = nameLength;
            if (holds.reference || holds.whiteSpace) {
                a.value = nullptr;
                a.offset = m_values.size();
                if (!decode(value, close, true, m_values)) return stop(giveUp());
                a.length = m_values.size() - a.offset;
            } else {
                a.value = value;
                a.length = size_t(close - value);
            }
            p = close + 1;
        }
        if (!empty && m_open.size() == maxDepth) return stop(giveUp());
        Attribute *attributes = m_attributes;
        for (int i = 0; i < count; ++i) {
            attributes[i].name = std::string_view(raw[i].name, raw[i].nameLength);
            attributes[i].value = std::string_view(
                raw[i].value ? raw[i].value : m_values.data() + raw[i].offset, raw[i].length);
        }
        *used = size_t(p - b);
        event();
        if (m_where != Where::Content) m_where = Where::Content;
        if (empty) {
            if (m_open.empty()) m_where = Where::Epilog;
            if (!m_handler.start(name, attributes, count) || !m_handler.end(name)) return stop(Scan::Halted);
            return Step::Token;
        }
        m_open.push_back(name.size());
        m_names.append(name);
        return m_handler.start(name, attributes, count) ? Step::Token : stop(Scan::Halted);
    }

    Step shortTag(const char *b, const char *e)
    {
        return size_t(e - b) > maxToken ? stop(giveUp()) : Step::Short;
    }

    // A start tag's attributes as found: values needing work are written to m_values, and the
    // views are made once it stops growing.
    struct Raw
    {
        const char *name;
        size_t nameLength;
        const char *value; // nullptr: in m_values at `offset`
        size_t offset, length;
    };

    Handler &m_handler;
    Raw m_raw[maxAttributes];
    Attribute m_attributes[maxAttributes];
    Scan m_state = Scan::Going;
    Where m_where = Where::Start;
    bool m_bomChecked = false;
    std::string m_carry;
    std::string m_scratch;
    std::string m_values;
    std::string m_names;        // the open elements' names, one after another
    std::vector<size_t> m_open; // their lengths
    uint64_t m_position = 0;
    uint64_t m_lastEvent = 0;
};

} // namespace marqivo::xml
