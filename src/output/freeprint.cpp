// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/freeprint.h"

#include "data/changes.h"
#include "data/inifile.h"
#include "output/reportrenderer.h"

#include <QHash>
#include <cmath>
#include <memory>

namespace marqivo {

namespace {

namespace key {
const QString title = QStringLiteral("标题");
const QString font = QStringLiteral("字体");
const QString paper = QStringLiteral("纸型");
const QString orientation = QStringLiteral("打印方向");
const QString rows = QStringLiteral("行数");
const QString lineStyle = QStringLiteral("线型");
const QString rowHeight = QStringLiteral("调整行高");
const QString columnWidth = QStringLiteral("调整列宽");
const QString fontSize = QStringLiteral("字体大小");
const QString serial = QStringLiteral("是否序号");
const QString save = QStringLiteral("保存配置");
const QString selectAll = QStringLiteral("全选");
const QString fields = QStringLiteral("打印字段");
} // namespace key

int indexIn(const QString &text, int first, int last, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= first && v <= last ? v : fallback;
}

QString flag(bool on)
{
    return on ? printtexts::yes : printtexts::no;
}

const QStringList nameColumns = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("考号"),
                                 QStringLiteral("姓名")};
const QStringList identityColumns = {QStringLiteral("成绩名称"), QStringLiteral("班级"),
                                     QStringLiteral("学号"), QStringLiteral("考号"), QStringLiteral("姓名")};

} // namespace

QString printSettingsPath(const QString &programDirectory)
{
    QString dir = programDirectory;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + printtexts::settingsFile;
}

PrintOptions loadPrintOptions(const QString &path)
{
    PrintOptions o;
    const IniFile ini(path);
    const QStringList keys = ini.keys(printtexts::section);
    auto read = [&](const QString &k, QString &target) {
        if (keys.contains(k)) target = ini.value(printtexts::section, k);
    };
    read(key::title, o.title);
    read(key::font, o.titleFont);
    read(key::rows, o.rowsPerPage);
    read(key::rowHeight, o.rowHeight);
    read(key::columnWidth, o.columnWidth);
    read(key::fontSize, o.fontSize);
    read(key::fields, o.fields);
    if (keys.contains(key::paper))
        o.paperIndex = indexIn(ini.value(printtexts::section, key::paper), 0, 7, 1);
    if (keys.contains(key::orientation))
        o.orientationIndex = indexIn(ini.value(printtexts::section, key::orientation), 0, 1, 1);
    if (keys.contains(key::lineStyle))
        o.lineStyle = indexIn(ini.value(printtexts::section, key::lineStyle), 1, 4, 1);
    o.serial = ini.value(printtexts::section, key::serial) == printtexts::yes;
    o.saveSettings = ini.value(printtexts::section, key::save) == printtexts::yes;
    o.selectAll = ini.value(printtexts::section, key::selectAll) == printtexts::yes;
    return o;
}

bool savePrintOptions(const QString &path, const PrintOptions &o, Changes *changes)
{
    IniFile ini(path);
    const auto written = [changes](bool ok) {
        if (ok) Changes::settings(changes);
        return ok;
    };
    if (!o.saveSettings) return written(ini.setValue(printtexts::section, key::save, printtexts::no));
    const int style = o.lineStyle >= 1 && o.lineStyle <= 4 ? o.lineStyle : 1;
    return written(
        ini.setValues(printtexts::section, {
                                               {key::title, o.title.trimmed()},
                                               {key::fields, o.fields},
                                               {key::font, o.titleFont.trimmed()},
                                               {key::paper, QString::number(o.paperIndex)},
                                               {key::orientation, QString::number(o.orientationIndex)},
                                               {key::rows, o.rowsPerPage.trimmed()},
                                               {key::lineStyle, QString::number(style)},
                                               {key::fontSize, o.fontSize.trimmed()},
                                               {key::serial, flag(o.serial)},
                                               {key::rowHeight, o.rowHeight},
                                               {key::columnWidth, o.columnWidth},
                                               {key::save, printtexts::yes},
                                               {key::selectAll, flag(o.selectAll)},
                                           }));
}

