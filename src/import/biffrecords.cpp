// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/biffrecords.h"

#include "import/xmlscanner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace marqivo::biff {

namespace {

// Reads the cached formula results and merged ranges of one worksheet from a BIFF8 workbook stored
// in an OLE2 compound file. CompoundFile checks the container header, builds the sector allocation
// table from the header and the DIFAT chain, and then extracts a named stream. readSheetRecords
// walks that stream's global records to find each sheet's offset. readSheet then walks the chosen
// sheet's records with Records, using StringReader to assemble text results that arrive in later
// STRING and CONTINUE records. Each chain walk is bounded by a step count, so a looping table
// fails instead of spinning, and the results are sorted by cell and deduplicated.
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t freeSector = 0xFFFFFFFF;

// Little-endian read of two bytes; the caller must ensure that two bytes are readable at p.
std::uint16_t u16(const unsigned char *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// Little-endian read of four bytes, so bytes 01 02 03 04 give 0x04030201.
std::uint32_t u32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The compound file (OLE2) around the workbook stream.
class CompoundFile
{
public:
    // Only borrows the buffer, so the data must outlive the object; open() must succeed before
    // stream() is used, because stream() relies on m_fat and m_sectorSize.
    CompoundFile(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}

    bool open()
    {
        static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (m_size < 512 || std::memcmp(m_data, signature, 8) != 0) return false;
        const unsigned shift = u16(m_data + 0x1E);
        const unsigned miniShift = u16(m_data + 0x20);
        // Only 512- or 4096-byte sectors and 64-byte mini sectors are accepted, and later
        // arithmetic assumes those sizes.
        if ((shift != 9 && shift != 12) || miniShift != 6) return false;
        m_sectorSize = size_t(1) << shift;
        // The header fills the first sector, so a file no longer than one sector has no data
        // sectors.
        if (m_size <= m_sectorSize) return false;
        // Counts the sectors after the header and rounds up so that a trailing partial sector
        // counts: with 512-byte sectors and 1300 bytes, (1300-512+511)/512 = 2.
        m_sectors = (m_size - m_sectorSize + m_sectorSize - 1) / m_sectorSize;
        m_miniCutoff = u32(m_data + 0x38);

        // The sectors of the allocation table: 109 in the header, the rest in a chain.
        std::vector<std::uint32_t> fatSectors;
        const std::uint32_t fatCount = u32(m_data + 0x2C);
        // A table larger than the file cannot be valid, and this check also bounds the loops
        // below.
        if (fatCount > m_sectors) return false;
        for (unsigned i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(m_data + 0x4C + 4 * i));
        std::uint32_t difat = u32(m_data + 0x44);
        // Each DIFAT sector holds 4-byte sector IDs and its last slot links to the next DIFAT
        // sector, which leaves 127 entries per 512-byte sector.
        const size_t perSector = m_sectorSize / 4 - 1;
        for (size_t steps = 0; fatSectors.size() < fatCount; ++steps) {
            // The steps bound stops a DIFAT chain that loops back on itself.
            if (difat >= m_sectors || steps > m_sectors) return false;
            const unsigned char *s = sector(difat);
            if (!s) return false;
            for (size_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(s + 4 * i));
            difat = u32(s + 4 * perSector);
        }
        // Each table sector yields sectorSize/4 entries, so one 512-byte table sector maps 128
        // sectors.
        m_fat.reserve(fatSectors.size() * (m_sectorSize / 4));
        for (const std::uint32_t id : fatSectors) {
            const unsigned char *s = id < m_sectors ? sector(id) : nullptr;
            if (!s) return false;
            for (size_t i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(s + 4 * i));
        }
        return true;
    }

    // The stream named `name` (ASCII, any case), whole; false when it is not there or broken.
    bool stream(const char *name, std::vector<unsigned char> *out)
    {
        // The directory's length is not stored, so its chain is read up to the file size.
        std::vector<unsigned char> directory;
        if (!chain(u32(m_data + 0x30), m_size, &directory)) return false;
        // Directory entries are 128 bytes each, and entry 0 is the root, whose stream holds the
        // mini stream used below.
        const size_t entries = directory.size() / 128;
        if (entries == 0) return false;
        const unsigned char *root = directory.data();
        const size_t wanted = std::strlen(name);
        for (size_t e = 0; e < entries; ++e) {
            const unsigned char *d = directory.data() + e * 128;
            if (d[0x42] != 2) continue; // a stream
            const unsigned length = u16(d + 0x40);
            // The stored length counts UTF-16 bytes including the terminator, so "Workbook" (8
            // characters) must show 18.
            if (length != (wanted + 1) * 2) continue;
            bool same = true;
            for (size_t i = 0; i < wanted && same; ++i) {
                const unsigned c = u16(d + 2 * i);
                // Any non-ASCII code unit makes the names differ; ASCII letters are compared
                // without regard to case.
                same = c < 128 && std::tolower(int(c)) == std::tolower(static_cast<unsigned char>(name[i]));
            }
            if (!same) continue;
            const std::uint32_t start = u32(d + 0x74);
            // Only the low 32 bits of the stream size are read.
            const std::uint64_t size = u32(d + 0x78);
            if (size > m_size) return false;
            // Streams at or above the cutoff live in regular sectors; the size check rejects a
            // chain that ended early.
            if (size >= m_miniCutoff) return chain(start, size_t(size), out) && out->size() >= size;
            // A small stream lives in the mini stream, the root entry's own stream.
            std::vector<unsigned char> mini;
            // The root entry must have type 5, and its mini stream size must lie within the file.
            if (root[0x42] != 5 || u32(root + 0x78) > m_size ||
                !chain(u32(root + 0x74), u32(root + 0x78), &mini))
                return false;
            std::vector<unsigned char> miniFatBytes;
            // The mini allocation table is read from the chain whose start sector the header
            // gives.
            if (!chain(u32(m_data + 0x3C), m_size, &miniFatBytes)) return false;
            std::vector<std::uint32_t> miniFat(miniFatBytes.size() / 4);
            for (size_t i = 0; i < miniFat.size(); ++i)
                miniFat[i] = u32(miniFatBytes.data() + 4 * i);
            out->clear();
            std::uint32_t at = start;
            // Follows the mini chain 64 bytes at a time; the walk fails if a mini sector is not
            // wholly inside the mini stream or if the walk takes more steps than the table has
            // entries.
            for (size_t steps = 0; out->size() < size; ++steps) {
                if (at >= miniFat.size() || steps > miniFat.size() || size_t(at) * 64 + 64 > mini.size())
                    return false;
                out->insert(out->end(), mini.begin() + std::ptrdiff_t(at) * 64,
                            mini.begin() + std::ptrdiff_t(at) * 64 + 64);
                at = miniFat[at];
            }
            // Drops the padding of the last mini sector so that the result has the exact stream
            // size.
            out->resize(size_t(size));
            return true;
        }
        return false;
    }

private:
    // Sector `id`; its bytes beyond the end of a cut file are missing: nullptr then.
    const unsigned char *sector(std::uint32_t id) const
    {
        // Sector IDs count from after the header, so with 512-byte sectors sector 2 starts at byte
        // 1536.
        const size_t offset = (size_t(id) + 1) * m_sectorSize;
        return offset + m_sectorSize <= m_size ? m_data + offset : nullptr;
    }

    // The sectors of the chain from `start`, up to `limit` bytes.
    bool chain(std::uint32_t start, size_t limit, std::vector<unsigned char> *out) const
    {
        out->clear();
        std::uint32_t at = start;
        for (size_t steps = 0; at != endOfChain && out->size() < limit; ++steps) {
            // The walk fails on the free marker, on an ID outside the table or the file, and on a
            // chain longer than the sector count.
            if (at == freeSector || at >= m_fat.size() || at >= m_sectors || steps > m_sectors) return false;
            const size_t offset = (size_t(at) + 1) * m_sectorSize;
            // The last sector of a cut file may be partial, so only its available bytes are taken;
            // n is 0 once the offset is past the end.
            const size_t n = std::min(m_sectorSize, m_size - std::min(offset, m_size));
            if (n == 0) return false;
            out->insert(out->end(), m_data + offset, m_data + offset + n);
            at = m_fat[at];
        }
        // The last sector may overshoot the limit, so the result is trimmed to exactly limit
        // bytes.
        if (out->size() > limit) out->resize(limit);
        return true;
    }

    const unsigned char *m_data;
    size_t m_size;
    size_t m_sectorSize = 512;
    size_t m_sectors = 0;
    // Defaults only; open() overwrites these from the header.
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
};

// The records of the workbook stream, one after another.
class Records
{
public:
    // Keeps a reference to the stream, which must outlive this object; at is the byte offset of
    // the first record header.
    Records(const std::vector<unsigned char> &stream, size_t at) : m_s(stream), m_at(at) {}

    // Each record is a 2-byte type, a 2-byte length and then its payload; next() returns false
    // when either would run past the end of the stream.
    bool next()
    {
        if (m_at + 4 > m_s.size()) return false;
        type = u16(&m_s[m_at]);
        length = u16(&m_s[m_at + 2]);
        if (m_at + 4 + length > m_s.size()) return false;
        data = m_s.data() + m_at + 4;
        m_at += 4 + length;
        return true;
    }
    std::uint16_t type = 0;
    std::uint16_t length = 0;
    const unsigned char *data = nullptr;

private:
    const std::vector<unsigned char> &m_s;
    size_t m_at;
};

// The record type codes acted on below.
enum : std::uint16_t {
    Formula = 0x0006,
    Eof = 0x000A,
    FilePass = 0x002F,
    Continue = 0x003C,
    BoundSheet = 0x0085,
    MergedCells = 0x00E5,
    String = 0x0207,
    Bof = 0x0809,
};

// A STRING record's text and the CONTINUE records that carry the rest of it; each piece starts
// with its own flags byte (bit 0: two bytes a character).
class StringReader
{
public:
    // The record starts with a 2-byte character count; fewer than 3 bytes leaves an empty text
    // that complete() reports as done.
    void start(const unsigned char *p, size_t n)
    {
        m_left = 0;
        m_text.clear();
        m_pendingHigh = 0;
        if (n < 3) return;
        m_left = u16(p);
        piece(p + 2, n - 2);
    }
    // Each piece carries its own width flag, so one string may switch between 1- and 2-byte
    // characters across CONTINUE records.
    void piece(const unsigned char *p, size_t n)
    {
        if (n == 0 || m_left == 0) return;
        const bool wide = p[0] & 1;
        ++p;
        --n;
        while (m_left > 0 && n >= (wide ? 2u : 1u)) {
            std::uint32_t c = wide ? u16(p) : p[0];
            p += wide ? 2 : 1;
            n -= wide ? 2 : 1;
            --m_left;
            // A high surrogate is held until the next unit arrives: D83D followed by DE00 gives
            // 0x1F600. A low surrogate with nothing pending is dropped.
            if (c >= 0xD800 && c < 0xDC00) {
                m_pendingHigh = c;
                continue;
            }
            if (c >= 0xDC00 && c < 0xE000) {
                if (!m_pendingHigh) continue;
                c = 0x10000 + ((m_pendingHigh - 0xD800) << 10) + (c - 0xDC00);
            }
            m_pendingHigh = 0;
            xml::appendUtf8(m_text, c);
        }
    }
    // True only once every announced character has been read; a text cut short is never assigned
    // to a formula.
    bool complete() const { return m_left == 0; }
    std::string take() { return std::move(m_text); }

private:
    unsigned m_left = 0;
    std::uint32_t m_pendingHigh = 0;
    std::string m_text;
};

// Maps the error code of a cached result to its display text; an unknown code also gives "#N/A".
const char *errorText(unsigned code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return "#N/A";
    }
}

// Walks one sheet substream from the byte offset at; fails on a bad BOF or on too many merges.
bool readSheet(const std::vector<unsigned char> &stream, size_t at, SheetRecords *out)
{
    Records r(stream, at);
    if (!r.next() || r.type != Bof || r.length < 4 || u16(r.data) != 0x0600) return false;
    int depth = 1; // charts inside the sheet bring their own BOF and EOF
    StringReader string;
    bool inString = false;
    // The formula whose text result the next STRING record holds.
    size_t awaiting = SIZE_MAX;
    // The loop ends at the EOF that matches the sheet's own BOF, or when the records run out.
    while (depth > 0 && r.next()) {
        if (r.type == Bof) {
            ++depth;
            continue;
        }
        if (r.type == Eof) {
            --depth;
            continue;
        }
        // Records inside nested substreams, such as embedded charts, are ignored.
        if (depth != 1) continue;
        if (r.type == Continue) {
            if (inString) string.piece(r.data, r.length);
            continue;
        }
        // Any record other than CONTINUE closes a pending string, which is stored only if all its
        // characters arrived.
        if (inString) {
            inString = false;
            if (awaiting < out->formulas.size() && string.complete()) {
                FormulaCell &f = out->formulas[awaiting];
                f.text = string.take();
                f.kind = f.text.empty() ? FormulaCell::Kind::Empty : FormulaCell::Kind::Text;
            }
            awaiting = SIZE_MAX;
        }
        switch (r.type) {
        case Formula: {
            if (r.length < 20) break;
            awaiting = SIZE_MAX;
            FormulaCell f;
            f.row = u16(r.data);
            f.column = u16(r.data + 2);
            // Columns at 256 or beyond are dropped.
            if (f.column >= 256) break;
            const unsigned char *v = r.data + 6;
            // When the top two bytes are 0xFFFF, the eight bytes are a tagged value rather than a
            // number: byte 0 selects the kind and byte 2 holds the boolean or the error code.
            if (u16(v + 6) == 0xFFFF) {
                switch (v[0]) {
                case 0:
                    f.kind = FormulaCell::Kind::Missing; // until its STRING record comes
                    // This is the index the formula will take once it is pushed below.
                    awaiting = out->formulas.size();
                    break;
                case 1:
                    f.kind = FormulaCell::Kind::Text;
                    f.text = v[2] ? "TRUE" : "FALSE";
                    break;
                case 2:
                    f.kind = FormulaCell::Kind::Text;
                    f.text = errorText(v[2]);
                    break;
                case 3:
                    f.kind = FormulaCell::Kind::Empty;
                    break;
                default:
                    f.kind = FormulaCell::Kind::Missing;
                    break;
                }
            } else {
                // Otherwise the eight bytes are a little-endian double, and a NaN or an infinity
                // becomes Missing.
                const std::uint64_t bits = std::uint64_t(u32(v)) | std::uint64_t(u32(v + 4)) << 32;
                std::memcpy(&f.number, &bits, 8);
                if (!std::isfinite(f.number)) f.kind = FormulaCell::Kind::Missing;
            }
            out->formulas.push_back(std::move(f));
            break;
        }
        case String:
            // A STRING record counts only when the formula just read is waiting for one.
            if (awaiting != SIZE_MAX) {
                string.start(r.data, r.length);
                inString = true;
            }
            break;
        case MergedCells: {
            if (r.length < 2) break;
            // The stated count is capped by how many 8-byte ranges the record length can hold.
            const size_t count = std::min<size_t>(u16(r.data), (r.length - 2) / 8);
            for (size_t i = 0; i < count; ++i) {
                const unsigned char *m = r.data + 2 + 8 * i;
                Merge merge{u16(m), u16(m + 2), u16(m + 4), u16(m + 6)};
                // Reversed ranges, columns past 255 and single-cell ranges are skipped.
                if (merge.firstRow > merge.lastRow || merge.firstColumn > merge.lastColumn ||
                    merge.lastColumn >= 256 ||
                    (merge.firstRow == merge.lastRow && merge.firstColumn == merge.lastColumn))
                    continue;
                // Going over maxMerges fails the whole sheet.
                if (out->merges.size() >= maxMerges) return false;
                out->merges.push_back(merge);
            }
            break;
        }
        default:
            // Array and shared formula records may stand between a formula and its STRING.
            if (r.type != 0x0221 && r.type != 0x04BC && r.type != 0x0236) awaiting = SIZE_MAX;
            break;
        }
    }
    // A string still open when the loop ends is stored in the same way.
    if (inString && awaiting < out->formulas.size() && string.complete()) {
        FormulaCell &f = out->formulas[awaiting];
        f.text = string.take();
        f.kind = f.text.empty() ? FormulaCell::Kind::Empty : FormulaCell::Kind::Text;
    }
    // One result per cell, in the order the cells are read (the last record of a cell wins).
    std::stable_sort(out->formulas.begin(), out->formulas.end(),
                     [](const FormulaCell &a, const FormulaCell &b) {
                         return a.row != b.row ? a.row < b.row : a.column < b.column;
                     });
    // Stable sorting keeps equal cells in read order, so the replacement below keeps the last
    // result: with two results at row 3, column 1, the second wins.
    std::vector<FormulaCell> unique;
    unique.reserve(out->formulas.size());
    for (FormulaCell &f : out->formulas) {
        if (!unique.empty() && unique.back().row == f.row && unique.back().column == f.column)
            unique.back() = std::move(f);
        else
            unique.push_back(std::move(f));
    }
    out->formulas = std::move(unique);
    return true;
}

} // namespace

