// SPDX-License-Identifier: GPL-3.0-or-later
// .csv as a one-sheet workbook: UTF-8 (with or without a byte-order mark), UTF-16 with its mark,
// or GBK/GB18030 as Chinese Excel saves it; which one is decided from the bytes. Fields follow
// RFC 4180 (quotes, doubled quotes, line breaks inside quotes); every cell is text. The file is
// held in memory whole, so its size is bounded, and so are its rows and columns (Excel's).
#include "import/workbook.h"

#include "data/rules.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace marqivo {

namespace {

// 256 MiB. It is checked both before and after reading, because the whole file is held in memory.
constexpr qint64 maxFileSize = 256 * 1024 * 1024;
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;

class CsvReader : public WorkbookReader
{
public:
    // Decodes the whole file into m_text and picks the separator; readSheet parses m_text, so it
    // relies on open having succeeded.
    bool open(const QString &path, QString *error)
    {
        const QString name = QFileInfo(path).fileName();
        // The name drops only the last suffix, so "class.a.csv" gives the sheet "class.a".
        m_sheetName = oneLine(QFileInfo(path).completeBaseName());
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error) *error = workbooktexts::unreadable.arg(name);
            return false;
        }
        if (f.size() > maxFileSize) {
            if (error) *error = workbooktexts::csvTooLarge.arg(name).arg(maxFileSize / (1024 * 1024));
            return false;
        }
        const QByteArray bytes = f.readAll();
        if (bytes.size() > maxFileSize) { // it grew while we looked
            if (error) *error = workbooktexts::csvTooLarge.arg(name).arg(maxFileSize / (1024 * 1024));
            return false;
        }
        // With no mark, strict UTF-8 is tried first and GB18030 only if UTF-8 reports an error, so
        // plain ASCII always reads as UTF-8.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_text = QString::fromUtf8(bytes.mid(3));
        } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                                : QStringConverter::Utf16BE);
            m_text = decoder.decode(bytes.mid(2));
        } else {
            QStringDecoder utf8(QStringConverter::Utf8);
            m_text = utf8.decode(bytes);
            if (utf8.hasError() && !decodeGb18030(bytes, &m_text)) {
                if (error) *error = workbooktexts::notWorkbook.arg(name);
                return false;
            }
        }
        // A file of UTF-16 without a mark, read as UTF-8, decodes its ASCII characters with U+0000
        // between them and is refused here.
        if (m_text.contains(QChar(0))) {
            if (error) *error = workbooktexts::notWorkbook.arg(name);
            return false;
        }
        // Excel's "Unicode text" and some regional settings separate by tab or semicolon.
        const QString firstLine = m_text.left(m_text.indexOf(QLatin1Char('\n')));
        // Only the first line is looked at, and a comma there keeps the comma. Otherwise a tab
        // wins over a semicolon, so "a;b\tc" is tab-separated. Without any newline, indexOf gives
        // -1 and left(-1) takes the whole text.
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
        // Failures thrown while parsing or inside the sink become an error message and a false
        // result.
        try {
            return readChecked(index, sink, progress);
        } catch (const std::bad_alloc &) {
            m_error = workbooktexts::outOfMemory.arg(m_sheetName);
        } catch (const std::exception &) {
            m_error = workbooktexts::sheetDamaged.arg(m_sheetName);
        }
        return false;
    }

private:
    bool readChecked(int index, const CellSink &sink, const ReadProgress &progress)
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
        // Empty fields never reach the sink, so column numbers can skip. A false return from the
        // sink ends the read as a success.
        auto emitField = [&]() {
            if (field.isEmpty()) return true;
            cell.text = field;
            return sink(row, column, cell);
        };
        while (i < n) {
            field.clear();
            // Inside quotes, separators and line breaks are kept, and a doubled quote gives one
            // quote. A quote that never closes takes the rest of the file.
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
            if (!emitField()) return true;
            if (i < n && p[i] == m_separator) {
                ++i;
                // Columns are counted at each separator: 16,384 fields on a row are allowed, and a
                // 16,385th is an error.
                if (++column > maxColumns) {
                    m_error = workbooktexts::tooManyColumns.arg(m_sheetName).arg(maxColumns);
                    return false;
                }
                continue;
            }
            // CR LF, a lone CR or a lone LF each end one row.
            if (i < n && p[i] == QLatin1Char('\r')) ++i;
            if (i < n && p[i] == QLatin1Char('\n')) ++i;
            ++row;
            column = 1;
            // Only more text past the last allowed row is refused, so a final line break after row
            // 1,048,576 is accepted.
            if (row > maxRows && i < n) {
                m_error = workbooktexts::tooManyRows.arg(m_sheetName).arg(maxRows);
                return false;
            }
            // Progress is reported in characters of m_text, every 4096 rows.
            if (progress && row % 4096 == 0) progress(i, n);
        }
        if (progress) progress(n, n);
        return true;
    }

    QString m_text;
    QString m_sheetName;
    QChar m_separator = QLatin1Char(',');
};

} // namespace

std::unique_ptr<WorkbookReader> openCsv(const QString &path, QString *error)
{
    try {
        auto reader = std::make_unique<CsvReader>();
        if (!reader->open(path, error)) return nullptr;
        return reader;
    } catch (const std::bad_alloc &) {
        if (error) *error = workbooktexts::outOfMemory.arg(QFileInfo(path).fileName());
    }
    return nullptr;
}

} // namespace marqivo
