// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/rules.h"

#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iconv.h>
#include <limits>
#include <numeric>

namespace marqivo {

QString numberText(double value)
{
    if (std::isnan(value) || std::isinf(value)) return QString();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.13g", value);
    QString text = QString::fromLatin1(buffer);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

QString integerText(qint64 value)
{
    return QString::number(value);
}

bool decodeGb18030(const QByteArray &bytes, QString *out)
{
    {
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            *out = decoder.decode(bytes);
            return !decoder.hasError();
        }
    }
    // Qt without ICU knows only the Unicode encodings: the C library converts.
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1)) return false;
    QByteArray utf8(bytes.size() * 2 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = utf8.data();
    size_t outLeft = size_t(utf8.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1)) return false;
    utf8.resize(utf8.size() - qsizetype(outLeft));
    *out = QString::fromUtf8(utf8);
    return true;
}

QString foldFullWidth(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19) // full-width digits
            c = QChar(u - 0xFF10 + '0');
        else if (u == 0xFF0B)
            c = QLatin1Char('+');
        else if (u == 0xFF0D)
            c = QLatin1Char('-');
        else if (u == 0xFF0E)
            c = QLatin1Char('.');
        else if (u == 0xFF45)
            c = QLatin1Char('e');
        else if (u == 0xFF25)
            c = QLatin1Char('E');
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out;
}

namespace {

// Scans the leading number of folded text from position i; returns the end position, or -1.
qsizetype scanNumber(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    auto digit = [&](qsizetype k) { return k < n && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9'); };
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    qsizetype digits = 0;
    while (digit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        qsizetype frac = 0;
        while (digit(j)) {
            ++j;
            ++frac;
        }
        if (digits + frac > 0) i = j, digits += frac;
    }
    if (digits == 0) return -1;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
        if (digit(j)) {
            while (digit(j))
                ++j;
            i = j;
        }
    }
    return i;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

} // namespace

std::optional<double> leadingNumber(const QString &text)
{
    const QString s = foldFullWidth(text);
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    const qsizetype end = scanNumber(s, i);
    if (end < 0) return std::nullopt;
    bool ok = false;
    const double v = s.mid(i, end - i).toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

double textToNumber(const QString &text)
{
    return leadingNumber(text).value_or(0);
}

bool parseWholeNumber(const QString &text, double *value)
{
    const QString s = foldFullWidth(text).trimmed();
    if (s.isEmpty()) return false;
    const qsizetype end = scanNumber(s, 0);
    if (end != s.size()) return false;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    double magnitude = std::fabs(value) * scale + 1e-12;
    const double whole = std::floor(magnitude);
    magnitude = (magnitude - whole >= 0.5) ? whole + 1 : whole;
    const double result = magnitude / scale;
    return value < 0 ? -result : result;
}

std::vector<int> competitionRanks(const std::vector<double> &values)
{
    const size_t n = values.size();
    std::vector<int> ranks(n, 1);
    // Walking from the largest value down, `greater` counts the values that exceed the current
    // one by more than 1e-7; a second pointer trails behind to keep that count right even when
    // nearly equal values form long chains. The order among equal values does not change a rank.
    const bool orderable = std::none_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
    if (orderable && n <= size_t(std::numeric_limits<qint32>::max() / 2)) {
        // Scores take few distinct values: each distinct value is ranked once, through a table
        // of them (open addressing on the value's bits), and its rank given to every row that
        // holds it. -0 and 0 are one value, as they compare.
        struct Distinct
        {
            double value;
            qint32 count;
            qint32 rank;
        };
        std::vector<Distinct> distinct;
        // The table holds twice as many slots as distinct values at least: it stays small (and
        // in the cache) for scores, and grows only for columns of many distinct values.
        size_t capacity = 1024;
        int shift = 64 - 10;
        std::vector<qint32> table(capacity, -1); // index into `distinct`
        auto slotOf = [&](quint64 bits) {
            size_t slot = size_t((bits * 0x9E3779B97F4A7C15ull) >> shift);
            while (table[slot] >= 0 && std::bit_cast<quint64>(distinct[size_t(table[slot])].value) != bits)
                slot = (slot + 1) & (capacity - 1);
            return slot;
        };
        std::vector<qint32> of(n); // each row's distinct value
        for (size_t i = 0; i < n; ++i) {
            const double v = values[i] == 0 ? 0.0 : values[i];
            const quint64 bits = std::bit_cast<quint64>(v);
            size_t slot = slotOf(bits);
            if (table[slot] < 0) {
                if ((distinct.size() + 1) * 2 > capacity) {
                    capacity *= 2;
                    --shift;
                    table.assign(capacity, -1);
                    for (size_t d = 0; d < distinct.size(); ++d)
                        table[slotOf(std::bit_cast<quint64>(distinct[d].value))] = qint32(d);
                    slot = slotOf(bits);
                }
                table[slot] = qint32(distinct.size());
                distinct.push_back({v, 0, 0});
            }
            ++distinct[size_t(table[slot])].count;
            of[i] = table[slot];
        }
        std::vector<qint32> order(distinct.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](qint32 a, qint32 b) { return distinct[size_t(a)].value > distinct[size_t(b)].value; });
        size_t trailing = 0;
        qint64 greater = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            Distinct &d = distinct[size_t(order[k])];
            while (trailing < k && distinct[size_t(order[trailing])].value - d.value > 1e-7)
                greater += distinct[size_t(order[trailing++])].count;
            d.rank = qint32(greater + 1);
        }
        for (size_t i = 0; i < n; ++i)
            ranks[i] = distinct[size_t(of[i])].rank;
        return ranks;
    }
    // A value that is not a number orders with nothing: the stable order as it always was.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] > values[b]; });
    size_t greater = 0;
    for (size_t k = 0; k < n; ++k) {
        const double v = values[order[k]];
        while (greater < k && values[order[greater]] - v > 1e-7)
            ++greater;
        ranks[order[k]] = static_cast<int>(greater) + 1;
    }
    return ranks;
}

QString cellText(const Cell &cell)
{
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return integerText(cell.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(cell.toDouble());
    default:
        return cell.toString();
    }
}

bool cellIsNumber(const Cell &cell)
{
    switch (cell.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace marqivo
