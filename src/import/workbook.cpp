// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/workbook.h"

#include "data/rules.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <zip.h>

namespace marqivo {

QString workbookCellText(const WorkbookCell &cell)
{
    if (cell.kind == WorkbookCell::Kind::Text) return cell.text;
    if (cell.kind == WorkbookCell::Kind::Uncomputed) return QString();
    if (!cell.text.isEmpty()) return cell.text; // every digit of a long whole number
    // Whole numbers in plain decimal, however long (candidate numbers of 14 digits and more);
    // fractions in the number text.
    const double v = cell.number;
    // Below 2^53 every whole double is exact, so the qint64 conversion prints each digit, e.g.
    // 12345.0 gives "12345".
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) return QString::number(qint64(v));
    if (v == std::floor(v) && std::fabs(v) < 1e21) {
        // Beyond 2^53 a double's last digits are noise: its first 15, then zeros, as the
        // spreadsheet that kept 15 of them shows the number.
        char digits[32];
        // "%.14e" always gives one digit, a point, 14 digits, then "e", a sign and at least two
        // exponent digits. For example, 1.2345678901234567e17 prints as "1.23456789012346e+17",
        // which turns into "123456789012346" followed by 17 − 14 = 3 zeros.
        std::snprintf(digits, sizeof digits, "%.14e", std::fabs(v));
        QString out = v < 0 ? QStringLiteral("-") : QString();
        out += QLatin1Char(digits[0]);
        out += QLatin1String(digits + 2, 14);
        // digits + 17 starts at the exponent's sign, which atoi reads. Since v is at least 2^53
        // here, the exponent is at least 15, so the count of zeros is never negative.
        const int exponent = std::atoi(digits + 17);
        out += QString(exponent - 14, QLatin1Char('0'));
        return out;
    }
    // Fractions, and whole numbers from 1e21 on, take numberText's form.
    return numberText(v);
}

double workbookCellNumber(const WorkbookCell &cell)
{
    switch (cell.kind) {
    case WorkbookCell::Kind::Number:
        return cell.number;
    case WorkbookCell::Kind::Text:
        return textToNumber(cell.text);
    // An Uncomputed cell falls through to 0, as does any other kind.
    case WorkbookCell::Kind::Uncomputed:
        break;
    }
    return 0;
}

namespace {

// The digits of a whole number written as a decimal literal ("202401010101010101",
// "2.02401010101010101E+17", "-12.0"), without leading zeros and with its sign; empty when the
// literal is not one, is not whole, or would be longer than any identifier.
std::string wholeNumberDigits(std::string_view literal, int *significant)
{
    // Surrounding blanks, tabs and line ends are skipped at both ends.
    size_t i = 0;
    const size_t n = literal.size();
    while (i < n && (literal[i] == ' ' || literal[i] == '\t' || literal[i] == '\n' || literal[i] == '\r'))
        ++i;
    size_t end = n;
    while (end > i && (literal[end - 1] == ' ' || literal[end - 1] == '\t' || literal[end - 1] == '\n' ||
                       literal[end - 1] == '\r'))
        --end;
    bool negative = false;
    if (i < end && (literal[i] == '-' || literal[i] == '+')) negative = literal[i++] == '-';
    std::string mantissa; // every digit, the point left out
    int pointAt = -1;
    // Only 64 mantissa digits are gathered; the loop then stops on a digit, so the end check below
    // rejects longer literals.
    for (; i < end && mantissa.size() < 64; ++i) {
        const char c = literal[i];
        if (c >= '0' && c <= '9')
            mantissa += c;
        else if (c == '.' && pointAt < 0)
            pointAt = int(mantissa.size());
        else
            break;
    }
    if (mantissa.empty()) return {};
    // Without a point, every digit lies before it.
    if (pointAt < 0) pointAt = int(mantissa.size());
    int exponent = 0;
    if (i < end && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < end && (literal[i] == '-' || literal[i] == '+')) minus = literal[i++] == '-';
        // "1e" and "1e-" with nothing after are rejected; an exponent above 64 is rejected inside
        // the loop.
        if (i == end) return {};
        for (; i < end && literal[i] >= '0' && literal[i] <= '9'; ++i) {
            exponent = exponent * 10 + (literal[i] - '0');
            if (exponent > 64) return {};
        }
        if (minus) exponent = -exponent;
    }
    // Any character left over, such as a second point or a trailing letter, makes the literal not
    // a number.
    if (i != end) return {};
    // For "2.02401010101010101E+17", the mantissa has 18 digits, the point comes after 1, the
    // exponent is 17, so integerDigits is 18. For "-12.0", it is 2 of the mantissa "120".
    const int integerDigits = pointAt + exponent; // digits before the point once shifted
    if (integerDigits > 40) return {};
    // Whole: every digit after the shifted point is 0.
    for (int k = std::max(integerDigits, 0); k < int(mantissa.size()); ++k) {
        if (mantissa[size_t(k)] != '0') return {};
    }
    std::string digits;
    // When the exponent reaches past the mantissa, zeros pad the integer: "1.5E+3" gives "1500".
    for (int k = 0; k < integerDigits; ++k)
        digits += k < int(mantissa.size()) ? mantissa[size_t(k)] : '0';
    const size_t first = digits.find_first_not_of('0');
    // Zero, and literals with no integer digits, give the empty result.
    if (first == std::string::npos) return {};
    digits.erase(0, first);
    // Significant digits as written: trailing zeros of the mantissa do not count.
    const size_t lead = mantissa.find_first_not_of('0');
    const size_t last = mantissa.find_last_not_of('0');
    *significant = lead == std::string::npos ? 0 : int(last - lead + 1);
    return negative ? '-' + digits : digits;
}

} // namespace

