// SPDX-License-Identifier: GPL-3.0-or-later
// The ReportTable's operations, its pages and its painting.
#include <gtest/gtest.h>

#include "output/freeprint.h"
#include "output/reportrenderer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <functional>

using namespace marqivo;

namespace {

// Builds a template table widened by two columns, with the body rows appended after the template's
// five rows and all five marked as header rows. With these margins the printable area is 2100 −
// 150 − 100 = 1850 wide and 2970 − 100 − 100 = 2770 high, the figures the pagination tests rely
// on.
ReportTable tableWithRows(int bodyRows, int height = 60)
{
    ReportTable t = ReportTable::fromTemplate();
    t.insertColumns(1, 2);
    for (int i = 0; i < bodyRows; ++i)
        t.appendRow(height);
    t.setHeaderRows(5);
    PrintSettings s;
    s.paper = 2;
    s.orientation = 0;
    s.leftMargin = 150;
    s.topMargin = s.rightMargin = s.bottomMargin = 100;
    t.setPrintSettings(s);
    return t;
}

// A two-column source with a name and a score of 80 + r % 20 for each row, so row 1 scores 81 and
// row 20 scores 80.
CellTable source(int rows)
{
    CellTable t(QStringList{QStringLiteral("姓名"), QStringLiteral("语文")});
    for (int r = 1; r <= rows; ++r)
        t.appendRow({QStringLiteral("学生%1").arg(r), 80 + r % 20});
    return t;
}

// Counts the pixels darker than grey 128 in the area. The area is first intersected with the
// image, so a rectangle reaching past an edge only counts the part on the image. QRect's bottom()
// and right() are inclusive, hence the <= bounds.
int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

} // namespace

// Range operations clip ranges that run past the table's edges and ignore ranges that start
// outside it. The fromTemplate values checked first are the base that tableWithRows and the other
// tests build on.
TEST(ReportTable, TemplateAndRangesClippedOrIgnored)
{
    ReportTable t = ReportTable::fromTemplate();
    EXPECT_EQ(t.rowCount(), 5);
    EXPECT_EQ(t.columnCount(), 1);
    EXPECT_EQ(t.rowHeight(1), 25);
    EXPECT_EQ(t.rowHeight(3), 153);
    EXPECT_EQ(t.rowHeight(5), 59);
    EXPECT_EQ(t.columnWidth(1), 1);
    EXPECT_EQ(t.printSettings().leftMargin, 230);
    EXPECT_EQ(t.printSettings().scale, 100);

    t.insertColumns(1, 3);
    EXPECT_EQ(t.columnCount(), 4);
    // Read as row, column, row count, column count, value: rows 4 … 8 clip to 4 … 5 and columns 3
    // … 7 clip to 3 … 4, so cell (5, 4) gets 77 while (3, 2), outside the range, keeps 0.
    t.setFontHeight(4, 3, 5, 5, 77); // extends past: clipped
    EXPECT_EQ(t.cell(5, 4).fontHeight, 77);
    EXPECT_EQ(t.cell(3, 2).fontHeight, 0);
    // These three start at row 6 of 5, column 5 of 4, and row 0, so each is dropped whole rather
    // than clipped or wrapped.
    t.setFontHeight(6, 1, 1, 1, 99); // starts outside: ignored
    t.setFontHeight(1, 5, 1, 1, 99);
    t.setFontHeight(0, 1, 1, 1, 99);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_NE(t.cell(r, c).fontHeight, 99);
    // 15 sets all four border bits, but each cell keeps only the bits on the range's outer edge.
    // Bit 1 lands only on column 3 and bit 4 only on column 4, while bits 2 and 8 land on both
    // because the range is a single row.
    t.addBorders(5, 3, 10, 10, 15); // clipped to rows 5, columns 3 … 4
    EXPECT_EQ(t.cell(5, 3).borders, 1 | 2 | 8);
    EXPECT_EQ(t.cell(5, 4).borders, 2 | 4 | 8);
    // Writing outside the table changes nothing, and reading there gives an empty string.
    t.setText(9, 9, QStringLiteral("x"));
    EXPECT_EQ(t.text(9, 9), QString());

    // Columns inserted inside a merge widen it.
    t.merge(3, 2, 1, 3);
    // The merge covers columns 2 … 4 of row 3. Inserting two columns at column 2 stretches it to
    // width 5 from the same start, while row 4 stays an unmerged 1×1 area.
    t.insertColumns(2, 2);
    EXPECT_EQ(t.mergedArea(3, 2), QRect(2, 3, 5, 1));
    EXPECT_EQ(t.mergedArea(4, 2), QRect(2, 4, 1, 1));
}

