// SPDX-License-Identifier: GPL-3.0-or-later
// The login rules shared by the login window and the command-line tool: the check of a user
// and password, and of the grade before anything is written to it.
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
inline const QString damagedDatabase =
    QStringLiteral("年级数据库%1已经损坏(完整性检查没有通过),为免损失更多数据,不能在其中修改或导入成绩."
                   "请用备份恢复后再登录;以游客身份仍可查看.");
} // namespace logintexts

enum class LoginUse {
    Writing, // the window's login, a command that changes data
    Reading, // a command that only reads (but still needs an administrator)
};

// Checks a user and password against table manager (blanks around the password are removed).
// A login for writing comes before the first write of a run, so the grade's file is checked then
// too (SQLite's quick check): a damaged database is a failure, refused before anything is
// written to it; and a legacy MD5 digest that matches is replaced by the slow hash. A login for
// reading writes nothing and skips the check. False is a wrong user or password; a failed read
// is a failure, not a wrong password.
Result<bool> checkLogin(ScoreStore &store, const QString &user, const QString &password,
                        LoginUse use = LoginUse::Writing);

// The refusal of a grade that fails the quick check; empty text when it is sound.
QString integrityRefusal(ScoreStore &store);

// True when `user` still has `defaultPassword` (the login window then fills it in).
bool hasPassword(ScoreStore &store, const QString &user, const QString &password);

} // namespace marqivo
