// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/cellstream.h"

#include "data/rules.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace marqivo {

namespace {

// A fraction as its 13-digit number text would give it back; whole numbers stay whole.
double thirteenDigits(double v)
{
    // Infinities, NaN and whole numbers below 1e21 come back unchanged. Any other value is written
    // out by numberText and parsed back with strtod, so the cell holds exactly the double that its
    // shown text reads as.
    if (!std::isfinite(v) || (v == std::floor(v) && std::fabs(v) < 1e21)) return v;
    return std::strtod(numberText(v).toLatin1().constData(), nullptr);
}

// Reads little-endian fields from a byte range; every read checks that the bytes are there.
class Fields
{
public:
    Fields(const char *data, qsizetype size)
        : m_p(reinterpret_cast<const unsigned char *>(data)), m_left(size)
    {
    }
    // take points m_at at the bytes it took. The comma expression stores the value and then yields
    // true; on a short read, *v is left as it was and the result is false.
    bool u8(quint8 *v) { return take(1) && (*v = m_at[0], true); }
    // Little-endian order: m_at[0] is the low byte, so the bytes 0x34 0x12 give 0x1234.
    bool u16(quint16 *v) { return take(2) && (*v = quint16(m_at[0] | m_at[1] << 8), true); }
    bool u32(quint32 *v)
    {
        return take(4) && (*v = quint32(m_at[0]) | quint32(m_at[1]) << 8 | quint32(m_at[2]) << 16 |
                                quint32(m_at[3]) << 24,
                           true);
    }
    // The low half comes first in the stream. The two halves are joined into one 64-bit pattern,
    // and memcpy carries it into the double bit for bit, as an IEEE 754 binary64 value on the
    // usual platforms.
    bool f64(double *v)
    {
        quint32 lo = 0, hi = 0;
        if (!u32(&lo) || !u32(&hi)) return false;
        const quint64 bits = quint64(hi) << 32 | lo;
        std::memcpy(v, &bits, 8);
        return true;
    }
    // *v points into the byte range given to the constructor and is not a copy. It is only good
    // while that buffer is unchanged, so decode turns it into a QString at once.
    bool bytes(quint32 n, const char **v)
    {
        if (!take(qsizetype(n))) return false;
        *v = reinterpret_cast<const char *>(m_at);
        return true;
    }
    // `start` must be the pointer this Fields was built on. decode adds the result to m_pos only
    // once a whole record has been read.
    qsizetype used(const char *start) const { return reinterpret_cast<const char *>(m_p) - start; }

private:
    // Fails without moving when fewer than n bytes are left.
    bool take(qsizetype n)
    {
        if (n > m_left) return false;
        m_at = m_p;
        m_p += n;
        m_left -= n;
        return true;
    }
    const unsigned char *m_p;
    const unsigned char *m_at = nullptr;
    qsizetype m_left;
};

} // namespace

CellStreamDecoder::State CellStreamDecoder::feed(const char *data, qsizetype size)
{
    // Empty feeds after the end are harmless; any real byte after it breaks the stream.
    if (m_state == State::Finished && size > 0) return broken(); // nothing may follow the end
    // Broken is final. After the sink asks to stop, nothing more is decoded either; the state
    // comes back unchanged and the bytes are dropped.
    if (m_state != State::NeedMore || m_stopped) return m_state;
    // Decoded bytes are dropped before new ones are added, so the buffer holds at most one
    // incomplete record besides the new bytes.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(data, size);
    return decode();
}

