// SPDX-License-Identifier: GPL-3.0-or-later
// Free print: the settings kept in "成绩打印信息.ini" (section 高级表格打印), the column choice, the
// report title, and building the ReportTable of a page's table from the print window's choices.
#pragma once

#include "data/celltable.h"
#include "data/notice.h"
#include "output/reporttable.h"

#include <optional>

namespace marqivo {

class Changes;

namespace printtexts {
inline const QString settingsFile = QStringLiteral("成绩打印信息.ini");
inline const QString section = QStringLiteral("高级表格打印");
inline const QString caption = QStringLiteral("高级表格自由打印");
inline const QString titleMarker = QStringLiteral("高级表格标题");
inline const QString defaultTitle = QStringLiteral("高级表格自由打印");
inline const QString defaultTitleFont = QStringLiteral("黑体,22");
inline const QString serialHeading = QStringLiteral("序号");
inline const QString busy = QStringLiteral("正在生成打印预览>>");
inline const QString noColumns = QStringLiteral("当前没有可打印的内容，请选择要打印的列。");
inline const QString noColumnsTitle = QStringLiteral("温馨提示");
inline const QString templateFailed = QStringLiteral("读取打印模板失败。");
inline const QString templateFailedTitle = QStringLiteral("失败");
inline const QString readFailedTitle = QStringLiteral("失败");
inline const QString yes = QStringLiteral("真");
inline const QString no = QStringLiteral("假");
// Paper items as the paper list shows them; item i has the paper value i + 1.
inline const QStringList paperItems = {
    QStringLiteral("#A3纸"), QStringLiteral("#A4纸"), QStringLiteral("#A5纸"),   QStringLiteral("#B4纸"),
    QStringLiteral("#B5纸"), QStringLiteral("#四开"), QStringLiteral("#十六开"), QStringLiteral("#三十二开")};
inline const QStringList orientationItems = {QStringLiteral("#纵向"), QStringLiteral("#横向")};
} // namespace printtexts

// The print window's choices, as the settings file keeps them. Edit-box texts stay texts: they are
// read as numbers only when the report is built.
struct PrintOptions
{
    QString title = printtexts::defaultTitle;         // 标题
    QString titleFont = printtexts::defaultTitleFont; // 字体: font name "," size
    int paperIndex = 1;                               // 纸型: 0-based item, 1 = A4
    int orientationIndex = 1;                         // 打印方向: 0 portrait, 1 landscape
    QString rowsPerPage = QStringLiteral("25");       // 行数
    int lineStyle = 1;                                // 线型: 1 … 4
    QString rowHeight = QStringLiteral("60");         // 调整行高
    QString columnWidth = QStringLiteral("100");      // 调整列宽
    QString fontSize = QStringLiteral("42");          // 字体大小
    bool serial = false;                              // 是否序号
    bool saveSettings = false;                        // 保存配置
    bool selectAll = false;                           // 全选
    QString fields;                                   // 打印字段: "1,1,0,1"
};

QString printSettingsPath(const QString &programDirectory);

// Missing keys (or a missing or unreadable file) give the defaults; an index or line style out of
// range gives its default too.
PrintOptions loadPrintOptions(const QString &path);
// With "保存配置" checked every key is written (保存配置 = 真); otherwise only 保存配置 = 假 and the
// other keys keep their values. False when the file cannot be written; a file written is announced
// to `changes` as settings.
bool savePrintOptions(const QString &path, const PrintOptions &options, Changes *changes = nullptr);

// The stored column choice for a list of `count` columns: every column checked unless the stored
// text has exactly `count` parts, then part i decides ("0" unchecked).
QList<bool> restoreColumnChoice(const QString &stored, int count);
QString columnChoiceText(const QList<bool> &checked);

// The report title of a page opened from the main window: the exam followed by the page caption.
QString reportTitle(const QString &exam, const QString &pageCaption);

// Edit-box texts as the report reads them: the leading number, 0 when there is none.
int boxNumber(const QString &text);
// Body font height: the box's number, or 16 when it is empty or not positive.
int bodyFontHeight(const QString &fontSizeText);

struct ReportBuild
{
    std::optional<ReportTable> table;
    Notice notice; // why nothing was built
};

// Builds the report of the source table (row 0 the headings) for the chosen source columns, in the
// order given. An empty choice gives the notice "当前没有可打印的内容，请选择要打印的列。". The
// report reads its body rows from the source as it is laid out and painted, a few blocks of them
// at a time, so the source must outlive it; a source row that cannot be read gives its reason as
// the notice. The CellTable form keeps (a shared copy of) the table with the report.
ReportBuild buildReport(const TableRows &source, const QList<int> &columns, const PrintOptions &options);
ReportBuild buildReport(const CellTable &source, const QList<int> &columns, const PrintOptions &options);

// The print window's choices as it opens for a page's table: the stored settings, the column
// choice of 打印字段 and, opened from the main window, the title derived from the exam and the page
// caption in place of the stored one.
struct PrintSetup
{
    PrintOptions options;
    QList<bool> columns; // one per column of the table, true when checked
};
PrintSetup loadPrintSetup(const QString &settingsPath, int columnCount,
                          const std::optional<QString> &derivedTitle);
PrintSetup loadPrintSetup(const QString &settingsPath, const CellTable &source,
                          const std::optional<QString> &derivedTitle);
// The checked columns' indexes, in order.
QList<int> chosenColumns(const QList<bool> &checked);
// The report of a page's table with these choices: what "打印预览(&P)" and "生成PDF(&D)" build.
ReportBuild buildPageReport(const TableRows &source, const PrintSetup &setup);
ReportBuild buildPageReport(const CellTable &source, const PrintSetup &setup);
// The report the print window opened from the main window builds when nothing is changed in it:
// what marqivo-cli print writes.
ReportBuild pageReport(const TableRows &source, const QString &settingsPath, const QString &exam,
                       const QString &pageCaption);
ReportBuild pageReport(const CellTable &source, const QString &settingsPath, const QString &exam,
                       const QString &pageCaption);

} // namespace marqivo
