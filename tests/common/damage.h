// SPDX-License-Identifier: GPL-3.0-or-later
// A grade database damaged the way a failing disk damages one: the score table's root page is
// spoilt. The file still opens and table manager still reads (so logins work), but SQLite's
// quick check fails, as would any read of the scores.
#pragma once

#include <QFile>
#include <QSqlQuery>
#include <QString>

#include "data/scorestore.h"

namespace marqivo::testing {

inline bool damageScoreTable(const QString &path)
{
    qint64 root = 0;
    {
        ScoreStore store;
        if (!store.open(path)) return false;
        QSqlQuery q(store.database());
        if (!q.exec(QStringLiteral("select rootpage from sqlite_master where name='gy_cj'")) || !q.next())
            return false;
        root = q.value(0).toLongLong();
    }
    QFile f(path);
    if (root < 2 || !f.open(QIODevice::ReadWrite)) return false;
    const QByteArray head = f.read(18);
    const int pageSize = (uchar(head[16]) << 8) | uchar(head[17]);
    return f.seek((root - 1) * pageSize) && f.write(QByteArray(8, '\x7f')) == 8;
}

} // namespace marqivo::testing
