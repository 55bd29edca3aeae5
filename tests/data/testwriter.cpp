// SPDX-License-Identifier: GPL-3.0-or-later
// A second program for the tests of saves: several of them save one INI file at the same time,
// or one is killed half-way through replacing a file.
//   test-writer save FILE SECTION COUNT   COUNT saves of key 1 … COUNT in SECTION
//   test-writer abandon FILE               starts replacing FILE and dies before it is done
#include <QCoreApplication>
#include <cstdlib>

#include "data/inifile.h"
#include "data/safefile.h"

using namespace marqivo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("save")) {
        IniFile ini(args[2]);
        for (int i = 1; i <= args[4].toInt(); ++i) {
            if (!ini.setValue(args[3], QString::number(i), QStringLiteral("值%1").arg(i))) return 1;
        }
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("abandon")) {
        auto *file = new ReplacementFile(args[2]);
        if (!file->open() || !file->write("half of it")) return 1;
        std::_Exit(9); // as if killed: nothing is cleaned up
    }
    return 64;
}