// Rows whose texts come from a source take every range operation as rows held in the table do:
// ranges that start before them, inside them or past them, single rows, first and last rows.
TEST(ReportTable, SourceRowsTakeEveryOperationAsHeldRowsDo)
{
    const int body = 12;
    auto textOf = [](int i, int column) { return QStringLiteral("%1-%2").arg(i + 1).arg(column); };
    ReportTable held = ReportTable::fromTemplate(), streamed = ReportTable::fromTemplate();
    held.insertColumns(1, 3);
    streamed.insertColumns(1, 3);
    for (int i = 0; i < body; ++i) {
        // appendRow returns the number of the row it added, which is then filled with the same
        // texts the streamed table gets from its callback.
        const int row = held.appendRow(60);
        for (int c = 2; c <= 4; ++c)
            held.setText(row, c, textOf(i, c));
    }
    // Twelve rows of height 60 whose texts, from column 2 on, come from the callback by 0-based
    // index. They take rows 6 … 17, just as the held rows do.
    streamed.appendSourceRows(body, 60, 2, [&](int i) -> Result<QStringList> {
        return QStringList{textOf(i, 2), textOf(i, 3), textOf(i, 4)};
    });
    ASSERT_EQ(streamed.rowCount(), held.rowCount());

    using Op = std::function<void(ReportTable &)>;
    const struct
    {
        const char *what;
        Op op;
    } ops[] = {
        {"box from the headings down", [](ReportTable &t) { t.addBorders(5, 2, t.rowCount() - 4, 3, 15); }},
        {"lines inside part of the body", [](ReportTable &t) { t.addBorders(8, 2, 4, 3, 48); }},
        {"one body row", [](ReportTable &t) { t.addBorders(10, 3, 1, 1, 63); }},
        {"the last row and past it", [](ReportTable &t) { t.addBorders(17, 2, 9, 9, 31); }},
        {"from the last row on", [](ReportTable &t) { t.setFontHeight(17, 1, 5, 5, 33); }},
        {"fonts over headings and body", [](ReportTable &t) { t.setFontHeight(5, 2, 6, 3, 30); }},
        {"alignment inside", [](ReportTable &t) { t.setAlignment(7, 3, 3, 2, 6); }},
        {"attributes and names",
         [](ReportTable &t) {
             t.setFontAttributes(9, 2, 2, 1, fontattr::bold);
             t.setFontName(6, 4, 20, 1, QStringLiteral("黑体"));
         }},
        {"heights",
         [](ReportTable &t) {
             t.setRowHeights(8, 3, 40);
             t.raiseRowHeights(4, 30, 50);
             t.setRowHeights(17, 1, 90);
         }},
        {"text set on a source row is left alone",
         [](ReportTable &t) {
             // The held table has no source rows and so keeps its own text. On the streamed table,
             // row 7 is a source row, and the test expects the write to leave the source text in
             // place, so both tables must still match.
             if (t.sourceRowCount() == 0) return;
             t.setText(7, 2, QStringLiteral("改"));
         }},
        {"a column inserted inside", [](ReportTable &t) { t.insertColumns(2, 1); }},
        {"ignored ranges",
         [](ReportTable &t) {
             t.addBorders(30, 1, 1, 1, 15);
             // Row 30 is past row 17 and column 9 is past the five columns left after the insert,
             // so both are dropped.
             t.setFontHeight(6, 9, 1, 1, 99);
         }},
    };
    // Each operation is applied on top of all earlier ones to both tables, so after every step the
    // whole table is compared row by row and cell by cell.
    for (const auto &o : ops) {
        o.op(held);
        o.op(streamed);
        ASSERT_EQ(streamed.columnCount(), held.columnCount()) << o.what;
        for (int r = 1; r <= held.rowCount(); ++r) {
            ASSERT_EQ(streamed.rowHeight(r), held.rowHeight(r)) << o.what << " row " << r;
            EXPECT_EQ(streamed.texts(r), held.texts(r)) << o.what << " row " << r;
            for (int c = 1; c <= held.columnCount(); ++c) {
                const ReportCell a = streamed.cell(r, c), b = held.cell(r, c);
                ASSERT_TRUE(a.text == b.text && a.fontName == b.fontName && a.fontHeight == b.fontHeight &&
                            a.fontAttributes == b.fontAttributes && a.alignment == b.alignment &&
                            a.borders == b.borders)
                    << o.what << " cell " << r << "," << c;
            }
        }
    }
    // A row appended after source rows is still added at the end of the table.
    EXPECT_EQ(streamed.appendRow(60), streamed.rowCount()) << "source rows stay the last rows";
}

