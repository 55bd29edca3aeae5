// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/login.h"

#include <QFileInfo>

#include "data/passwords.h"
#include "data/scorestore.h"

namespace marqivo {

bool hasPassword(ScoreStore &store, const QString &user, const QString &password)
{
    const auto stored = store.storedPassword(user);
    return stored && stored->has_value() && verifyPassword(**stored, password);
}

QString integrityRefusal(ScoreStore &store)
{
    if (store.quickCheck()) return QString();
    return logintexts::damagedDatabase.arg(QFileInfo(store.path()).fileName());
}

Result<bool> checkLogin(ScoreStore &store, const QString &typedUser, const QString &password, LoginUse use)
{
    const QString trimmed = password.trimmed();
    // Accounts are made with the blanks around their names dropped; one made earlier with them
    // still logs in with its name exactly as it was typed then.
    QString user = typedUser;
    auto stored = store.storedPassword(user);
    if (stored && !stored->has_value() && typedUser.trimmed() != typedUser) {
        user = typedUser.trimmed();
        stored = store.storedPassword(user);
    }
    if (!stored) return stored.failure();
    if (!stored->has_value() || !verifyPassword(**stored, trimmed)) return false;
    if (use == LoginUse::Reading) return true;
    if (const QString damaged = integrityRefusal(store); !damaged.isEmpty())
        return fail(FailureKind::Damaged, damaged);
    if (isLegacyDigest(**stored)) {
        const QString upgraded = hashPassword(trimmed);
        if (!upgraded.isEmpty())
            (void)store.setStoredPassword(user, upgraded); // a failed upgrade keeps the old digest working
    }
    return true;
}

} // namespace marqivo
