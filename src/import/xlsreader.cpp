// SPDX-License-Identifier: GPL-3.0-or-later
// .xls (BIFF8 and the older BIFF versions) through libfreexl. freexl gives dates as text; they
// are turned back into the workbook's serial numbers so that .xls and .xlsx read alike.
#include "import/workbook.h"

#include "data/rules.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdlib>
#include <freexl.h>

namespace marqivo {

namespace {

// A fraction as its 13-digit number text would give it back; whole numbers stay whole.
double thirteenDigits(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
        return v;
    return std::strtod(numberText(v).toLatin1().constData(), nullptr);
}

// An encrypted .xlsx is a compound file holding an "EncryptedPackage" stream.
bool isEncryptedPackage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray marker = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    QByteArray tail;
    while (!f.atEnd()) {
        const QByteArray chunk = tail + f.read(1 << 20);
        if (chunk.contains(marker))
            return true;
        tail = chunk.right(marker.size());
    }
    return false;
}

class XlsReader : public WorkbookReader
{
public:
    ~XlsReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    bool open(const QString &path, QString *error)
    {
        const QString name = QFileInfo(path).fileName();
        auto fail = [&](const QString &text) {
            if (error)
                *error = text;
            return false;
        };
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            if (isEncryptedPackage(path))
                return fail(workbooktexts::encrypted.arg(name));
            if (rc == FREEXL_FILE_NOT_FOUND)
                return fail(workbooktexts::unreadable.arg(name));
            if (rc == FREEXL_INVALID_CFBF_HEADER)
                return fail(workbooktexts::notWorkbook.arg(name));
            return fail(workbooktexts::damaged.arg(name));
        }
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            return fail(workbooktexts::encrypted.arg(name));
        if (freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
            m_date1904 = info == FREEXL_BIFF_DATEMODE_1904;
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
            return fail(workbooktexts::damaged.arg(name));
        for (unsigned int i = 0; i < count; ++i) {
            const char *sheetName = nullptr;
            if (freexl_get_worksheet_name(m_handle, (unsigned short)i, &sheetName) == FREEXL_OK && sheetName)
                m_names.append(QString::fromUtf8(sheetName));
            else
                m_names.append(QString::number(i + 1));
        }
        return true;
    }

    int sheetCount() const override { return int(m_names.size()); }
    QStringList sheetNames() const override { return m_names; }

    bool readSheet(int index, const CellSink &sink, const ReadProgress &progress) override
    {
        const QString sheetName = index >= 0 && index < sheetCount() ? m_names[index] : QString::number(index + 1);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (index < 0 || index >= sheetCount() || freexl_select_active_worksheet(m_handle, (unsigned short)index) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
            m_error = workbooktexts::sheetDamaged.arg(sheetName);
            return false;
        }
        WorkbookCell cell;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK)
                    continue;
                cell.kind = WorkbookCell::Kind::Number;
                cell.text.clear();
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.number = thirteenDigits(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.kind = WorkbookCell::Kind::Text;
                    cell.text = QString::fromUtf8(v.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    const QString text = QString::fromUtf8(v.value.text_value);
                    double serial = 0;
                    if (dateTextToSerial(text, m_date1904, &serial)) {
                        cell.number = thirteenDigits(serial);
                    } else {
                        cell.kind = WorkbookCell::Kind::Text;
                        cell.text = text;
                    }
                    break;
                }
                default:
                    continue;
                }
                if (cell.kind == WorkbookCell::Kind::Text && cell.text.isEmpty())
                    continue;
                if (!sink(int(r) + 1, int(c) + 1, cell))
                    return true;
            }
            if (progress && (r % 1024 == 0 || r + 1 == rows))
                progress(r + 1, rows);
        }
        return true;
    }

private:
    const void *m_handle = nullptr;
    QStringList m_names;
    bool m_date1904 = false;
};

} // namespace

std::unique_ptr<WorkbookReader> openXls(const QString &path, QString *error)
{
    auto reader = std::make_unique<XlsReader>();
    if (!reader->open(path, error))
        return nullptr;
    return reader;
}

} // namespace marqivo