void setNumberCell(WorkbookCell &cell, double value, std::string_view literal)
{
    cell.kind = WorkbookCell::Kind::Number;
    cell.number = value;
    cell.text.clear();
    cell.digitsLost = false;
    // Fractions and magnitudes below 10^15 keep only the double: text stays empty and digitsLost
    // false.
    if (value != std::floor(value) || std::fabs(value) < 1e15) return;
    int significant = 0;
    // Without a literal, significant stays 0, so the cell is marked digitsLost.
    const std::string digits = literal.empty() ? std::string() : wholeNumberDigits(literal, &significant);
    // For example, "123456789012345000" has 15 significant digits and is marked digitsLost, while
    // 18 written digits are kept in text.
    if (significant > 15)
        cell.text = QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    else
        cell.digitsLost = true;
}

namespace {

// An OpenDocument package names its kind in its first entry, "mimetype", stored as it is.
bool isOpenDocumentSpreadsheet(const QString &path)
{
    static const char mimetype[] = "application/vnd.oasis.opendocument.spreadsheet";
    int code = 0;
    // Any failure to open the zip reports "not OpenDocument", so the caller takes the file for
    // .xlsx.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip) return false;
    bool found = false;
    zip_stat_t st;
    zip_stat_init(&st);
    // The entry is read only when its size is known and below 128, so it fits the buffer whole.
    if (zip_stat(zip, "mimetype", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size < 128) {
        if (zip_file_t *f = zip_fopen(zip, "mimetype", 0)) {
            char buffer[128];
            const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
            // Surrounding whitespace is trimmed before the entry is compared with the mimetype.
            found = n > 0 && QByteArray(buffer, int(n)).trimmed() == mimetype;
            zip_fclose(f);
        }
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(zip);
    return found;
}

} // namespace

WorkbookFormat detectWorkbookFormat(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return WorkbookFormat::Unknown;
    const QByteArray head = f.read(8);
    // These are the zip local-entry signature and the end-of-directory signature that begins an
    // empty zip.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return isOpenDocumentSpreadsheet(path) ? WorkbookFormat::Ods : WorkbookFormat::Xlsx;
    // This is the compound file signature.
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return WorkbookFormat::Xls;
    // The extension counts only after no content signature matched, so a zip named .csv is still
    // read as a zip.
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return WorkbookFormat::Csv;
    return WorkbookFormat::Unknown;
}

std::unique_ptr<WorkbookReader> openWorkbook(const QString &path, QString *error)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists() || !info.isFile()) {
        if (error) *error = workbooktexts::missing.arg(name);
        return nullptr;
    }
    QFile probe(path);
    // detectWorkbookFormat answers Unknown when it cannot open the file. Probing first reports an
    // unreadable file as unreadable rather than as "not a workbook".
    if (!probe.open(QIODevice::ReadOnly)) {
        if (error) *error = workbooktexts::unreadable.arg(name);
        return nullptr;
    }
    probe.close();
    switch (detectWorkbookFormat(path)) {
    case WorkbookFormat::Xlsx:
        return openXlsx(path, error);
    case WorkbookFormat::Xls:
        return openXls(path, error);
    case WorkbookFormat::Ods:
        return openOds(path, error);
    case WorkbookFormat::Csv:
        return openCsv(path, error);
    case WorkbookFormat::Unknown:
        break;
    }
    if (error) *error = workbooktexts::notWorkbook.arg(name);
    return nullptr;
}

