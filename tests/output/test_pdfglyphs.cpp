// SPDX-License-Identifier: GPL-3.0-or-later
// Printed tables read right: every text of the report lies whole inside the lines of its cell in
// the PDF. The PDF's text layer alone cannot show a cut (clipped glyphs stay in it), so the glyph
// boxes come from poppler's pdftotext and the ruling lines from the page rendered by pdftoppm.
#include <gtest/gtest.h>

#include "output/freeprint.h"
#include "output/reportrenderer.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace marqivo;

namespace {

constexpr int dpi = 200;

struct Word
{
    QString text;
    QRectF box; // pixels of the rendered page
};

struct Segment
{
    double at = 0;           // x of a vertical line, y of a horizontal one
    double from = 0, to = 0; // its extent along the line
};

struct PdfPage
{
    QList<Word> words;
    QList<Segment> verticals, horizontals;
    QSizeF size; // pixels
};

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// The words of every page, from pdftotext -bbox-layout (boxes in points, turned into pixels).
QList<QList<Word>> pdfWords(const QString &pdf)
{
    const QByteArray xhtml =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    QList<QList<Word>> pages;
    QXmlStreamReader xml(xhtml);
    const double k = dpi / 72.0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("page")) {
            pages.append(QList<Word>());
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            const auto a = xml.attributes();
            const QRectF box(QPointF(a.value(QLatin1String("xMin")).toDouble() * k,
                                     a.value(QLatin1String("yMin")).toDouble() * k),
                             QPointF(a.value(QLatin1String("xMax")).toDouble() * k,
                                     a.value(QLatin1String("yMax")).toDouble() * k));
            pages.last().append({xml.readElementText(), box});
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return pages;
}

// Runs of dark pixels at least `minimum` long, along rows (horizontal lines) or columns.
QList<Segment> lines(const QImage &image, bool horizontal, int minimum)
{
    QList<Segment> found;
    const int outer = horizontal ? image.height() : image.width();
    const int inner = horizontal ? image.width() : image.height();
    for (int a = 0; a < outer; ++a) {
        int start = -1;
        for (int b = 0; b <= inner; ++b) {
            const bool dark = b < inner && qGray(horizontal ? image.pixel(b, a) : image.pixel(a, b)) < 160;
            if (dark && start < 0) start = b;
            if (!dark && start >= 0) {
                if (b - start >= minimum) found.append({double(a), double(start), double(b - 1)});
                start = -1;
            }
        }
    }
    return found;
}

QList<PdfPage> readPdf(const QString &pdf, const QString &dir)
{
    QList<PdfPage> pages;
    const QList<QList<Word>> words = pdfWords(pdf);
    for (int i = 0; i < words.size(); ++i) {
        const QString stem = dir + QStringLiteral("/page%1").arg(i + 1);
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-f"), QString::number(i + 1), QStringLiteral("-l"),
                                         QString::number(i + 1), QStringLiteral("-singlefile"), pdf, stem});
        QImage image(stem + QStringLiteral(".pgm"));
        EXPECT_FALSE(image.isNull()) << "page " << i + 1;
        PdfPage page;
        page.words = words[i];
        page.size = image.size();
        // A ruling line runs over several rows or columns of the table; no glyph stroke is that long
        // (the tables below have at least five rows and three columns).
        page.verticals = lines(image, false, int(dpi * 15 / 25.4));  // 15 mm
        page.horizontals = lines(image, true, int(dpi * 25 / 25.4)); // 25 mm
        pages.append(page);
    }
    return pages;
}

// A line crosses the word's box when it lies inside it (beyond a pixel of anti-aliasing) along
// the stretch where both meet.
QString crossing(const Word &w, const PdfPage &page)
{
    constexpr double tolerance = 1.0;
    for (const Segment &v : page.verticals)
        if (v.at > w.box.left() + tolerance && v.at < w.box.right() - tolerance &&
            v.from < w.box.bottom() - tolerance && v.to > w.box.top() + tolerance)
            return QStringLiteral("vertical line at x %1").arg(v.at);
    for (const Segment &h : page.horizontals)
        if (h.at > w.box.top() + tolerance && h.at < w.box.bottom() - tolerance &&
            h.from < w.box.right() - tolerance && h.to > w.box.left() + tolerance)
            return QStringLiteral("horizontal line at y %1").arg(h.at);
    return {};
}

// Inside the table, a word has a line on each of its four sides (line style 1 rules every cell).
bool boxedIn(const Word &w, const PdfPage &page)
{
    const QPointF c = w.box.center();
    bool left = false, right = false, top = false, bottom = false;
    for (const Segment &v : page.verticals) {
        if (v.from > c.y() || v.to < c.y()) continue;
        left = left || v.at <= w.box.left() + 1;
        right = right || v.at >= w.box.right() - 1;
    }
    for (const Segment &h : page.horizontals) {
        if (h.from > c.x() || h.to < c.x()) continue;
        top = top || h.at <= w.box.top() + 1;
        bottom = bottom || h.at >= w.box.bottom() - 1;
    }
    return left && right && top && bottom;
}

