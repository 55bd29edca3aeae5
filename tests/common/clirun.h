// SPDX-License-Identifier: GPL-3.0-or-later
// Runs marqivo-cli (the build's own, MARQIVO_CLI) and keeps what it printed and its exit status.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace marqivo::testing {

struct CliRun
{
    int exit = -1;
    QString out;
    QString err;
    QStringList errLines() const { return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

inline CliRun runCli(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(MARQIVO_CLI), args);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace marqivo::testing
