// SPDX-License-Identifier: GPL-3.0-or-later
// Run by the build: writes the files an installation ships that the program makes itself.
//   marqivo-make-files icons DIR       DIR/NxN/apps/<desktop entry>.png in the usual sizes
//   marqivo-make-files template FILE   the import template workbook
// The template is read back through the import's own header check, so a template that the
// import would refuse never gets built.
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>

#include "data/installation.h"
#include "import/importtable.h"
#include "import/workbook.h"
#include "output/exporter.h"
#include "ui/appicon.h"

using namespace marqivo;

namespace {

int giveUp(const QString &text)
{
    std::fprintf(stderr, "marqivo-make-files: %s\n", text.toUtf8().constData());
    return 1;
}

int writeIcons(const QString &directory)
{
    // The icon's character needs a Chinese font; without one it would be drawn as a box.
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        return giveUp(
            QStringLiteral("no font for Simplified Chinese is installed (for example fonts-wqy-microhei)"));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(directory).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(folder, desktopEntryName());
        if (!QDir().mkpath(folder) || !ui::appIconImage(size).save(file, "PNG"))
            return giveUp(QStringLiteral("cannot write %1").arg(file));
    }
    return 0;
}

int writeTemplate(const QString &file)
{
    CellTable table({QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                     QStringLiteral("考号"), QStringLiteral("姓名"), QStringLiteral("语文"),
                     QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"),
                     QStringLiteral("化学"), QStringLiteral("生物"), QStringLiteral("政治"),
                     QStringLiteral("历史"), QStringLiteral("地理")});
    table.appendRow({QStringLiteral("2024学年第一学期期中考试"), QStringLiteral("1班"),
                     QStringLiteral("20240101"), QStringLiteral("10001"), QStringLiteral("王子涵"), 128,
                     135.5, 120, 88, 91, 85, 90, 79, 83});
    const ExportResult written = exportTable(table, file, ExportFormat::Xlsx);
    if (!written.ok) return giveUp(written.notice.text);
    QString error;
    auto reader = openWorkbook(file, &error);
    if (!reader) return giveUp(error);
    const ReadOutcome read = readImportTable(*reader, QStringLiteral("1"));
    if (!read.ok || read.table.rowCount != 1)
        return giveUp(QStringLiteral("the import refuses the template: ") + read.stop.text);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("icons")) return writeIcons(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("template")) return writeTemplate(args[2]);
    return giveUp(QStringLiteral("usage: marqivo-make-files icons DIR | template FILE"));
}