CellTable longTable(int columns, int rows)
{
    QStringList header = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                          QStringLiteral("考号"), QStringLiteral("姓名")};
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                                  QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("政治"),
                                  QStringLiteral("历史"), QStringLiteral("地理"), QStringLiteral("生物"),
                                  QStringLiteral("体育"), QStringLiteral("总分"), QStringLiteral("主总")};
    for (int s = 0; header.size() < columns; ++s)
        header << subjects.value(s % subjects.size()) +
                      (s >= subjects.size() ? QString::number(s) : QString());
    header = header.mid(0, columns);
    CellTable t(header);
    const QStringList classes = {QStringLiteral("国际部A班"), QStringLiteral("高三(12)班"),
                                 QStringLiteral("初一.1班")};
    const QStringList names = {QStringLiteral("欧阳娜娜"), QStringLiteral("诸葛亮亮"),
                               QStringLiteral("王一")};
    for (int r = 1; r <= rows; ++r) {
        QList<Cell> row;
        row << QStringLiteral("2024学年第一学期期中考试") << classes[r % 3]
            << QStringLiteral("202401%1").arg(r, 2, 10, QLatin1Char('0'))
            << QStringLiteral("88202401%1").arg(r, 2, 10, QLatin1Char('0')) << names[r % 3];
        for (int c = 5; c < columns; ++c)
            row << (c % 2 ? Cell(4722.5 + r) : Cell(qlonglong(1200 + r)));
        t.appendRow(row.mid(0, columns));
    }
    return t;
}

} // namespace

// Long numbers, student numbers and names in narrow columns, a large font in low rows, a table
// far wider than the page, portrait and landscape: no text is cut, none is lost.
TEST(PdfGlyphs, EveryTextLiesInsideItsCellLines)
{
    if (!haveTool("pdftotext") || !haveTool("pdftoppm"))
        FAIL() << "pdftotext and pdftoppm (Debian package poppler-utils) are needed";
    struct Case
    {
        const char *what;
        int columns, rows, orientation;
        const char *columnWidth, *rowHeight, *fontSize, *rowsPerPage;
        bool serial;
    };
    const Case cases[] = {
        {"defaults", 8, 6, 1, "100", "60", "42", "25", false},
        {"narrow columns the teacher typed", 8, 6, 1, "20", "60", "42", "25", true},
        {"large font in low rows", 7, 6, 0, "100", "30", "80", "25", false},
        {"wider than the page", 30, 12, 0, "100", "60", "42", "6", false},
        {"empty sizes", 6, 15, 1, "", "", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const CellTable source = longTable(c.columns, c.rows);
        PrintOptions o;
        o.title = QStringLiteral("2024学年第一学期期中考试成绩汇总窗口");
        o.orientationIndex = c.orientation;
        o.columnWidth = QString::fromLatin1(c.columnWidth);
        o.rowHeight = QString::fromLatin1(c.rowHeight);
        o.fontSize = QString::fromLatin1(c.fontSize);
        o.rowsPerPage = QString::fromLatin1(c.rowsPerPage);
        o.serial = c.serial;
        QList<int> all;
        for (int i = 0; i < source.columnCount; ++i)
            all << i;
        const ReportBuild built = buildReport(source, all, o);
        ASSERT_TRUE(built.table);
        // Kept in the build folder for a person to look at.
        const QString pdf = QStringLiteral(MARQIVO_BUILD_DIR "/pdfglyphs-%1.pdf").arg(&c - cases);
        ASSERT_TRUE(writeReportPdf(*built.table, pdf));

        const QList<PdfPage> pages = readPdf(pdf, dir.path());
        ASSERT_FALSE(pages.isEmpty());
        QStringList printed;
        for (int p = 0; p < pages.size(); ++p) {
            const PdfPage &page = pages[p];
            ASSERT_FALSE(page.verticals.isEmpty()) << "page " << p + 1;
            ASSERT_FALSE(page.horizontals.isEmpty()) << "page " << p + 1;
            double tableTop = page.size.height(), tableBottom = 0;
            for (const Segment &h : page.horizontals) {
                tableTop = qMin(tableTop, h.at);
                tableBottom = qMax(tableBottom, h.at);
            }
            for (const Word &w : page.words) {
                printed << w.text;
                EXPECT_TRUE(QRectF(QPointF(0, 0), page.size).contains(w.box))
                    << "page " << p + 1 << ": " << w.text.toStdString() << " runs off the paper";
                const QString crossed = crossing(w, page);
                EXPECT_TRUE(crossed.isEmpty()) << "page " << p + 1 << ": " << w.text.toStdString()
                                               << " is cut by a " << crossed.toStdString();
                if (w.box.center().y() > tableTop && w.box.center().y() < tableBottom)
                    EXPECT_TRUE(boxedIn(w, page))
                        << "page " << p + 1 << ": " << w.text.toStdString() << " has no line on some side";
            }
        }
        // Every heading and cell text is printed whole (the headings repeat on each page).
        for (int r = 0; r < source.rowCount(); ++r)
            for (int col = 0; col < source.columnCount; ++col) {
                const QString text = source.text(r, col);
                EXPECT_TRUE(printed.contains(text)) << "missing " << text.toStdString();
            }
        EXPECT_TRUE(printed.contains(o.title)) << "the title is printed whole";
    }
}
