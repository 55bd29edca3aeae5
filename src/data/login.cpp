// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/login.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/passwords.h"
#include "data/scorestore.h"

namespace marqivo {

namespace {

// A backup that earlier versions left beside the grades: the backup time text ("2010年5月3日",
// then hours, minutes and seconds when not zero) followed by the name of a grade listed too.
bool isOldBackup(const QString &name, const QStringList &names)
{
    static const QRegularExpression timeText(
        QStringLiteral("^\\d{4}年\\d{1,2}月\\d{1,2}日(\\d{1,2}时(\\d{1,2}分(\\d{1,2}秒)?)?)?"));
    const QRegularExpressionMatch m = timeText.match(name);
    if (!m.hasMatch()) return false;
    const QString rest = name.mid(m.capturedLength());
    return !rest.isEmpty() && rest != name && names.contains(rest);
}

} // namespace

QStringList listGradeDatabases(const QString &programDirectory)
{
    QStringList names;
    const QDir dir(programDirectory);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.endsWith(QLatin1String("mdb"), Qt::CaseSensitive)) names.append(name);
    }
    QStringList out;
    for (const QString &name : names)
        if (!isOldBackup(name, names)) out.append(name);
    return out;
}

QString withTrailingSlash(const QString &directory)
{
    QString d = QDir::fromNativeSeparators(directory);
    if (!d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
    return d;
}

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
