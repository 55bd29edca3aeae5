// SPDX-License-Identifier: GPL-3.0-or-later
// Where a grade lives: a database file of the program directory, or a grade (one schema) on a
// PostgreSQL server. A plain value: the front ends pass it around, the store opens it.
#pragma once

#include <QString>

namespace marqivo {

struct GradeLocation
{
    QString path;     // the grade file (file grades only)
    QString server;   // libpq connection string or service name (server grades only)
    QString grade;    // the grade's name on the server, which is its schema's name
    QString password; // asked for at login when the server wants one; kept in memory only

    bool onServer() const { return !server.isEmpty(); }
    bool isEmpty() const { return path.isEmpty() && server.isEmpty(); }

    static GradeLocation file(const QString &path)
    {
        GradeLocation g;
        g.path = path;
        return g;
    }
    static GradeLocation serverGrade(const QString &server, const QString &grade)
    {
        GradeLocation g;
        g.server = server;
        g.grade = grade;
        return g;
    }
    // The name a user knows the grade by in messages: the file's name, or the grade's.
    QString displayName() const;
    // The grade's own name, as a title shows it: the file's name without its ending, or the
    // grade's name on the server.
    QString gradeName() const;
};

// The words after a server grade's name where it is listed beside the files.
inline const QString serverGradeMark = QStringLiteral(" (服务器)");
// The start of the reason when the configured server's grades cannot be listed.
inline const QString serverGradesUnlisted = QStringLiteral("无法列出数据库服务器上的年级:");

// The start of the reason when the server wants a password that was not given (or was wrong).
inline const QString serverPasswordNeeded = QStringLiteral("数据库服务器要求输入口令,或口令不对:");

// What libpq is given for a "数据库服务器" entry: a connection string (key=value pairs or a
// postgresql:// address) as it stands, anything else as the name of a service of pg_service.conf.
QString serverConnectionString(const QString &server);

} // namespace marqivo
