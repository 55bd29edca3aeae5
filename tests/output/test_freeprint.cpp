// SPDX-License-Identifier: GPL-3.0-or-later
// The print settings file, the column choice and building the report from a page's table.
#include <gtest/gtest.h>

#include "data/inifile.h"
#include "output/freeprint.h"
#include "output/reportrenderer.h"

#include <cmath>

#include <QFile>
#include <QTemporaryDir>

using namespace marqivo;

namespace {

// The section that holds every print key. The save test reads it back directly through IniFile.
const QString section = QStringLiteral("高级表格打印");

// Six columns, of which the last, 语名, holds the integer r and 语文 holds 90.5 + r. Row 1 therefore
// shows 91.5, as the title test checks.
CellTable sourceTable(int dataRows = 4)
{
    CellTable t(QStringList{QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("考号"),
                            QStringLiteral("姓名"), QStringLiteral("语文"), QStringLiteral("语名")});
    for (int r = 1; r <= dataRows; ++r)
        t.appendRow({QStringLiteral("期中考试"), QStringLiteral("一班"), QStringLiteral("A%1").arg(r),
                     QStringLiteral("学生%1").arg(r), 90.5 + r, r});
    return t;
}

// Indices 0 to columnCount - 1 in source order, so that every column is printed.
QList<int> allColumns(const CellTable &t)
{
    QList<int> c;
    for (int i = 0; i < t.columnCount; ++i)
        c.append(i);
    return c;
}

// Fails the calling test when nothing was built but still returns an empty ReportTable, so the
// caller keeps running.
ReportTable build(const CellTable &source, const QList<int> &columns, const PrintOptions &o)
{
    ReportBuild b = buildReport(source, columns, o);
    EXPECT_TRUE(b.table.has_value());
    return b.table ? *b.table : ReportTable();
}

// ASSERT_TRUE in a void helper returns only from the helper, so a file that will not open leaves
// the test running with its old content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(PrintSettingsFile, MissingFileOrKeysGiveTheDefaults)
{
    QTemporaryDir dir;
    const QString path = printSettingsPath(dir.path());
    EXPECT_TRUE(path.endsWith(QStringLiteral("/成绩打印信息.ini")));
    // The temporary directory is empty, so the file is missing and every field must come out at
    // its default.
    const PrintOptions o = loadPrintOptions(path);
    EXPECT_EQ(o.title, QStringLiteral("高级表格自由打印"));
    EXPECT_EQ(o.titleFont, QStringLiteral("黑体,22"));
    EXPECT_EQ(o.paperIndex, 1);
    EXPECT_EQ(o.orientationIndex, 1);
    EXPECT_EQ(o.rowsPerPage, QStringLiteral("25"));
    EXPECT_EQ(o.lineStyle, 1);
    EXPECT_EQ(o.rowHeight, QStringLiteral("60"));
    EXPECT_EQ(o.columnWidth, QStringLiteral("100"));
    EXPECT_EQ(o.fontSize, QStringLiteral("42"));
    EXPECT_FALSE(o.serial);
    EXPECT_FALSE(o.saveSettings);
    EXPECT_FALSE(o.selectAll);
    EXPECT_EQ(o.fields, QString());
}

TEST(PrintSettingsFile, StoredValuesAreRestoredAndBadOnesFallBack)
{
    struct Case
    {
        const char *line;
        int paper, orientation, style;
    };
    // Paper 4, orientation 0 and style 3 are kept. Values out of range, non-numeric, empty or
    // negative each fall back to 1, and so does style 0.
    const Case cases[] = {
        {"纸型=4\n打印方向=0\n线型=3\n", 4, 0, 3},
        {"纸型=9\n打印方向=2\n线型=7\n", 1, 1, 1},  // out of range
        {"纸型=abc\n打印方向=\n线型=x\n", 1, 1, 1}, // not numbers
        {"纸型=-1\n打印方向=-1\n线型=0\n", 1, 1, 1},
    };
    QTemporaryDir dir;
    const QString path = printSettingsPath(dir.path());
    for (const Case &c : cases) {
        // Each case rewrites the whole file, so no key carries over from the case before.
        writeFile(path, QByteArray("[高级表格打印]\n") + c.line);
        const PrintOptions o = loadPrintOptions(path);
        EXPECT_EQ(o.paperIndex, c.paper) << c.line;
        EXPECT_EQ(o.orientationIndex, c.orientation) << c.line;
        EXPECT_EQ(o.lineStyle, c.style) << c.line;
    }

    // The title's surrounding spaces are trimmed. The empty 行数 stays empty instead of taking the
    // default 25. 真 and 假 are the stored booleans. 调整列宽 is absent, so it keeps its default of 100.
    writeFile(path, "[高级表格打印]\n标题= 期末 \n字体=宋体,18\n行数=\n是否序号=真\n保存配置=真\n全选=假\n"
                    "打印字段=1,0,1\n调整行高=80\n");
    const PrintOptions o = loadPrintOptions(path);
    EXPECT_EQ(o.title, QStringLiteral("期末"));
    EXPECT_EQ(o.titleFont, QStringLiteral("宋体,18"));
    EXPECT_EQ(o.rowsPerPage, QString()) << "a stored empty value stays empty";
    EXPECT_TRUE(o.serial);
    EXPECT_TRUE(o.saveSettings);
    EXPECT_FALSE(o.selectAll);
    EXPECT_EQ(o.fields, QStringLiteral("1,0,1"));
    EXPECT_EQ(o.rowHeight, QStringLiteral("80"));
    EXPECT_EQ(o.columnWidth, QStringLiteral("100"));
}

TEST(PrintSettingsFile, AMalformedFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const QString path = printSettingsPath(dir.path());
    // The size is given explicitly so that the leading zero byte does not end the data. The [其他]
    // section's 标题 must not be taken for the print title.
    writeFile(path, QByteArray("\x00\x01\xff\xfe garbage = = [[\n标题\n[其他]\n标题=别的\n", 40));
    const PrintOptions o = loadPrintOptions(path);
    EXPECT_EQ(o.title, QStringLiteral("高级表格自由打印"));
    EXPECT_EQ(o.lineStyle, 1);
}

TEST(PrintSettingsFile, SavingWritesEveryKeyOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString path = printSettingsPath(dir.path());
    PrintOptions o;
    o.saveSettings = true;
    // The surrounding spaces are expected to be trimmed on save (see the check of 标题 below).
    o.title = QStringLiteral("  期中考试成绩汇总窗口 ");
    o.fields = QStringLiteral("1,1,0,1");
    o.paperIndex = 0;
    o.orientationIndex = 0;
    o.lineStyle = 3;
    o.rowHeight = QStringLiteral(" 70");
    o.serial = true;
    ASSERT_TRUE(savePrintOptions(path, o));
    const IniFile ini(path);
    // All thirteen keys are written, in this exact order.
    EXPECT_EQ(ini.keys(section),
              (QStringList{QStringLiteral("标题"), QStringLiteral("打印字段"), QStringLiteral("字体"),
                           QStringLiteral("纸型"), QStringLiteral("打印方向"), QStringLiteral("行数"),
                           QStringLiteral("线型"), QStringLiteral("字体大小"), QStringLiteral("是否序号"),
                           QStringLiteral("调整行高"), QStringLiteral("调整列宽"), QStringLiteral("保存配置"),
                           QStringLiteral("全选")}));
    EXPECT_EQ(ini.value(section, QStringLiteral("标题")), QStringLiteral("期中考试成绩汇总窗口"));
    EXPECT_EQ(ini.value(section, QStringLiteral("打印字段")), QStringLiteral("1,1,0,1"));
    EXPECT_EQ(ini.value(section, QStringLiteral("纸型")), QStringLiteral("0"));
    EXPECT_EQ(ini.value(section, QStringLiteral("线型")), QStringLiteral("3"));
    EXPECT_EQ(ini.value(section, QStringLiteral("是否序号")), QStringLiteral("真"));
    EXPECT_EQ(ini.value(section, QStringLiteral("保存配置")), QStringLiteral("真"));
    EXPECT_EQ(ini.value(section, QStringLiteral("全选")), QStringLiteral("假"));
    const PrintOptions back = loadPrintOptions(path);
    EXPECT_EQ(back.lineStyle, 3);
    EXPECT_EQ(back.paperIndex, 0);
    EXPECT_TRUE(back.serial);

    // Unchecked: only 保存配置 changes.
    PrintOptions off;
    off.title = QStringLiteral("别的标题");
    off.lineStyle = 2;
    ASSERT_TRUE(savePrintOptions(path, off));
    EXPECT_EQ(ini.value(section, QStringLiteral("保存配置")), QStringLiteral("假"));
    EXPECT_EQ(ini.value(section, QStringLiteral("标题")), QStringLiteral("期中考试成绩汇总窗口"));
    EXPECT_EQ(ini.value(section, QStringLiteral("线型")), QStringLiteral("3"));
}

TEST(ColumnChoice, RestoredOnlyWhenTheNumberOfPartsMatches)
{
    struct Case
    {
        const char *stored;
        int count;
        QList<bool> expected;
    };
    // An empty stored text checks every column. Any part other than "0" checks its column. A
    // stored choice with another number of parts, here 2 or 4 for 3 columns, is ignored and every
    // column is checked.
    const Case cases[] = {
        {"", 3, {true, true, true}},         {"1,0,1", 3, {true, false, true}},
        {"0,0,0", 3, {false, false, false}}, {"1,x,0", 3, {true, true, false}}, // anything but "0" checks
        {"1,0", 3, {true, true, true}},                                         // another table's choice
        {"1,0,1,0", 3, {true, true, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(restoreColumnChoice(QString::fromUtf8(c.stored), c.count), c.expected) << c.stored;
    // The inverse: a checked column gives "1" and an unchecked one "0", joined by commas.
    EXPECT_EQ(columnChoiceText({true, true, false, true}), QStringLiteral("1,1,0,1"));
    // The title is the exam name followed directly by the window name, with nothing between them.
    EXPECT_EQ(reportTitle(QStringLiteral("期中考试"), QStringLiteral("成绩汇总窗口")),
              QStringLiteral("期中考试成绩汇总窗口"));
}

TEST(BoxNumbers, NonNumericTextCountsAsZeroAndTheBodyFontFallsBackTo16)
{
    struct Case
    {
        const char *text;
        int number, font;
    };
    // boxNumber reads a leading integer: "12abc" gives 12, "55.9" gives 55, " 30 " gives 30,
    // full-width "７０" gives 70, "-5" gives -5, and "1e99" and "abc" give 0. The body font takes
    // the number only when it is positive and otherwise falls back to 16.
    const Case cases[] = {
        {"42", 42, 42},   {"", 0, 16},      {"0", 0, 16},   {"abc", 0, 16},   {"12abc", 12, 12},
        {" 30 ", 30, 30}, {"７０", 70, 70}, {"-5", -5, 16}, {"55.9", 55, 55}, {"1e99", 0, 16},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(boxNumber(QString::fromUtf8(c.text)), c.number) << c.text;
        EXPECT_EQ(bodyFontHeight(QString::fromUtf8(c.text)), c.font) << c.text;
    }
}

TEST(BuildReport, NoColumnChosenBuildsNothing)
{
    // No columns means no table, and a notice with a title and text for the user.
    const ReportBuild b = buildReport(sourceTable(), {}, PrintOptions{});
    EXPECT_FALSE(b.table.has_value());
    EXPECT_EQ(b.notice.text, QStringLiteral("当前没有可打印的内容，请选择要打印的列。"));
    EXPECT_EQ(b.notice.title, QStringLiteral("温馨提示"));
}

TEST(BuildReport, TitleHeadingsWidthsAndData)
{
    PrintOptions o;
    o.title = QStringLiteral(" 期中考试成绩汇总窗口 ");
    // A font of 30 is small enough that no column widens, so the typed widths show as they are.
    o.fontSize = QStringLiteral("30"); // every text fits the widths typed
    const CellTable source = sourceTable();
    // Three chosen columns plus a spacer in column 1 make 4 columns, and 4 data rows after 5
    // header rows make 9 rows. Indices are 1-based: the title is at row 3, column 2, the headings
    // are on row 5 and the data starts on row 6.
    const ReportTable t = build(source, {3, 4, 5}, o); // 姓名 语文 语名
    ASSERT_EQ(t.columnCount(), 4);
    ASSERT_EQ(t.rowCount(), 9);
    EXPECT_EQ(t.headerRows(), 5);
    EXPECT_EQ(t.text(3, 2), QStringLiteral("期中考试成绩汇总窗口"));
    // The title is merged across row 3, from column 2 over the three printed columns.
    EXPECT_EQ(t.mergedArea(3, 4), QRect(2, 3, 3, 1));
    EXPECT_EQ(t.cell(3, 2).fontAttributes, 1);
    EXPECT_EQ(t.cell(3, 2).alignment, 5);
    EXPECT_EQ(t.cell(3, 2).fontName, QStringLiteral("黑体"));
    // The title height is the font size times 5: the default "黑体,22" gives 110, and "宋体,18" in the
    // next test gives 90.
    EXPECT_EQ(t.cell(3, 1).fontHeight, 110);
    EXPECT_EQ(t.text(5, 2), QStringLiteral("姓名"));
    EXPECT_EQ(t.text(5, 3), QStringLiteral("语文"));
    // The spacer column is 1 wide. The first printed column, 姓名, is the typed 100 plus 50, and the
    // others keep 100.
    EXPECT_EQ(t.columnWidth(1), 1);
    EXPECT_EQ(t.columnWidth(2), 150);
    EXPECT_EQ(t.columnWidth(3), 100);
    EXPECT_EQ(t.columnWidth(4), 100);
    EXPECT_EQ(t.rowHeight(3), 153);
    EXPECT_EQ(t.rowHeight(5), 60);
    EXPECT_EQ(t.rowHeight(9), 60);
    EXPECT_EQ(t.text(6, 2), QStringLiteral("学生1"));
    EXPECT_EQ(t.text(6, 3), QStringLiteral("91.5"));
    EXPECT_EQ(t.text(9, 4), QStringLiteral("4"));
    EXPECT_EQ(t.cell(6, 3).fontHeight, 30);
    EXPECT_EQ(t.cell(6, 3).alignment, 5);
    const PrintSettings s = t.printSettings();
    // Paper index 1 maps to paper value 2, and the default orientation index 1 gives orientation
    // 1. Scale 100 means the widths fit the page.
    EXPECT_EQ(s.paper, 2);
    EXPECT_EQ(s.orientation, 1);
    EXPECT_EQ(s.leftMargin, 150);
    EXPECT_EQ(s.topMargin, 100);
    EXPECT_EQ(s.rightMargin, 100);
    EXPECT_EQ(s.bottomMargin, 100);
    EXPECT_EQ(s.pageNumberPosition, 5);
    EXPECT_EQ(s.rowsPerPage, 25);
    EXPECT_EQ(s.scale, 100);
}

TEST(BuildReport, SerialColumnCountsTheRows)
{
    PrintOptions o;
    o.serial = true;
    o.columnWidth = QStringLiteral("80");
    o.fontSize = QStringLiteral("20");
    const ReportTable t = build(sourceTable(4), {0, 4}, o);
    ASSERT_EQ(t.columnCount(), 4);
    // The serial column comes first with the heading 序号 and keeps the typed 80.
    EXPECT_EQ(t.text(5, 2), QStringLiteral("序号"));
    EXPECT_EQ(t.text(5, 3), QStringLiteral("成绩名称"));
    EXPECT_EQ(t.columnWidth(2), 80);
    EXPECT_EQ(t.columnWidth(3), 130);
    EXPECT_EQ(t.columnWidth(4), 80);
    QStringList serials;
    // Data rows 6 to rowCount carry the serials 1 to 4.
    for (int r = 6; r <= t.rowCount(); ++r)
        serials.append(t.text(r, 2));
    EXPECT_EQ(serials, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4")}));
    // The title merge still starts at column 2 and spans the serial column plus the two chosen
    // ones.
    EXPECT_EQ(t.mergedArea(3, 2), QRect(2, 3, 3, 1));
}

TEST(BuildReport, BoxTextsFollowTheirRules)
{
    struct Case
    {
        const char *font, *titleFont, *rowHeight, *columnWidth, *rows;
        int body, titleHeight;
        QString titleName;
        int height, width, rowsPerPage;
    };
    // A height or width the text does not fit in is made just large enough (the cases below with
    // 0): see ColumnsAndRowsWidenToTheirTexts.
    const Case cases[] = {
        {"", "", "abc", "x", "", 16, 110, QStringLiteral("黑体"), 0, 50, 0},
        {"0", "宋体,18", "", "", "abc", 16, 90, QStringLiteral("宋体"), 0, 50, 0},
        {"30", "楷体", "45", "120", "40", 30, 110, QStringLiteral("楷体"), 45, 170, 40},
        {"-3", "黑体,x", "-10", "-20", "-2", 16, 110, QStringLiteral("黑体"), 0, 50, 0},
    };
    for (const Case &c : cases) {
        PrintOptions o;
        o.fontSize = QString::fromUtf8(c.font);
        o.titleFont = QString::fromUtf8(c.titleFont);
        o.rowHeight = QString::fromUtf8(c.rowHeight);
        o.columnWidth = QString::fromUtf8(c.columnWidth);
        o.rowsPerPage = QString::fromUtf8(c.rows);
        const ReportTable t = build(sourceTable(2), {3}, o); // 姓名
        EXPECT_EQ(t.cell(6, 2).fontHeight, c.body) << c.font;
        EXPECT_EQ(t.cell(5, 2).fontHeight, c.body) << c.font;
        EXPECT_EQ(t.cell(3, 2).fontHeight, c.titleHeight) << c.titleFont;
        EXPECT_EQ(t.cell(3, 2).fontName, c.titleName) << c.titleFont;
        // The lowest a row can be is the height of "0" in the body font plus the line width,
        // rounded up. A typed height only raises it, so 45 wins only if it exceeds that line.
        const double line = reportTextExtent(QStringLiteral("0"), {}, 0, c.body).height + reportLineWidth;
        EXPECT_EQ(t.rowHeight(6), qMax(c.height, int(std::ceil(line)))) << c.rowHeight;
        // Widths under 100 may widen to fit 学生1, so only a lower bound holds for them.
        if (c.width >= 100)
            EXPECT_EQ(t.columnWidth(2), c.width) << c.columnWidth;
        else
            EXPECT_GE(t.columnWidth(2), c.width) << c.columnWidth; // 学生1 may need more than 5 mm
        EXPECT_EQ(t.printSettings().rowsPerPage, c.rowsPerPage) << c.rows;
    }
}

// The widths typed are where a column starts; a column whose heading or data need more room in
// the print font is widened to it, and a row lower than its font is made higher, so that no text
// has to be cut. Columns whose texts fit keep the width typed.
TEST(BuildReport, ColumnsAndRowsWidenToTheirTexts)
{
    CellTable source(QStringList{QStringLiteral("成绩名称"), QStringLiteral("学号"), QStringLiteral("总分"),
                                 QStringLiteral("语名")});
    // The long exam name, the eight-digit number and 4722.5 are the texts that can outgrow a typed
    // width.
    source.appendRow(
        {QStringLiteral("2024学年第一学期期中考试"), QStringLiteral("20240101"), 4722.5, qlonglong(3)});
    const struct
    {
        const char *width, *rowHeight, *fontSize;
    } cases[] = {{"100", "60", "42"}, {"20", "10", "42"}, {"300", "60", "80"}, {"100", "", ""}};
    for (const auto &c : cases) {
        PrintOptions o;
        o.columnWidth = QString::fromLatin1(c.width);
        o.rowHeight = QString::fromLatin1(c.rowHeight);
        o.fontSize = QString::fromLatin1(c.fontSize);
        const ReportTable t = build(source, {0, 1, 2, 3}, o);
        // The expected font and typed width are derived with the same functions that the builder
        // uses.
        const int body = bodyFontHeight(o.fontSize);
        const int typed = boxNumber(o.columnWidth);
        for (int col = 2; col <= 5; ++col) {
            // The first printed column, column 2 after the spacer, starts 50 wider than typed.
            const int start = typed + (col == 2 ? 50 : 0);
            double needed = 0;
            // The need is the widest text among the heading and data rows, plus reportTextRoom.
            for (int r = 5; r <= t.rowCount(); ++r)
                needed = qMax(needed, reportTextExtent(t.text(r, col), {}, 0, body).width + reportTextRoom);
            EXPECT_GE(t.columnWidth(col), needed) << c.width << " column " << col;
            // A column whose need is clearly below its start keeps the start exactly. Any other
            // column is widened, but to no more than 5% over its need plus 1.
            if (needed < start * 0.95) // plainly fits
                EXPECT_EQ(t.columnWidth(col), start) << c.width << " column " << col;
            else
                EXPECT_LE(t.columnWidth(col), qMax(double(start), needed * 1.05 + 1))
                    << c.width << " column " << col;
        }
        const double line = reportTextExtent(QStringLiteral("0"), {}, 0, body).height + reportLineWidth;
        for (int r = 5; r <= t.rowCount(); ++r)
            EXPECT_GE(t.rowHeight(r), qMax(line, double(boxNumber(o.rowHeight)))) << c.rowHeight;
        // The title row is at least as high as "0" in 黑体 with attribute 1 at height 110.
        EXPECT_GE(t.rowHeight(3),
                  reportTextExtent(QStringLiteral("0"), QStringLiteral("黑体"), 1, 110).height);
        // The page's scale follows the widths as widened.
        int total = 0;
        for (int col = 2; col <= 5; ++col)
            total += t.columnWidth(col);
        // The sum leaves out the width-1 spacer. The scale is 100 while the printed columns fit
        // the printable width, and -1 otherwise.
        EXPECT_EQ(t.printSettings().scale, total > t.printablePageWidth() ? -1 : 100);
    }
    // 4722.5 at 4.2 mm needs more than the 10 mm typed: it is not left to be cut.
    PrintOptions o;
    // With the default typed width of 100 and font "42", the score 4722.5 needs more than 100.
    EXPECT_GT(build(source, {2}, o).columnWidth(2), 100);
}

TEST(BuildReport, PaperOrientationAndScaleToFit)
{
    // Six columns: 成绩名称, 班级, 考号 and 姓名 are W + 50 wide, 语文 and 语名 W.
    struct Case
    {
        int paper, orientation;
        const char *width;
        int paperValue, printable, scale;
    };
    // At W = 100 the width is 4 × 150 + 2 × 100 = 800, which fits 2720. At W = 400 it is 4 × 450 +
    // 800 = 2600, over 1850, so the scale is -1. At W = 250 it is 1700, within 1850. At W = 600 it
    // is 3800, within 3950. The 32K portrait case's 800 is over 720.
    const Case cases[] = {
        {1, 1, "100", 2, 2720, 100}, // A4 landscape, 800 wide
        {1, 0, "400", 2, 1850, -1},  // A4 portrait, 2600 wide
        {1, 0, "250", 2, 1850, 100}, // 1700 wide
        {0, 1, "600", 1, 3950, 100}, // A3 landscape, 3800 wide
        {7, 0, "100", 8, 720, -1},   // 32K portrait, 800 wide
        {6, 1, "100", 7, 1900, 100}, // 16K landscape
    };
    for (const Case &c : cases) {
        PrintOptions o;
        o.paperIndex = c.paper;
        o.orientationIndex = c.orientation;
        o.columnWidth = QString::fromUtf8(c.width);
        const CellTable source = sourceTable(2);
        const ReportTable t = build(source, allColumns(source), o);
        EXPECT_EQ(t.printSettings().paper, c.paperValue) << c.paper;
        EXPECT_EQ(t.printSettings().orientation, c.orientation) << c.paper;
        EXPECT_EQ(t.printablePageWidth(), c.printable) << c.paper;
        EXPECT_EQ(t.printSettings().scale, c.scale) << c.paper << " " << c.width;
    }
    // The default paper in portrait has 1850 printable. A single column typed at exactly 1850
    // still fits, so equality counts as fitting; 1851 does not.
    PrintOptions edge;
    edge.orientationIndex = 0;
    edge.columnWidth = QStringLiteral("1850");
    EXPECT_EQ(build(sourceTable(1), {4}, edge).printSettings().scale, 100)
        << "exactly the printable width fits";
    edge.columnWidth = QStringLiteral("1851");
    EXPECT_EQ(build(sourceTable(1), {4}, edge).printSettings().scale, -1);
}

TEST(BuildReport, LineStyles)
{
    // Borders of a 2 × 2 table (headings in row 5, data in rows 6 and 7, columns 2 and 3).
    // Each expectation lists the sides of a cell: L T R B.
    struct Side
    {
        int row, column;
        const char *sides;
    };
    struct Case
    {
        int style;
        QList<Side> cells;
    };
    // Border bits are L = 1, T = 2, R = 4, B = 8. Style 1 boxes every cell. Style 2 frames the
    // headings and draws only the outer sides of the data, closing the last row. Style 3 draws a
    // line over and under each row with only the outer sides. Style 4 draws every vertical line
    // and horizontal lines only at the headings and the bottom.
    const Case cases[] = {
        {1, {{5, 2, "LTRB"}, {5, 3, "LTRB"}, {6, 2, "LTRB"}, {7, 3, "LTRB"}}},
        {2, {{5, 2, "LTB"}, {5, 3, "TRB"}, {6, 2, "L"}, {6, 3, "R"}, {7, 2, "LB"}, {7, 3, "RB"}}},
        {3, {{5, 2, "LTB"}, {5, 3, "TRB"}, {6, 2, "LTB"}, {6, 3, "TRB"}, {7, 2, "LTB"}}},
        {4, {{5, 2, "LTRB"}, {5, 3, "LTRB"}, {6, 2, "LTR"}, {6, 3, "LTR"}, {7, 2, "LRB"}, {7, 3, "LRB"}}},
        {0, {{5, 2, "LTRB"}, {7, 3, "LTRB"}}}, // none selected draws style 1
    };
    for (const Case &c : cases) {
        PrintOptions o;
        o.lineStyle = c.style;
        const ReportTable t = build(sourceTable(2), {3, 4}, o);
        for (const Side &s : c.cells) {
            const int b = t.cell(s.row, s.column).borders;
            QString sides;
            if (b & 1) sides += QLatin1Char('L');
            if (b & 2) sides += QLatin1Char('T');
            if (b & 4) sides += QLatin1Char('R');
            if (b & 8) sides += QLatin1Char('B');
            EXPECT_EQ(sides, QString::fromLatin1(s.sides))
                << "style " << c.style << " cell " << s.row << "," << s.column;
        }
        // The title row and the spacer column never get lines, whatever the style.
        EXPECT_EQ(t.cell(3, 2).borders, 0) << "the title has no lines";
        EXPECT_EQ(t.cell(6, 1).borders, 0) << "the spacer column has no lines";
    }
}

TEST(BuildReport, AnEmptyTableStillHasItsHeadings)
{
    const ReportTable t = build(sourceTable(0), {3, 4}, PrintOptions{});
    // With zero data rows, only the 5 header rows remain, and the heading cells carry all four
    // sides (15).
    EXPECT_EQ(t.rowCount(), 5);
    EXPECT_EQ(t.text(5, 2), QStringLiteral("姓名"));
    EXPECT_EQ(t.cell(5, 2).borders, 15);
}

// ---- a report read from its source as it is laid out and painted -------------------------------

namespace {

// Row r of a table that is never held: made when asked. The last row has the widest score, so a
// column's width depends on a row read long after the first ones left the report's cache.
QList<Cell> madeRow(int r, int rows)
{
    // The class cycles through 1 to 9 and the score runs from 60.5 to 100.5. Only the last row
    // holds 4722.5.
    return {QStringLiteral("期中考试"),
            QStringLiteral("%1班").arg(r % 9 + 1),
            QStringLiteral("A%1").arg(r),
            QStringLiteral("学生%1").arg(r),
            r == rows ? Cell(4722.5) : Cell(60 + r % 41 + 0.5),
            r % 7};
}

const QStringList madeHeader = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("考号"),
                                QStringLiteral("姓名"),     QStringLiteral("语文"), QStringLiteral("语名")};

// Rows made on demand; every read is counted, and the read numbered `failAt` (0-based) and every
// later one fail.
struct MadeSource
{
    // failAt of -1 never fails. reads sits behind a shared pointer so that the lambda's copy and
    // the test count the same reads.
    int dataRows = 0;
    int failAt = -1;
    std::shared_ptr<int> reads = std::make_shared<int>(0);

    TableRows rows() const
    {
        // The row count includes the header as row 0, hence dataRows + 1.
        return {dataRows + 1, int(madeHeader.size()),
                [n = dataRows, failAt = failAt, reads = reads](int r) -> Result<QList<Cell>> {
                    // The read is counted before the failure check, so failed reads are counted
                    // too. From read failAt on, every read fails.
                    const int read = (*reads)++;
                    if (failAt >= 0 && read >= failAt)
                        return fail(QStringLiteral("读取成绩失败:数据库文件已损坏"));
                    if (r == 0) return QList<Cell>(madeHeader.begin(), madeHeader.end());
                    return madeRow(r, n);
                }};
    }
    // Builds the same rows in memory by calling madeRow directly, so no reads are counted.
    CellTable table() const
    {
        CellTable t(madeHeader);
        for (int r = 1; r <= dataRows; ++r)
            t.appendRow(madeRow(r, dataRows));
        return t;
    }
};

// Compares everything a print shows: widths, heights, each cell's text and format, merges, header
// rows, repeated columns, scale, rows per page, and the page split with its zoom and each page's
// rows and columns.
void expectSameReport(const ReportTable &a, const ReportTable &b, const char *what)
{
    ASSERT_EQ(a.rowCount(), b.rowCount()) << what;
    ASSERT_EQ(a.columnCount(), b.columnCount()) << what;
    for (int c = 1; c <= a.columnCount(); ++c)
        EXPECT_EQ(a.columnWidth(c), b.columnWidth(c)) << what << " column " << c;
    for (int r = 1; r <= a.rowCount(); ++r) {
        ASSERT_EQ(a.rowHeight(r), b.rowHeight(r)) << what << " row " << r;
        for (int c = 1; c <= a.columnCount(); ++c) {
            const ReportCell x = a.cell(r, c), y = b.cell(r, c);
            ASSERT_TRUE(x.text == y.text && x.fontName == y.fontName && x.fontHeight == y.fontHeight &&
                        x.fontAttributes == y.fontAttributes && x.alignment == y.alignment &&
                        x.borders == y.borders)
                << what << " cell " << r << "," << c << ": " << x.text.toStdString() << " / "
                << y.text.toStdString();
        }
    }
    EXPECT_EQ(a.merges(), b.merges()) << what;
    EXPECT_EQ(a.headerRows(), b.headerRows()) << what;
    EXPECT_EQ(a.repeatedColumns(), b.repeatedColumns()) << what;
    EXPECT_EQ(a.printSettings().scale, b.printSettings().scale) << what;
    EXPECT_EQ(a.printSettings().rowsPerPage, b.printSettings().rowsPerPage) << what;
    const ReportPagination pa(a), pb(b);
    ASSERT_EQ(pa.pageCount(), pb.pageCount()) << what;
    EXPECT_DOUBLE_EQ(pa.zoom(), pb.zoom()) << what;
    for (int p = 0; p < pa.pageCount(); ++p) {
        ASSERT_EQ(pa.bodyRows(p), pb.bodyRows(p)) << what << " page " << p;
        ASSERT_EQ(pa.columns(p), pb.columns(p)) << what << " page " << p;
    }
}

} // namespace

// The report of a source that hands out its rows one at a time is the report of the same table
// in memory. Building it reads every row once and painting reads each row at most once more: the
// body is read as a stream, never cell by cell; of a source larger than the few blocks a report
// keeps, painting reads every row again (the rows were not all held).
TEST(ReportSource, RowsReadOnDemandGiveTheReportOfTheTableInMemory)
{
    struct Case
    {
        const char *what;
        int rows;
        bool serial;
        int style;
        const char *rowsPerPage, *width;
        QList<int> columns;
    };
    // Only the 3000-row case is larger than the blocks a report keeps. The smaller ones may still
    // hold rows when painted.
    const Case cases[] = {
        {"several cache blocks, serial, style 1", 3000, true, 1, "25", "100", {0, 1, 2, 3, 4, 5}},
        {"rows per page as fit, style 2", 700, false, 2, "", "100", {3, 4}},
        {"style 4, columns reordered", 300, false, 4, "40", "100", {4, 3, 5}},
        {"too wide for the page, style 3", 500, true, 3, "30", "600", {0, 1, 2, 3, 4, 5}},
        {"one row", 1, true, 1, "25", "100", {3, 4}},
        {"headings only", 0, false, 2, "25", "100", {3, 4}},
    };
    for (const Case &c : cases) {
        PrintOptions o;
        o.serial = c.serial;
        o.lineStyle = c.style;
        o.rowsPerPage = QString::fromLatin1(c.rowsPerPage);
        o.columnWidth = QString::fromLatin1(c.width);
        o.orientationIndex = 0;
        // Only dataRows is set, so failAt stays -1 and no read fails.
        MadeSource source{c.rows};
        const ReportBuild streamed = buildReport(source.rows(), c.columns, o);
        ASSERT_TRUE(streamed.table) << c.what;
        // The header and each data row are read once: rows + 1 reads.
        EXPECT_EQ(*source.reads, c.rows + 1) << c.what << ": the build reads the header and every row once";
        const ReportBuild held = buildReport(source.table(), c.columns, o);
        ASSERT_TRUE(held.table) << c.what;
        *source.reads = 0;

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("报表.pdf"));
        ASSERT_TRUE(writeReportPdf(*streamed.table, pdf)) << c.what;
        if (c.rows >= 3000)
            EXPECT_EQ(*source.reads, c.rows) << c.what << ": painting reads every row once more";
        else
            EXPECT_LE(*source.reads, c.rows) << c.what << ": painting reads a row at most once more";
        expectSameReport(*streamed.table, *held.table, c.what);
    }
    // 4722.5 in the last of 3000 rows widens its column as it would in memory.
    MadeSource source{3000};
    PrintOptions o;
    EXPECT_GT(buildReport(source.rows(), {4}, o).table->columnWidth(2), 100);
}

// A source that fails part of the way ends the print with its reason: while the report is built,
// nothing is built; while it is painted, the PDF is not written (an older file stays as it was).
TEST(ReportSource, ASourceThatFailsEndsThePrintWithItsReason)
{
    const QString reason = QStringLiteral("读取成绩失败:数据库文件已损坏");
    struct Case
    {
        const char *what;
        int failAt;
        bool built;
    };
    // Read 0 is the header and reads 1 to 3000 are the data rows during the build, so 900 and 3000
    // fail while fitting. Read 3001 is the first read after the build, that is the first row
    // painted, and 3700 falls on a later page.
    const Case cases[] = {
        {"the header", 0, false},
        {"a row while the widths are fitted", 900, false},
        {"the last row while fitted", 3000, false},
        {"the first row painted", 3001, true},
        {"a row of a later page", 3700, true},
    };
    for (const Case &c : cases) {
        MadeSource source{3000, c.failAt};
        const ReportBuild b = buildReport(source.rows(), {0, 3, 4}, PrintOptions{});
        ASSERT_EQ(b.table.has_value(), c.built) << c.what;
        // A failed build gives no table and a notice titled 失败 that carries the source's own
        // message.
        if (!c.built) {
            EXPECT_EQ(b.notice.text, reason) << c.what;
            EXPECT_EQ(b.notice.title, QStringLiteral("失败")) << c.what;
            continue;
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("报表.pdf"));
        // Old content is written first to show that a failed painting leaves the existing file as
        // it was.
        writeFile(pdf, "older");
        Status written = writeReportPdf(*b.table, pdf);
        // A failed Status converts to false.
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(written.error(), reason) << c.what;
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("older")) << c.what;
        // Painted again, the failed report fails at once rather than printing empty rows.
        const int reads = *source.reads;
        written = writeReportPdf(*b.table, pdf);
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(*source.reads, reads) << c.what;
    }
}