TEST(ReportPagination, HeaderRowsRepeatAndRowsPerPageSplitsTheBody)
{
    struct Case
    {
        int rows, height, rowsPerPage, scale;
        QList<int> pageSizes;
    };
    // A4 portrait: 2770 printable height, of which the header rows take 287.
    const Case cases[] = {
        {60, 60, 25, 100, {25, 25, 10}}, {25, 60, 25, 100, {25}}, {0, 60, 25, 100, {0}}, // headings only
        {60, 60, 0, 100, {41, 19}},   // as many as fit: (2770 - 287) / 60 = 41.4
        {10, 0, 0, 100, {10}},        // zero heights: all on one page
        {60, 60, 100, 100, {41, 19}}, // a rows-per-page larger than fits breaks at the page end
        {60, 60, 0, 50, {60}},        // half size: twice as many rows fit
    };
    // Each case sets rows per page and scale on the shared setup. For example, with 0 per page,
    // (2770 − 287) / 60 gives 41 rows, leaving 19 for page 2. At scale 50, 82 fit, so all 60 go on
    // one page, and an empty body still gives one page.
    for (const Case &c : cases) {
        ReportTable t = tableWithRows(c.rows, c.height);
        PrintSettings s = t.printSettings();
        s.rowsPerPage = c.rowsPerPage;
        s.scale = c.scale;
        t.setPrintSettings(s);
        const ReportPagination pages(t);
        QList<int> sizes;
        // Body rows start at row 6, after the five header rows. Each page must continue exactly
        // where the last one stopped, and the check after the loop requires every body row to be
        // placed once.
        int next = 6;
        for (int p = 0; p < pages.pageCount(); ++p) {
            const QList<int> rows = pages.bodyRows(p);
            sizes.append(int(rows.size()));
            for (int r : rows)
                EXPECT_EQ(r, next++);
        }
        EXPECT_EQ(next, 6 + c.rows);
        EXPECT_EQ(sizes, c.pageSizes) << c.rows << " rows, " << c.rowsPerPage << " per page";
    }
}

TEST(ReportPagination, ScaleToFitShrinksToThePrintableWidth)
{
    ReportTable t = tableWithRows(3);
    // Columns 2 and 3 of 1850 each, plus the template's column of width 1, make 3701. The expected
    // fit-to-width zoom is therefore 1850 / 3701, a little under one half.
    t.setColumnWidths(2, 2, 1850); // 3701 wide on 1850
    PrintSettings s = t.printSettings();
    s.scale = -1;
    t.setPrintSettings(s);
    EXPECT_NEAR(ReportPagination(t).zoom(), 1850.0 / 3701, 1e-9);
    // A table already narrower than the page keeps zoom 1.
    t.setColumnWidths(2, 2, 100);
    EXPECT_DOUBLE_EQ(ReportPagination(t).zoom(), 1.0) << "never enlarged";
}

