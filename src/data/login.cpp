// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/login.h"

#include <QDir>
#include <QFileInfo>

#include "data/passwords.h"
#include "data/scorestore.h"

namespace marqivo {

QStringList listGradeDatabases(const QString &programDirectory)
{
    QStringList out;
    const QDir dir(programDirectory);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.endsWith(QLatin1String("mdb"), Qt::CaseSensitive))
            out.append(name);
    }
    return out;
}

QString withTrailingSlash(const QString &directory)
{
    QString d = QDir::fromNativeSeparators(directory);
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

bool hasPassword(ScoreStore &store, const QString &user, const QString &password)
{
    const auto stored = store.storedPassword(user);
    return stored && stored->has_value() && verifyPassword(**stored, password);
}

QString integrityRefusal(ScoreStore &store)
{
    if (store.quickCheck())
        return QString();
    return logintexts::damagedDatabase.arg(QFileInfo(store.path()).fileName());
}

Result<bool> checkLogin(ScoreStore &store, const QString &user, const QString &password, LoginUse use)
{
    const QString trimmed = password.trimmed();
    const auto stored = store.storedPassword(user);
    if (!stored)
        return stored.failure();
    if (!stored->has_value() || !verifyPassword(**stored, trimmed))
        return false;
    if (use == LoginUse::Reading)
        return true;
    if (const QString damaged = integrityRefusal(store); !damaged.isEmpty())
        return fail(damaged);
    if (isLegacyDigest(**stored)) {
        const QString upgraded = hashPassword(trimmed);
        if (!upgraded.isEmpty())
            (void)store.setStoredPassword(user, upgraded); // a failed upgrade keeps the old digest working
    }
    return true;
}

} // namespace marqivo
