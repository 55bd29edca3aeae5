// SPDX-License-Identifier: GPL-3.0-or-later
// Small workbooks written by the tests: .xlsx parts written through libzip from a cell
// notation, so that every cell type and layout the reader meets can be made exactly.
//   "text"      shared string          "n:95.5"   number        "is:text"   inline string
//   "b:1"       boolean                "f:A1+B1=10" formula with cached number 10
//   "fs:x=abc"  formula with cached text "d:2024-01-02" ISO date  "e:#DIV/0!" error
//   ""          no cell
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <zip.h>

#include "import/importtable.h"
#include "import/workbook.h"

namespace marqivo::test {

using Rows = QList<QStringList>;

// One sheet to write: its tab name and its rows in the cell notation above, with the first row as
// row 1 and the first cell as column A.
struct SheetSpec
{
    QString name;
    Rows rows;
};

// The & is replaced first; otherwise the & of the entities added after it would be escaped again.
// Apostrophes stay, since each use puts the text in element content or in a double-quoted
// attribute.
inline QString xmlEscape(QString s)
{
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

// Builds one worksheet's XML. Shared-string cells add their text to *strings, which writeXlsx
// passes to every sheet, so each index holds across the workbook.
inline QString sheetXml(const Rows &rows, QStringList *strings)
{
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    for (int r = 0; r < rows.size(); ++r) {
        xml += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString spec = rows[r][c];
            if (spec.isEmpty()) continue;
            // Zero-based r and c become a one-based reference: r 1, c 2 gives C2.
            const QString ref = columnLetters(c + 1) + QString::number(r + 1);
            // A kind exists only when a colon follows at least one character. Otherwise, and for
            // any unknown kind, the whole spec, colon included, becomes a shared string.
            const qsizetype colon = spec.indexOf(QLatin1Char(':'));
            const QString kind = colon > 0 ? spec.left(colon) : QString();
            const QString value = colon > 0 ? spec.mid(colon + 1) : spec;
            if (kind == QLatin1String("n"))
                xml += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, value);
            else if (kind == QLatin1String("is"))
                xml += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                           .arg(ref, xmlEscape(value));
            else if (kind == QLatin1String("b"))
                xml += QStringLiteral("<c r=\"%1\" t=\"b\"><v>%2</v></c>").arg(ref, value);
            else if (kind == QLatin1String("f")) {
                // "A1+B1=10" splits into the formula A1+B1 and the cached value 10.
                const QStringList parts = value.split(QLatin1Char('='));
                xml += QStringLiteral("<c r=\"%1\"><f>%2</f><v>%3</v></c>")
                           .arg(ref, xmlEscape(parts[0]), parts[1]);
            } else if (kind == QLatin1String("fs")) {
                const QStringList parts = value.split(QLatin1Char('='));
                xml += QStringLiteral("<c r=\"%1\" t=\"str\"><f>%2</f><v>%3</v></c>")
                           .arg(ref, xmlEscape(parts[0]), xmlEscape(parts[1]));
            } else if (kind == QLatin1String("d"))
                xml += QStringLiteral("<c r=\"%1\" t=\"d\"><v>%2</v></c>").arg(ref, value);
            else if (kind == QLatin1String("e"))
                xml += QStringLiteral("<c r=\"%1\" t=\"e\"><v>%2</v></c>").arg(ref, xmlEscape(value));
            else {
                // Text seen before, in this sheet or an earlier one, reuses its index; for
                // example, the first 语文 gets 0 and every later 语文 gets 0 too.
                qsizetype index = strings->indexOf(spec);
                if (index < 0) {
                    index = strings->size();
                    strings->append(spec);
                }
                xml += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(index);
            }
        }
        xml += QStringLiteral("</row>");
    }
    return xml + QStringLiteral("</sheetData></worksheet>");
}

// libzip reads its sources only at zip_close, by which time the QByteArray passed here may be
// gone. So the bytes are copied into malloc'd memory that the source owns (last argument 1) and
// frees. ZIP_FL_OVERWRITE lets a later part replace an earlier one of the same name.
inline void addPart(zip_t *z, const char *name, const QByteArray &data)
{
    char *copy = static_cast<char *>(malloc(size_t(data.size())));
    memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
    zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
}