CellStreamDecoder::State CellStreamDecoder::decode()
{
    using namespace cellstream;
    // The magic is compared only once all its bytes are in; a shorter buffer just waits.
    if (!m_magicSeen) {
        if (m_buffer.size() < magicSize) return m_state;
        if (std::memcmp(m_buffer.constData(), magic, magicSize) != 0) return broken();
        m_magicSeen = true;
        m_pos = magicSize;
    }
    // Each pass decodes one record starting at m_pos. A record cut off at the buffer end returns
    // NeedMore without moving m_pos, so after the next feed appends the rest, it is decoded again
    // from its tag.
    while (m_pos < m_buffer.size() && !m_stopped) {
        const char *start = m_buffer.constData() + m_pos;
        Fields f(start, m_buffer.size() - m_pos);
        quint8 tag = 0;
        // The loop condition leaves at least one byte, so this read cannot fail.
        f.u8(&tag);
        switch (tag) {
        case Sheets: {
            if (m_hasSheets) return broken();
            quint8 mode = 0;
            quint16 count = 0;
            if (!f.u8(&mode) || !f.u16(&count)) return m_state;
            // mode is the date1904 flag and must be 0 or 1. A sheets record with no sheets is
            // broken.
            if (mode > 1 || count == 0) return broken();
            QStringList names;
            for (quint16 i = 0; i < count; ++i) {
                quint16 n = 0;
                const char *text = nullptr;
                if (!f.u16(&n)) return m_state;
                // The length is bounded before its bytes are awaited, so an oversized name breaks
                // the stream at once instead of waiting for data.
                if (n > maxNameBytes) return broken();
                if (!f.bytes(n, &text)) return m_state;
                const QString name = oneLine(QString::fromUtf8(text, n));
                // Unnamed sheets go by their number, as the picker shows them.
                names.append(name.isEmpty() ? QString::number(i + 1) : name);
            }
            // Nothing is stored until every name is complete, so a record cut off midway leaves
            // the decoder as it was and is re-read whole.
            m_names = std::move(names);
            m_date1904 = mode == 1;
            m_hasSheets = true;
            break;
        }
        case Merged: {
            quint32 firstRow = 0, lastRow = 0;
            quint16 firstColumn = 0, lastColumn = 0;
            if (!f.u32(&firstRow) || !f.u16(&firstColumn) || !f.u32(&lastRow) || !f.u16(&lastColumn))
                return m_state;
            // A rectangle is 1-based and inclusive, within the bounds, with first ≤ last, and
            // covers at least two cells. For example (2,1)-(2,1) is broken, while (2,1)-(2,2) is
            // kept.
            if (!m_hasSheets || firstRow < 1 || firstColumn < 1 || lastRow > maxRows ||
                lastColumn > maxColumns || firstRow > lastRow || firstColumn > lastColumn ||
                (firstRow == lastRow && firstColumn == lastColumn) || m_merges.size() >= maxMerges)
                return broken();
            m_merges.push_back({int(firstRow), int(firstColumn), int(lastRow), int(lastColumn)});
            break;
        }
        case Number:
        case Text:
        case DateText:
        case Uncomputed: {
            quint32 row = 0;
            quint16 column = 0;
            if (!f.u32(&row) || !f.u16(&column)) return m_state;
            // Cells must strictly increase: a later row, or the same row with a higher column.
            // m_lastRow starts at 0, so the first cell passes. After (3,5), the cells (3,5) and
            // (2,9) are broken, while (3,6) and (4,1) are accepted.
            if (!m_hasSheets || row < 1 || row > maxRows || column < 1 || column > maxColumns ||
                row < m_lastRow || (row == m_lastRow && column <= m_lastColumn))
                return broken();
            if (tag == Number) {
                double v = 0;
                if (!f.f64(&v)) return m_state;
                // A double is all the format holds: a number from 10^15 on has lost digits.
                setNumberCell(m_cell, thirteenDigits(v));
            } else {
                quint32 n = 0;
                const char *text = nullptr;
                if (!f.u32(&n)) return m_state;
                // Only an uncomputed formula may have empty text; an empty text or date cell is
                // broken.
                if ((n == 0 && tag != Uncomputed) || n > maxTextBytes) return broken();
                if (!f.bytes(n, &text)) return m_state;
                // m_cell is reused for every cell, so each field the sink can read is set again
                // here.
                m_cell.kind = tag == Uncomputed ? WorkbookCell::Kind::Uncomputed : WorkbookCell::Kind::Text;
                m_cell.text = QString::fromUtf8(text, qsizetype(n));
                m_cell.digitsLost = false;
                double serial = 0;
                // A date text that cannot be converted stays a text cell. One that can becomes a
                // number, counted by the sheets record's 1900/1904 flag.
                if (tag == DateText && dateTextToSerial(m_cell.text, m_date1904, &serial))
                    setNumberCell(m_cell, thirteenDigits(serial));
            }
            // The order and m_pos are updated before the sink runs, so a stop leaves the decoder
            // just past this cell. `continue` then skips the shared advance below.
            m_lastRow = row;
            m_lastColumn = column;
            m_pos += f.used(start);
            if (m_sink && *m_sink && !(*m_sink)(int(row), int(column), m_cell)) m_stopped = true;
            continue;
        }
        case Progress: {
            quint32 done = 0, total = 0;
            if (!f.u32(&done) || !f.u32(&total)) return m_state;
            // Progress must keep done ≤ total ≤ maxRows.
            if (done > total || total > maxRows) return broken();
            m_pos += f.used(start);
            if (m_progress && *m_progress) (*m_progress)(done, total);
            continue;
        }
        case End: {
            quint8 outcome = 0;
            if (!f.u8(&outcome)) return m_state;
            // A failure outcome may arrive without a sheets record; Ok may not.
            if (outcome > SheetDamaged || (outcome == Ok && !m_hasSheets)) return broken();
            m_outcome = outcome;
            m_pos += f.used(start);
            // Nothing may follow the end.
            return m_state = m_pos == m_buffer.size() ? State::Finished : State::Broken;
        }
        default:
            return broken();
        }
        // Sheets and merge records reach here and advance past themselves.
        m_pos += f.used(start);
    }
    return m_state;
}

} // namespace marqivo