QString oneLine(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        // Other_Control covers the C0 and C1 controls such as tab, CR and LF. U+2028 and U+2029,
        // the line and paragraph separators, are in other categories, so they are listed here.
        // Each character is replaced one for one, so the length is kept.
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            c = QLatin1Char(' ');
    }
    return out;
}

QString columnLetters(int column)
{
    if (column < 1) return QString();
    QString out;
    while (column > 0) {
        // Column letters have no zero digit, so 1 is taken off before each step. 27 gives m = 0
        // ('A') and leaves 1, then 'A', so "AA". 52 gives 'Z' and leaves 1, so "AZ".
        const int m = (column - 1) % 26;
        out.prepend(QChar(char16_t('A' + m)));
        column = (column - 1) / 26;
    }
    return out;
}

int columnOfReference(const char *reference, int *row)
{
    int column = 0;
    const char *p = reference;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        const int letter = (*p >= 'a' ? *p - 'a' : *p - 'A') + 1;
        // Checking before multiplying keeps column within about 2.6 million; longer letter runs
        // give 0. "AB12" gives 1·26 + 2 = 28 and row 12.
        if (column > 100000) return 0;
        column = column * 26 + letter;
        ++p;
    }
    if (row) {
        long r = 0;
        // Row digits stop being read once r reaches 10^8; with no digits, the row is 0.
        while (*p >= '0' && *p <= '9' && r < 100000000)
            r = r * 10 + (*p++ - '0');
        *row = int(r);
    }
    return column;
}

bool dateTextToSerial(const QString &text, bool date1904, double *serial)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:[T ]?(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?\s*$)"));
    const auto m = pattern.match(text);
    // Both the date and the time part are optional in the pattern, so a blank text matches.
    // Requiring a year or an hour rejects it.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty())) return false;
    double days = 0;
    if (!m.captured(1).isEmpty()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // An impossible date such as 2023-02-30 gives an invalid QDate.
        if (!date.isValid()) return false;
        if (date1904) {
            // The 1904 system counts 1904-01-01 as day 0.
            days = QDate(1904, 1, 1).daysTo(date);
        } else {
            // Serial 60 is the 29th of February 1900 that the 1900 date system counts.
            days = QDate(1899, 12, 30).daysTo(date);
            // 1900-01-01 gives 2 − 1 = 1 and 1900-02-28 gives 59, while 1900-03-01 gives 61. This
            // leaves 60 for the counted 29th of February.
            if (date < QDate(1900, 3, 1)) days -= 1;
        }
    }
    double seconds = 0;
    if (!m.captured(4).isEmpty()) {
        seconds = m.captured(4).toInt() * 3600.0 + m.captured(5).toInt() * 60.0 + m.captured(6).toInt();
        // The fraction digits are read as "0." plus the digits, so ".5" adds half a second.
        if (!m.captured(7).isEmpty()) seconds += (QStringLiteral("0.") + m.captured(7)).toDouble();
    }
    // A time alone gives a fraction of a day, so 12:00 gives 0.5. With a null serial the answer is
    // still returned.
    if (serial) *serial = days + seconds / 86400.0;
    return true;
}

} // namespace marqivo