QList<bool> restoreColumnChoice(const QString &stored, int count)
{
    QList<bool> checked(qMax(0, count), true);
    if (stored.isEmpty()) return checked;
    const QStringList parts = stored.split(QLatin1Char(','));
    if (parts.size() != count) return checked;
    for (int i = 0; i < count; ++i)
        checked[i] = parts[i] != QLatin1String("0");
    return checked;
}

QString columnChoiceText(const QList<bool> &checked)
{
    QStringList parts;
    for (bool c : checked)
        parts.append(c ? QStringLiteral("1") : QStringLiteral("0"));
    return parts.join(QLatin1Char(','));
}

QString reportTitle(const QString &exam, const QString &pageCaption)
{
    return exam + pageCaption;
}

int boxNumber(const QString &text)
{
    const double v = textToNumber(text);
    if (!(v > -2e9 && v < 2e9)) return 0;
    return int(v); // toward zero
}

int bodyFontHeight(const QString &fontSizeText)
{
    const int v = boxNumber(fontSizeText);
    return v > 0 ? v : 16;
}

namespace {

struct TitleFont
{
    QString name = QStringLiteral("黑体");
    int size = 22;
};

// "黑体,22": the font name, a comma and the size; empty keeps the default.
TitleFont titleFontOf(const QString &text)
{
    TitleFont font;
    if (text.trimmed().isEmpty()) return font;
    const QStringList parts = text.split(QLatin1Char(','));
    font.name = parts.value(0).trimmed();
    // A font text without a usable size keeps the default size rather than vanishing.
    const int size = boxNumber(parts.value(1));
    if (size > 0) font.size = size;
    return font;
}

// Row 3 holds the title over the content columns 2 .. P + 1.
void placeTitle(ReportTable &t, int span, const QString &title)
{
    t.merge(3, 2, 1, span);
    t.setText(3, 2, title);
    t.setFontAttributes(3, 2, 1, span, fontattr::bold);
    t.setAlignment(3, 2, 1, span, 5);
}

// Row 5 holds the headings: the serial column first when asked for; the name columns are 5 mm
// wider.
void placeHeadings(ReportTable &t, const QList<Cell> &header, const QList<int> &columns,
                   const PrintOptions &o)
{
    const int W = boxNumber(o.columnWidth);
    const int span = int(columns.size()) + (o.serial ? 1 : 0);
    for (int k = 2; k <= span + 1; ++k) {
        QString heading;
        int width = W;
        if (o.serial && k == 2) {
            heading = printtexts::serialHeading;
        } else {
            heading = cellText(header.value(columns[k - (o.serial ? 3 : 2)]));
            if (nameColumns.contains(heading)) width = W + 50;
        }
        t.setText(5, k, heading);
        t.setColumnWidths(k, 1, width);
    }
    t.setRowHeights(5, 1, boxNumber(o.rowHeight));
}

// One report row per data row of the source, numbered when the serial column is on. The rows'
// texts are read from the source as the report is laid out and painted, never all held.
void placeRows(ReportTable &t, const TableRows &source, const QList<int> &columns, const PrintOptions &o)
{
    const int dataRows = qMax(0, source.rowCount - 1);
    t.appendSourceRows(dataRows, boxNumber(o.rowHeight), 2,
                       [read = source.row, columns, serial = o.serial](int i) -> Result<QStringList> {
                           const Result<QList<Cell>> row = read(i + 1);
                           if (!row) return row.failure();
                           QStringList texts;
                           texts.reserve(columns.size() + 1);
                           if (serial) texts.append(QString::number(i + 1));
                           for (int c : columns)
                               texts.append(cellText(row->value(c)));
                           return texts;
                       });
}

// Paper, orientation, margins, page numbers, rows per page; shrunk to the page when the columns
// are wider than it.
void applyPageSettings(ReportTable &t, const PrintOptions &o, int totalWidth)
{
    PrintSettings s = t.printSettings();
    s.paper = (o.paperIndex >= 0 && o.paperIndex <= 7 ? o.paperIndex : 1) + 1;
    s.orientation = o.orientationIndex == 0 ? 0 : 1;
    s.leftMargin = 150;
    s.topMargin = 100;
    s.rightMargin = 100;
    s.bottomMargin = 100;
    s.pageNumberPosition = 5;
    if (!o.rowsPerPage.trimmed().isEmpty()) s.rowsPerPage = qMax(0, boxNumber(o.rowsPerPage));
    t.setPrintSettings(s);
    if (t.printablePageWidth() < totalWidth) {
        s.scale = -1;
        t.setPrintSettings(s);
    }
}

// The lines of the four styles, from the headings down.
void drawLines(ReportTable &t, int lineStyle, int dataRows)
{
    const int R = t.rowCount();
    const int span = t.columnCount() - 1;
    switch (lineStyle) {
    case 2:
        t.addBorders(5, 2, 1, span, 15);
        t.addBorders(5, 2, R - 4, span, 15);
        break;
    case 3:
        t.addBorders(5, 2, R - 4, span, 31);
        break;
    case 4:
        t.addBorders(5, 2, 1, span, 63);
        t.addBorders(6, 2, dataRows, span, 47);
        break;
    default:
        t.addBorders(5, 2, R - 4, span, 63);
        break;
    }
}

void applyFonts(ReportTable &t, const TitleFont &title, const QString &fontSize, int dataRows, int span)
{
    t.setFontName(3, 1, 1, t.columnCount(), title.name);
    t.setFontHeight(3, 1, 1, t.columnCount(), title.size * 5);
    t.setFontHeight(5, 2, dataRows + 1, span, bodyFontHeight(fontSize));
    t.setAlignment(5, 2, dataRows + 1, span, 5);
}

// The widths and heights the teacher typed are where the table starts from; a column whose
// heading or data need more room in the print font is widened to them, and a row lower than its
// font is made higher, so that no text is cut ("4722.5" must not print as "722."). Returns the
// sum of the content columns' widths.
int fitToContent(ReportTable &t, int span)
{
    ReportTextMeasure measure; // texts repeat (numbers, class names): measure each once
    auto extent = [&](const QString &text, const ReportCell &cell) {
        return measure.width(text, cell.fontName, cell.fontAttributes,
                             cell.fontHeight > 0 ? cell.fontHeight : ReportTable::defaultFontHeight);
    };
    // A little over what the text measures: printers and PDF viewers round glyph sizes.
    auto room = [](double textWidth) { return int(std::ceil(textWidth * 1.03 + reportTextRoom)); };
    // Row by row in one pass: the rows of a large source are read as they come.
    QList<int> needed(span + 2, 0);
    for (int c = 2; c <= span + 1; ++c)
        needed[c] = t.columnWidth(c);
    for (int r = 5; r <= t.rowCount(); ++r) {
        const QStringList texts = t.texts(r);
        for (int c = 2; c <= span + 1; ++c) {
            const QString &text = texts.at(c - 1);
            if (text.isEmpty()) continue;
            const ReportCell &format = t.format(r, c);
            needed[c] = qMax(needed[c], room(extent(text, format)));
        }
    }
    int total = 0;
    for (int c = 2; c <= span + 1; ++c) {
        t.setColumnWidths(c, 1, needed[c]);
        total += needed[c];
    }
    for (int r : {3, 5}) {
        const ReportCell &cell = t.format(r, 2);
        const TextExtent line =
            reportTextExtent(QStringLiteral("0"), cell.fontName, cell.fontAttributes,
                             cell.fontHeight > 0 ? cell.fontHeight : ReportTable::defaultFontHeight);
        const int needed = int(std::ceil(line.height + reportLineWidth));
        if (r == 3) {
            if (t.rowHeight(3) < needed) t.setRowHeights(3, 1, needed);
        } else {
            // The headings and every data row share the body font.
            t.raiseRowHeights(5, t.rowCount() - 4, needed);
        }
    }
    return total;
}

// The columns that say whose row it is, repeated on every page of a table too wide for one: the
// serial column and the leading identity columns (成绩名称 … 姓名), or else the first column
// (the class or item of a statistics table).
int namingColumns(const ReportTable &t, int span, bool serial)
{
    int count = serial ? 1 : 0;
    int run = 0;
    while (count + run < span && identityColumns.contains(t.text(5, 2 + count + run)))
        ++run;
    return qMin(span, count + qMax(run, 1));
}

} // namespace

