// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/passwords.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringEncoder>
#include <sodium.h>

namespace marqivo {

namespace {

bool sodiumReady()
{
    // sodium_init returns 0 on success, 1 when already initialised and -1 on failure, so ">= 0"
    // accepts both good cases. The static runs the initialisation once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray gbkBytes(const QString &text)
{
    // GB18030 encodes every GBK character with the same bytes. When the codec is unavailable the
    // UTF-8 bytes are used instead, and then legacy digests of non-ASCII passwords no longer
    // match.
    QStringEncoder gbk("GB18030");
    if (gbk.isValid()) return gbk.encode(text);
    return text.toUtf8();
}

} // namespace

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(gbkBytes(text), QCryptographicHash::Md5).toHex());
}

bool isLegacyDigest(const QString &stored)
{
    // Exactly 32 hex digits in either case; any other text is treated as a modern hash or as
    // nothing.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return hex.match(stored).hasMatch();
}

QString hashPassword(const QString &password)
{
    if (!sodiumReady()) return QString();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Argon2id with 19 MiB and two passes, the commonly recommended setting for logins: slow
    // enough against guessing, quick enough for a command-line tool that checks every call.
    constexpr unsigned long long passes = 2;
    constexpr size_t memory = 19u * 1024u * 1024u;
    // crypto_pwhash_str writes a NUL-terminated ASCII string with its salt and parameters, so
    // Latin-1 conversion keeps it exactly.
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), passes,
                          memory) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &stored, const QString &password)
{
    if (stored.isEmpty()) return false;
    // toHex gives lowercase digits, so the stored digest is lowered before the comparison.
    if (isLegacyDigest(stored)) return stored.toLower() == md5Hex(password);
    if (!sodiumReady() || !stored.startsWith(QLatin1String("$argon2"))) return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace marqivo
