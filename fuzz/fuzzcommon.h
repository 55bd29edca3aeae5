// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the fuzz targets: the readers take a path, so each input is written to a file of
// this process first (in MARQIVO_FUZZ_TMP when set, a RAM folder being much faster).
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace marqivo::fuzz {

inline QString workFolder()
{
    static const QString folder = [] {
        const QByteArray env = qgetenv("MARQIVO_FUZZ_TMP");
        QString base = env.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(env);
        const QString dir = base + QStringLiteral("/marqivo-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(dir);
        return dir;
    }();
    return folder;
}

// The input as a file named `name` in the work folder.
inline QString inputFile(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = workFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort(); // the fuzzing machine itself is broken
    return path;
}

// Qt wants its application object for file names, processes and the temporary folder.
inline void startQt()
{
    static int argc = 1;
    static char name[] = "marqivo-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

} // namespace marqivo::fuzz