// Removes any old file, then writes the workbook, its relationships, one part per sheet and the
// shared strings. The shared strings part is built after the loop because the sheets fill the list
// as they are written.
inline void writeXlsx(const QString &path, const QList<SheetSpec> &sheets)
{
    QFile::remove(path);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QStringList strings;
    QString workbook = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>");
    QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (int i = 0; i < sheets.size(); ++i) {
        // Relationship ids in reverse, so that workbook order and part order differ.
        const int id = int(sheets.size()) - i;
        workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%3\"/>")
                        .arg(xmlEscape(sheets[i].name))
                        .arg(i + 1)
                        .arg(id);
        rels += QStringLiteral(
                    "<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(id);
        addPart(z, QStringLiteral("xl/worksheets/sheet%1.xml").arg(id).toUtf8().constData(),
                sheetXml(sheets[i].rows, &strings).toUtf8());
    }
    workbook += QStringLiteral("</sheets></workbook>");
    // The shared strings relationship uses the fixed id rIdS, which cannot equal any numbered
    // sheet id.
    rels += QStringLiteral(
        "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    QString sst = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    for (const QString &s : strings)
        sst += QStringLiteral("<si><t>%1</t></si>").arg(xmlEscape(s));
    sst += QStringLiteral("</sst>");
    // The content types part holds no entries.
    addPart(z, "[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>");
    addPart(z, "_rels/.rels",
            "<?xml version=\"1.0\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    addPart(z, "xl/workbook.xml", workbook.toUtf8());
    addPart(z, "xl/_rels/workbook.xml.rels", rels.toUtf8());
    addPart(z, "xl/sharedStrings.xml", sst.toUtf8());
    zip_close(z);
}

// A single sheet named Sheet1.
inline void writeXlsx(const QString &path, const Rows &rows)
{
    writeXlsx(path, {{QStringLiteral("Sheet1"), rows}});
}

// A one-sheet package with the sheet's and the shared strings' XML exactly as given (for files no
// spreadsheet program would write).
inline void writeRawXlsx(const QString &path, const QByteArray &sheetXml,
                         const QByteArray &sharedStrings = {})
{
    QFile::remove(path);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    addPart(z, "[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>");
    addPart(z, "_rels/.rels",
            "<Relationships><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    addPart(z, "xl/workbook.xml",
            "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" "
            "r:id=\"rId1\"/></sheets></workbook>");
    QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                      "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // With no shared strings given, neither the part nor its relationship is written.
    if (!sharedStrings.isEmpty()) {
        rels += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        addPart(z, "xl/sharedStrings.xml", sharedStrings);
    }
    addPart(z, "xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    addPart(z, "xl/worksheets/sheet1.xml", sheetXml);
    zip_close(z);
}

// An OpenDocument spreadsheet whose content.xml holds `tables` (table:table elements, with the
// office, table and text prefixes declared) in its body; `mimetype` false leaves that entry out.
inline void writeOds(const QString &path, const QByteArray &tables, bool mimetype = true)
{
    QFile::remove(path);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // When requested, the mimetype entry is the first entry added to the archive.
    if (mimetype) addPart(z, "mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    addPart(z, "content.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
            "office:version=\"1.3\"><office:body><office:spreadsheet>" +
                tables + "</office:spreadsheet></office:body></office:document-content>");
    // The manifest is an empty element.
    addPart(z, "META-INF/manifest.xml", "<manifest:manifest xmlns:manifest=\"m\"/>");
    zip_close(z);
}

// The five fixed leading columns, then the subjects; with the default three subjects the header
// has eight entries.
inline QStringList header(const QStringList &subjects = {QStringLiteral("语文"), QStringLiteral("数学"),
                                                         QStringLiteral("英语")})
{
    return QStringList{QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                       QStringLiteral("考号"), QStringLiteral("姓名")} +
           subjects;
}

// Why the workbook cannot be imported: the refusal of the open, or else of reading sheet 1 (damage
// the open step does not see shows there); empty text when it can.
inline QString refusalOf(const QString &path)
{
    QString error;
    auto reader = openWorkbook(path, &error);
    if (!reader) return error;
    // Sheet 1 is asked for by the text "1"; a successful read yields an empty text.
    const ReadOutcome read = readImportTable(*reader, QStringLiteral("1"));
    return read.ok ? QString() : read.stop.text;
}

// Truncate drops any earlier content, and the QFile destructor closes the file, flushing the
// bytes, when the function returns.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

} // namespace marqivo::test
