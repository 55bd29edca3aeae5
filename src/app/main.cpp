// SPDX-License-Identifier: GPL-3.0-or-later
// ZemviaMarqivo: the state of the run, the login window, the message loop.
#include <QApplication>
#include <QStyleFactory>
#include <cstdio>

#include "data/installation.h"
#include "data/notice.h"
#include "data/platform.h"
#include "data/session.h"
#include "ui/appicon.h"
#include "ui/loginwindow.h"
#include "ui/noticelayer.h"
#include "ui/translations.h"

namespace {

// Printed to stdout for --help or -h, and to stderr with exit code 2 for any argument not
// understood.
const char usage[] = "用法: marqivo [--dir 程序目录]\n"
                     "ZemviaMarqivo 学生成绩统计分析系统.\n"
                     "  --dir DIR    使用这个程序目录(年级数据库、Lssj.ini、打印设置和备份)\n"
                     "  --help       显示本说明;--version 显示版本\n";

// The text goes out as UTF-8 bytes and is flushed at once, so it is complete before main returns.
void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    marqivo::platform::useLargePagesForHeap(argv);
    QApplication app(argc, argv);
    marqivo::setApplicationIdentity();
    marqivo::ui::installQtTranslations(app);
    QGuiApplication::setDesktopFileName(marqivo::desktopEntryName());
    QApplication::setWindowIcon(marqivo::ui::appIcon());
    // Fusion is used only when this Qt build offers it, and the platform's default style stays
    // otherwise.
    if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The options of marqivo-cli that make sense for the window program.
    QString given;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Help and version return 0 before any program directory is looked for or prepared.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            write(stdout, QString::fromUtf8(usage));
            return 0;
        }
        if (a == QLatin1String("--version")) {
            write(stdout, QStringLiteral("marqivo (ZemviaMarqivo) %1\n").arg(marqivo::programVersion()));
            return 0;
        }
        // "--dir" takes the next argument only when one follows and it is not empty, so a trailing
        // "--dir" or "--dir ''" falls to the usage error.
        if (a == QLatin1String("--dir") && i + 1 < args.size() && !args[i + 1].isEmpty()) {
            given = args[++i];
        } else if (a.startsWith(QLatin1String("--dir=")) && a.size() > 6) {
            given = a.mid(6);
        } else {
            write(stderr, QString::fromUtf8(usage));
            return 2;
        }
    }

    // Without any --dir, given stays empty, and locateProgramDirectory is called with it all the
    // same.
    const marqivo::ProgramDirectory directory = marqivo::locateProgramDirectory(given);
    const marqivo::PreparedDirectory prepared = marqivo::prepareProgramDirectory(directory);
    // A folder that cannot be prepared shows its notice with no parent window and ends with 1,
    // before any session or window exists.
    if (!prepared.ok) {
        marqivo::ui::showNotice(nullptr, prepared.notice);
        return 1;
    }

    // The state lives for the whole run and goes last, whichever way the program ends.
    marqivo::Session state;
    marqivo::ui::DialogNotices notices;
    // The login window gets the state, the located folder's path and the notices, all of which
    // live in main until the loop ends.
    auto *login = new marqivo::ui::LoginWindow(state, directory.path, notices);
    login->show();
    // The exit code is the one the event loop returns.
    const int code = app.exec();
    return code;
}