// Resets out, opens the container and reads its "Workbook" stream; index counts among sheetCount
// sheets.
bool readSheetRecords(const unsigned char *data, size_t size, unsigned index, unsigned sheetCount,
                      SheetRecords *out)
{
    *out = SheetRecords();
    CompoundFile file(data, size);
    std::vector<unsigned char> stream;
    if (!file.open() || !file.stream("Workbook", &stream)) return false;

    // The globals: the sheets' positions in the stream.
    struct Sheet
    {
        std::uint32_t position;
        unsigned type;
    };
    std::vector<Sheet> sheets;
    Records r(stream, 0);
    if (!r.next() || r.type != Bof || r.length < 4 || u16(r.data) != 0x0600) return false;
    // Scans the global records up to their EOF; an encrypted workbook fails, and each BoundSheet
    // gives a 4-byte stream offset and a type byte.
    while (r.next() && r.type != Eof) {
        if (r.type == FilePass) return false;
        if (r.type == BoundSheet && r.length >= 6) sheets.push_back({u32(r.data), r.data[5]});
    }
    if (sheets.size() != sheetCount) {
        // The library may count worksheets only.
        sheets.erase(std::remove_if(sheets.begin(), sheets.end(), [](const Sheet &s) { return s.type != 0; }),
                     sheets.end());
        // If the count still differs after keeping only type-0 sheets, index cannot be mapped, so
        // the read fails.
        if (sheets.size() != sheetCount) return false;
    }
    // A sheet offset beyond the stream fails.
    if (index >= sheets.size() || sheets[index].position >= stream.size()) return false;
    // On failure out is reset, so no partly read sheet is returned.
    if (!readSheet(stream, sheets[index].position, out)) {
        *out = SheetRecords();
        return false;
    }
    return true;
}

} // namespace marqivo::biff
