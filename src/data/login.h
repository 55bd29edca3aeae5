// SPDX-License-Identifier: GPL-3.0-or-later
// The login rules shared by the login window and the command-line tool.
#pragma once

#include "data/result.h"

#include <QString>
#include <QStringList>

namespace marqivo {

class ScoreStore;

namespace logintexts {
inline const QString placeholder = QStringLiteral("请选择年级段数据库");
inline const QString missingDatabase = QStringLiteral("数据库不存在.请重新下载或建立数据库.");
inline const QString noDatabase = QStringLiteral("年级段数据不能为空..");
inline const QString noUser = QStringLiteral("用户名不能为空.");
inline const QString noPassword = QStringLiteral("密码不能为空.");
inline const QString wrongPassword = QStringLiteral("您输入的口令不对,请重新输入.");
} // namespace logintexts

// File names of the program directory ending exactly in "mdb", sorted by name.
QStringList listGradeDatabases(const QString &programDirectory);

// The directory with a trailing '/'.
QString withTrailingSlash(const QString &directory);

// Checks a user and password against table manager (blanks around the password are removed).
// A legacy MD5 digest that matches is replaced by the slow hash. A failed read is a failure, not
// a wrong password.
Result<bool> checkLogin(ScoreStore &store, const QString &user, const QString &password);

// True when `user` still has `defaultPassword` (the login window then fills it in).
bool hasPassword(ScoreStore &store, const QString &user, const QString &password);

} // namespace marqivo
