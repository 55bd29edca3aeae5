// SPDX-License-Identifier: GPL-3.0-or-later
// What the core tells the user: the exact text and how the window shows it. The core never shows
// a message box; windows hand notices to the notice layer, the command-line tool prints them.
#pragma once

#include <QList>
#include <QString>

namespace marqivo {

struct Notice
{
    enum class Kind {
        Timed,       // self-closing box, OK and Cancel, no icon
        Information, // OK, information icon
        Warning,     // OK, warning icon
    };
    Kind kind = Kind::Information;
    QString text;
    QString title;
    int timeoutMs = 0; // for Timed: 1000 unless a Part says 2000

    static Notice timed(const QString &text, const QString &title = QStringLiteral("操作提示!"),
                        int ms = 1000)
    {
        return {Kind::Timed, text, title, ms};
    }
    static Notice info(const QString &text, const QString &title = QStringLiteral("信息："))
    {
        return {Kind::Information, text, title, 0};
    }
    static Notice warning(const QString &text, const QString &title)
    {
        return {Kind::Warning, text, title, 0};
    }
};

using Notices = QList<Notice>;

namespace texts {
inline const QString guestRefused = QStringLiteral("游客没有此权限,请以管理员身份重新登录.");
inline const QString guestRefusedTitle = QStringLiteral("非法操作!");
inline const QString caption = QStringLiteral("ZemviaMarqivoV4.0版");
inline const QString version = QStringLiteral("V4.0");
} // namespace texts

inline Notice guestRefusal()
{
    return Notice::timed(texts::guestRefused, texts::guestRefusedTitle);
}

} // namespace marqivo
