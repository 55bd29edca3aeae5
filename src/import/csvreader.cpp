// SPDX-License-Identifier: GPL-3.0-or-later
// .csv as a one-sheet workbook: UTF-8 (with or without a byte-order mark), UTF-16 with its mark,
// or GBK/GB18030 as Chinese Excel saves it; which one is decided from the bytes. Fields follow
// RFC 4180 (quotes, doubled quotes, line breaks inside quotes); every cell is text.
#include "import/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <iconv.h>

namespace marqivo {

namespace {

bool decodeGbk(const QByteArray &bytes, QString *out)
{
    {
        QStringDecoder decoder("GB18030");
        if (decoder.isValid()) {
            *out = decoder.decode(bytes);
            return !decoder.hasError();
        }
    }
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1))
        return false;
    QByteArray utf8(bytes.size() * 2 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = utf8.data();
    size_t outLeft = size_t(utf8.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return false;
    utf8.resize(utf8.size() - qsizetype(outLeft));
    *out = QString::fromUtf8(utf8);
    return true;
}

class CsvReader : public WorkbookReader
{
public:
    bool open(const QString &path, QString *error)
    {
        const QString name = QFileInfo(path).fileName();
        m_sheetName = QFileInfo(path).completeBaseName();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = workbooktexts::unreadable.arg(name);
            return false;
        }
        const QByteArray bytes = f.readAll();
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_text = QString::fromUtf8(bytes.mid(3));
        } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
            m_text = decoder.decode(bytes.mid(2));
        } else {
            QStringDecoder utf8(QStringConverter::Utf8);
            m_text = utf8.decode(bytes);
            if (utf8.hasError() && !decodeGbk(bytes, &m_text)) {
                if (error)
                    *error = workbooktexts::notWorkbook.arg(name);
                return false;
            }
        }
        if (m_text.contains(QChar(0))) {
            if (error)
                *error = workbooktexts::notWorkbook.arg(name);
            return false;
        }
        // Excel's "Unicode text" and some regional settings separate by tab or semicolon.
        const QString firstLine = m_text.left(m_text.indexOf(QLatin1Char('\n')));
        if (!firstLine.contains(QLatin1Char(','))) {
            if (firstLine.contains(QLatin1Char('\t')))
                m_separator = QLatin1Char('\t');
            else if (firstLine.contains(QLatin1Char(';')))
                m_separator = QLatin1Char(';');
        }
        return true;
    }

    int sheetCount() const override { return 1; }
    QStringList sheetNames() const override { return {m_sheetName}; }

    bool readSheet(int index, const CellSink &sink, const ReadProgress &progress) override
    {
        if (index != 0) {
            m_error = workbooktexts::sheetDamaged.arg(index + 1);
            return false;
        }
        const QChar *p = m_text.constData();
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        int row = 1;
        int column = 1;
        WorkbookCell cell;
        cell.kind = WorkbookCell::Kind::Text;
        QString field;
        auto emitField = [&]() {
            if (field.isEmpty())
                return true;
            cell.text = field;
            return sink(row, column, cell);
        };
        while (i < n) {
            field.clear();
            if (p[i] == QLatin1Char('"')) {
                ++i;
                while (i < n) {
                    if (p[i] == QLatin1Char('"')) {
                        if (i + 1 < n && p[i + 1] == QLatin1Char('"')) {
                            field.append(QLatin1Char('"'));
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field.append(p[i++]);
                }
                // Text after the closing quote belongs to the field as Excel reads it.
                while (i < n && p[i] != m_separator && p[i] != QLatin1Char('\n') && p[i] != QLatin1Char('\r'))
                    field.append(p[i++]);
            } else {
                const qsizetype start = i;
                while (i < n && p[i] != m_separator && p[i] != QLatin1Char('\n') && p[i] != QLatin1Char('\r'))
                    ++i;
                field = QString(p + start, i - start);
            }
            if (!emitField())
                return true;
            if (i < n && p[i] == m_separator) {
                ++i;
                ++column;
                continue;
            }
            if (i < n && p[i] == QLatin1Char('\r'))
                ++i;
            if (i < n && p[i] == QLatin1Char('\n'))
                ++i;
            ++row;
            column = 1;
            if (progress && row % 4096 == 0)
                progress(i, n);
        }
        if (progress)
            progress(n, n);
        return true;
    }

private:
    QString m_text;
    QString m_sheetName;
    QChar m_separator = QLatin1Char(',');
};

} // namespace

std::unique_ptr<WorkbookReader> openCsv(const QString &path, QString *error)
{
    auto reader = std::make_unique<CsvReader>();
    if (!reader->open(path, error))
        return nullptr;
    return reader;
}

} // namespace marqivo