// Too wide even at the smallest text: the table goes on over further pages, the name columns
// first on each, every other column on exactly one page of each band of rows.
TEST(ReportPagination, ATableTooWideForThePageContinuesWithItsNamesRepeated)
{
    ReportTable t = ReportTable::fromTemplate();
    t.insertColumns(1, 20);
    t.setColumnWidths(2, 1, 300); // the name
    // Widths total 1 + 300 + 19 × 250 = 5051. A plain fit would zoom to 1850 / 5051 ≈ 0.366, and
    // the zoom expected below is 20 / 42 instead.
    t.setColumnWidths(3, 19, 250);
    for (int i = 0; i < 30; ++i)
        t.appendRow(60);
    for (int c = 2; c <= 21; ++c)
        t.setText(6, c, QStringLiteral("x"));
    t.setFontHeight(5, 2, 31, 20, 42);
    t.setHeaderRows(5);
    t.setRepeatedColumns(1);
    PrintSettings s;
    s.paper = 2;
    s.orientation = 0; // 1850 wide
    s.leftMargin = 150;
    s.topMargin = s.rightMargin = s.bottomMargin = 100;
    s.rowsPerPage = 20;
    s.scale = -1;
    t.setPrintSettings(s);
    const ReportPagination pages(t);
    EXPECT_DOUBLE_EQ(pages.zoom(), 20.0 / 42); // 5051 wide: the text would be smaller than 2 mm
    // The zoom converts the 1850 printable width into table units: 1850 × 42 / 20 ≈ 3885. After
    // the 301 taken by columns 1 and 2, at most 14 columns of 250 fit on a page.
    const double room = 1850 / pages.zoom();
    ASSERT_GT(pages.columnBands(), 1);
    // 30 body rows at 20 per page give two row bands, and each row band is spread over every
    // column band.
    EXPECT_EQ(pages.pageCount(), 2 * pages.columnBands());
    QList<int> seen;
    for (int p = 0; p < pages.columnBands(); ++p) {
        const QList<int> cols = pages.columns(p);
        ASSERT_GE(cols.size(), 3);
        EXPECT_EQ(cols.mid(0, 2), (QList<int>{1, 2})) << "page " << p;
        int width = 0;
        for (int c : cols)
            width += t.columnWidth(c);
        EXPECT_LE(width, room) << "page " << p;
        seen << cols.mid(2);
        EXPECT_EQ(pages.bodyRows(p).first(), 6) << "across first, then down";
    }
    QList<int> all;
    for (int c = 3; c <= 21; ++c)
        all << c;
    // The other columns appear once each, in ascending order, across the bands of the first row
    // band.
    EXPECT_EQ(seen, all);
    EXPECT_EQ(pages.columns(pages.columnBands()), pages.columns(0));
    // The page after the last column band is the first page of the second row band: the same
    // columns again, starting at row 6 + 20 = 26.
    EXPECT_EQ(pages.bodyRows(pages.columnBands()).first(), 26);

    // Names wider than half the page are not repeated.
    t.setColumnWidths(2, 1, 2500);
    // The name column is now wider than half the room, so the second band's second column is
    // expected to be some other column, not column 2.
    const ReportPagination wide(t);
    EXPECT_EQ(wide.columns(1).mid(0, 2), (QList<int>{1, wide.columns(1).at(1)}));
    EXPECT_NE(wide.columns(1).at(1), 2);
}