ReportBuild buildReport(const TableRows &source, const QList<int> &columns, const PrintOptions &o)
{
    ReportBuild out;
    if (columns.isEmpty()) {
        out.notice = Notice::info(printtexts::noColumns, printtexts::noColumnsTitle);
        return out;
    }
    const Result<QList<Cell>> header =
        source.rowCount > 0 ? source.row(0) : Result<QList<Cell>>(QList<Cell>());
    if (!header) {
        out.notice = Notice::warning(header.error(), printtexts::readFailedTitle);
        return out;
    }
    ReportTable t = ReportTable::fromTemplate();
    const int span = int(columns.size()) + (o.serial ? 1 : 0);
    const int dataRows = qMax(0, source.rowCount - 1);
    t.insertColumns(1, span);
    placeTitle(t, span, o.title.trimmed());
    placeHeadings(t, *header, columns, o);
    placeRows(t, source, columns, o);
    t.setColumnWidths(1, 1, 1);
    applyFonts(t, titleFontOf(o.titleFont), o.fontSize, dataRows, span);
    const int totalWidth = fitToContent(t, span);
    // A row that could not be read would print empty: nothing is built.
    if (!t.sourceError().isEmpty()) {
        out.notice = Notice::warning(t.sourceError(), printtexts::readFailedTitle);
        return out;
    }
    applyPageSettings(t, o, totalWidth);
    t.setHeaderRows(5);
    t.setRepeatedColumns(namingColumns(t, span, o.serial));
    drawLines(t, o.lineStyle, dataRows);
    out.table = std::move(t);
    return out;
}

