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

namespace marqivo {

QString workbookCellText(const WorkbookCell &cell)
{
    if (cell.kind == WorkbookCell::Kind::Text) return cell.text;
    // Whole numbers in plain decimal, however long (candidate numbers of 14 digits and more);
    // fractions in the number text.
    const double v = cell.number;
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) return QString::number(qint64(v));
    return numberText(v);
}

double workbookCellNumber(const WorkbookCell &cell)
{
    return cell.kind == WorkbookCell::Kind::Number ? cell.number : textToNumber(cell.text);
}

WorkbookFormat detectWorkbookFormat(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return WorkbookFormat::Unknown;
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) return WorkbookFormat::Xlsx;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return WorkbookFormat::Xls;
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
        if (column > 100000) return 0;
        column = column * 26 + letter;
        ++p;
    }
    if (row) {
        long r = 0;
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
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty())) return false;
    double days = 0;
    if (!m.captured(1).isEmpty()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid()) return false;
        if (date1904) {
            days = QDate(1904, 1, 1).daysTo(date);
        } else {
            // Serial 60 is the 29th of February 1900 that the 1900 date system counts.
            days = QDate(1899, 12, 30).daysTo(date);
            if (date < QDate(1900, 3, 1)) days -= 1;
        }
    }
    double seconds = 0;
    if (!m.captured(4).isEmpty()) {
        seconds = m.captured(4).toInt() * 3600.0 + m.captured(5).toInt() * 60.0 + m.captured(6).toInt();
        if (!m.captured(7).isEmpty()) seconds += (QStringLiteral("0.") + m.captured(7)).toDouble();
    }
    if (serial) *serial = days + seconds / 86400.0;
    return true;
}

} // namespace marqivo