TEST(ReportPainting, TitleCentredBoxedHeadingsAndPageNumbersOnAnImage)
{
    PrintOptions o;
    o.orientationIndex = 0;
    o.title = QStringLiteral("期中考试成绩汇总窗口");
    o.rowsPerPage = QStringLiteral("10");
    // The column list holds 0-based source columns. With 10 rows per page, 15 rows make 2 pages of
    // 10 and 5.
    const ReportBuild b = buildReport(source(15), {0, 1}, o);
    ASSERT_TRUE(b.table);
    const ReportTable &t = *b.table;
    const ReportPagination pages(t);
    ASSERT_EQ(pages.pageCount(), 2);

    // One image pixel per tenth of a millimetre: A4 portrait is 2100 × 2970.
    for (int page = 0; page < 2; ++page) {
        QImage image(2100, 2970, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The target rectangle is the whole image, so one pixel is one tenth of a millimetre and
        // the coordinates below can be read straight off the page layout.
        paintReportPage(painter, t, pages, page, QRectF(0, 0, 2100, 2970));
        painter.end();
        // Title in row 3 (y 150 … 303), spread around the middle of the columns (x 151 … 401).
        const int titleInk = darkPixels(image, QRect(151, 150, 251, 153));
        EXPECT_GT(titleInk, 500) << page;
        EXPECT_EQ(darkPixels(image, QRect(0, 0, 2100, 140)), 0) << "nothing above the title";
        // The heading row's box: its top line at y 328 from x 151 to 401.
        EXPECT_GT(darkPixels(image, QRect(160, 326, 230, 4)), 400) << page;
        // Page number centred 4 mm under the printable area (y 2870).
        const QRect number(900, 2880, 300, 60);
        EXPECT_GT(darkPixels(image, number), 50) << page;
        // The strip left of x 800 at the page-number height must be blank, so the number must be
        // centred rather than left-aligned.
        EXPECT_EQ(darkPixels(image, QRect(0, 2880, 800, 80)), 0) << page;
    }
}

TEST(ReportPainting, PdfHasOnePagePerReportPageAndIsOnlyWrittenWhole)
{
    QTemporaryDir dir;
    PrintOptions o;
    o.rowsPerPage = QStringLiteral("20");
    const ReportBuild b = buildReport(source(45), {0, 1}, o);
    ASSERT_TRUE(b.table);
    const QString path = dir.filePath(QStringLiteral("报表.pdf"));
    Status written = writeReportPdf(*b.table, path);
    ASSERT_TRUE(written) << written.error().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Counting "/Type /Page" followed by a newline, carriage return or space keeps "/Type /Pages"
    // out of the count. 45 rows at 20 per page give 3 pages.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 3);

    // The folder 没有 does not exist inside the temporary directory, so writing there fails with a
    // non-empty error text.
    written = writeReportPdf(*b.table, dir.filePath(QStringLiteral("没有/报表.pdf")));
    EXPECT_FALSE(written);
    EXPECT_FALSE(written.error().isEmpty());
}

// Counts page objects the same way as the check above, skipping "/Type /Pages".
int pdfPages(const QByteArray &pdf)
{
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "));
}

// A PDF stopped by its progress ends after the page then painted, and leaves the path as it was:
// no file, or the older file untouched.
TEST(ReportPainting, AStoppedPdfLeavesWhatWasAtItsPath)
{
    struct Case
    {
        const char *what;
        QByteArray before; // empty: no file
        int stopAfter;     // 0: never stopped
    };
    const Case cases[] = {
        {"new file, stopped after page 1", {}, 1},
        {"older file, stopped after page 2", "older", 2},
        {"older file, run to the end", "older", 0},
    };
    PrintOptions o;
    o.rowsPerPage = QStringLiteral("20");
    const ReportBuild b = buildReport(source(45), {0, 1}, o);
    ASSERT_TRUE(b.table);
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("报表.pdf"));
        if (!c.before.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        QList<std::pair<int, int>> told;
        const Status writing = writeReportPdf(*b.table, path, [&](int done, int total) {
            told.append({done, total});
            // done runs 1, 2, 3, so returning false when it reaches stopAfter stops after that
            // page. A stopAfter of 0 never matches, and the PDF runs to the end.
            return done != c.stopAfter;
        });
        const bool written = writing.ok();
        const QString error = writing.error();
        QFile f(path);
        if (c.stopAfter == 0) {
            EXPECT_TRUE(written) << c.what;
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.what;
            EXPECT_EQ(pdfPages(f.readAll()), 3) << c.what;
            EXPECT_EQ(told.size(), 3) << c.what;
            continue;
        }
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(error, reportStoppedText) << c.what;
        EXPECT_EQ(told.size(), c.stopAfter) << c.what;
        EXPECT_EQ(told.last(), std::make_pair(c.stopAfter, 3)) << c.what;
        if (c.before.isEmpty()) {
            EXPECT_FALSE(f.exists()) << c.what;
        } else {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.what;
            EXPECT_EQ(f.readAll(), c.before) << c.what;
        }
        const QStringList left = c.before.isEmpty() ? QStringList() : QStringList{QStringLiteral("报表.pdf")};
        // Only the older file, or nothing at all, may remain in the folder, so a stopped write
        // must not leave a partial or temporary file beside the path.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), left)
            << c.what << ": nothing half written beside it";
    }
}