namespace {

// The table's rows for a report that reads them later: the copy shares the table's rows and
// keeps them alive as long as the report.
TableRows heldRows(const CellTable &table)
{
    const auto held = std::make_shared<const CellTable>(table);
    TableRows rows = TableRows::of(*held);
    rows.row = [held, read = std::move(rows.row)](int r) { return read(r); };
    return rows;
}

} // namespace

ReportBuild buildReport(const CellTable &source, const QList<int> &columns, const PrintOptions &o)
{
    return buildReport(heldRows(source), columns, o);
}

PrintSetup loadPrintSetup(const QString &settingsPath, int columnCount,
                          const std::optional<QString> &derivedTitle)
{
    PrintSetup setup;
    setup.options = loadPrintOptions(settingsPath);
    if (derivedTitle) setup.options.title = *derivedTitle;
    setup.columns = restoreColumnChoice(setup.options.fields, columnCount);
    return setup;
}

PrintSetup loadPrintSetup(const QString &settingsPath, const CellTable &source,
                          const std::optional<QString> &derivedTitle)
{
    return loadPrintSetup(settingsPath, source.columnCount, derivedTitle);
}

QList<int> chosenColumns(const QList<bool> &checked)
{
    QList<int> columns;
    for (int c = 0; c < checked.size(); ++c)
        if (checked[c]) columns.append(c);
    return columns;
}

ReportBuild buildPageReport(const TableRows &source, const PrintSetup &setup)
{
    return buildReport(source, chosenColumns(setup.columns), setup.options);
}

ReportBuild buildPageReport(const CellTable &source, const PrintSetup &setup)
{
    return buildPageReport(heldRows(source), setup);
}

ReportBuild pageReport(const TableRows &source, const QString &settingsPath, const QString &exam,
                       const QString &pageCaption)
{
    return buildPageReport(source,
                           loadPrintSetup(settingsPath, source.columnCount, reportTitle(exam, pageCaption)));
}

ReportBuild pageReport(const CellTable &source, const QString &settingsPath, const QString &exam,
                       const QString &pageCaption)
{
    return pageReport(heldRows(source), settingsPath, exam, pageCaption);
}

} // namespace marqivo
