// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/absence.h"

#include "data/scorelayout.h"

#include <bit>

namespace marqivo::absence {

const QStringList &markers()
{
    // Never reordered: the position is the code stored in the grades.
    static const QStringList list{
        QStringLiteral("缺考"), QStringLiteral("缺"),   QStringLiteral("作弊"), QStringLiteral("违纪"),
        QStringLiteral("免考"), QStringLiteral("缺席"), QStringLiteral("请假"),
    };
    return list;
}

int codeOf(QStringView text)
{
    // Text longer than 16 characters cannot be a marker, so it is refused before any copying;
    // empty text is no absence either.
    if (text.isEmpty() || text.size() > 16) return 0;
    QString bare;
    bare.reserve(text.size());
    for (QChar c : text) {
        // Drops ordinary whitespace and the ideographic space U+3000 wherever they stand, so a
        // marker typed with spaces between its characters still matches.
        if (!c.isSpace() && c != QChar(0x3000)) bare.append(c);
    }
    if (bare.isEmpty()) return 0;
    const qsizetype at = markers().indexOf(bare);
    // indexOf is 0-based and codes start at 1, so the first marker gives 1 and a miss (-1) gives
    // 0.
    return at < 0 ? 0 : int(at) + 1;
}

QString markerText(int code)
{
    // value() gives the fallback for any index out of range, so code 0, a negative code or a code
    // past the list all show the first marker.
    return markers().value(code - 1, markers().first());
}

namespace {
constexpr quint64 quietNan = 0x7ff8000000000000ull;
constexpr quint64 codeBits = 0xffull;
} // namespace

double blankNumber()
{
    return std::bit_cast<double>(quietNan);
}

double absentNumber(int code)
{
    // The code rides in the low 8 bits of the quiet-NaN pattern, and only its low byte is kept;
    // code 0 gives the same bits as blankNumber.
    return std::bit_cast<double>(quietNan | (quint64(code) & codeBits));
}

int codeOfNumber(double v)
{
    // Only NaN is unequal to itself, so every real score reads as code 0.
    if (v == v) return 0;
    const quint64 bits = std::bit_cast<quint64>(v);
    // A NaN carries a code only when all bits above the low byte match the quiet pattern; a blank
    // gives 0 because its low byte is zero, and a NaN with a sign bit or another payload also
    // gives 0.
    return (bits & ~codeBits) == quietNan ? int(bits & codeBits) : 0;
}

QList<int> scoreRankPairs(const QList<Field> &fields, int firstScore)
{
    QList<int> out;
    for (int i = firstScore; i + 1 < fields.size(); ++i) {
        // The i++ inside skips the rank column just taken, so a rank column is never read as the
        // start of the next pair.
        if (fields[i].type == FieldType::Double && fields[i + 1].type == FieldType::Long) out.append(i++);
    }
    return out;
}

void showInRow(QList<Cell> &row, const QList<Field> &fields)
{
    for (int i = layout::FirstSubjectAt; i + 1 < fields.size() && i + 1 < row.size(); ++i) {
        if (fields[i].type != FieldType::Double || fields[i + 1].type != FieldType::Long) continue;
        const Cell &rank = row[i + 1];
        // Only a NULL score with a negative rank is an absence; a blank has a NULL rank and a
        // ranked score has a rank of at least 1.
        if (row[i].isNull() && !rank.isNull() && cellIsNumber(rank) && rank.toLongLong() < 0) {
            row[i] = Cell(markerText(codeOfRank(rank.toLongLong())));
            row[i + 1] = Cell();
        }
        // Reached only for a matched pair: steps past its rank column, as scoreRankPairs does.
        ++i;
    }
}

void showInTable(CellTable &table, const QList<Field> &fields)
{
    // Starts at 1 to leave the header row untouched.
    for (int r = 1; r < table.rows.size(); ++r)
        showInRow(table.rows[r], fields);
}

} // namespace marqivo::absence