// Chosen pages are painted alone, those past the report left out, and counted as the work.
TEST(ReportPainting, ChosenPagesArePaintedAlone)
{
    struct Case
    {
        const char *ranges; // as a print dialog takes them; "" every page
        int pages;          // of 3
    };
    // Pages outside the report are dropped: "2-9" paints pages 2 and 3, and "5-7" paints none.
    // "3,1-2" still covers all three pages.
    const Case cases[] = {{"", 3}, {"2-3", 2}, {"3", 1}, {"2-9", 2}, {"1,3", 2}, {"3,1-2", 3}, {"5-7", 0}};
    PrintOptions o;
    o.rowsPerPage = QStringLiteral("20");
    const ReportBuild b = buildReport(source(45), {0, 1}, o);
    ASSERT_TRUE(b.table);
    for (const Case &c : cases) {
        const QPageRanges ranges = QPageRanges::fromString(QString::fromLatin1(c.ranges));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QList<std::pair<int, int>> told;
        {
            // The writer lives only inside this block, so it is gone before the buffer is counted.
            QPdfWriter writer(&out);
            writer.setPageLayout(reportPageLayout(*b.table));
            const Status painted = paintReport(
                *b.table, writer, {},
                [&](int done, int total) {
                    told.append({done, total});
                    return true;
                },
                ranges);
            // Painting reports success only when at least one chosen page exists. With none, the
            // progress callback is never called.
            EXPECT_EQ(painted.ok(), c.pages > 0) << c.ranges;
        }
        if (c.pages == 0) {
            EXPECT_TRUE(told.isEmpty()) << c.ranges;
            continue;
        }
        EXPECT_EQ(pdfPages(out.data()), c.pages) << c.ranges;
        ASSERT_EQ(told.size(), c.pages) << c.ranges;
        // The total passed to the progress callback is the number of chosen pages, not the
        // report's 3.
        EXPECT_EQ(told.last(), std::make_pair(c.pages, c.pages)) << c.ranges;
    }
}

TEST(ReportPainting, ABoxedTableIsClosedAtEachPageBreak)
{
    // Styles 2 and 4 draw the table's bottom line only under its last row; a page that ends
    // earlier still gets a closed box. Rows per page 10: page 1 ends at y 100 + 288 + 600 = 988.
    for (int style : {1, 2, 3, 4}) {
        PrintOptions o;
        o.orientationIndex = 0;
        o.lineStyle = style;
        o.rowsPerPage = QStringLiteral("10");
        const ReportBuild b = buildReport(source(15), {0, 1}, o);
        ASSERT_TRUE(b.table);
        const ReportPagination pages(*b.table);
        QImage image(2100, 2970, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintReportPage(painter, *b.table, pages, 0, QRectF(0, 0, 2100, 2970));
        painter.end();
        // A 4-pixel strip around y 988 under the first 230 pixels of the table must hold the
        // closing line for every style.
        EXPECT_GT(darkPixels(image, QRect(160, 986, 230, 4)), 400) << "style " << style;
        // From y 992 down to 2791, nothing may be drawn: no further rows or lines below the break,
        // and the page number sits lower, at 2880.
        EXPECT_EQ(darkPixels(image, QRect(0, 992, 2100, 1800)), 0) << "style " << style;
    }
}
