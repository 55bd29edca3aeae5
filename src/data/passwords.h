// SPDX-License-Identifier: GPL-3.0-or-later
// Account passwords: stored as a salted, slow hash (Argon2id through libsodium). A 32-digit MD5
// digest, as grade databases of earlier versions hold it, is still accepted and replaced by the
// slow hash at the next successful login.
#pragma once

#include <QString>

namespace marqivo {

QString md5Hex(const QString &text); // of the text's GBK bytes, 32 lowercase hex digits
bool isLegacyDigest(const QString &stored);
QString hashPassword(const QString &password);
// True when `password` matches `stored` (either form).
bool verifyPassword(const QString &stored, const QString &password);

} // namespace marqivo
