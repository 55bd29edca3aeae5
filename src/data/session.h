// SPDX-License-Identifier: GPL-3.0-or-later
// What a login leaves behind: the program directory, the grade database, the role and the user.
// Both front ends hold one; nothing else about a run is shared between windows.
#pragma once

#include "data/gradelocation.h"

#include <QString>

namespace marqivo {

enum class UserRole { Guest, Administrator };

struct Session
{
    QString programDirectory; // always ends in '/'
    QString databaseFileName; // as listed at login, e.g. 一年级.mdb; a server grade's name
    QString databasePath;     // programDirectory + databaseFileName; empty for a server grade
    GradeLocation grade;      // where the grade lives, file or server
    UserRole role = UserRole::Guest;
    QString userName;

    bool isAdministrator() const { return role == UserRole::Administrator; }
    // The grade database of this run, by its file name in the program directory.
    void chooseDatabase(const QString &fileName)
    {
        databaseFileName = fileName;
        databasePath = programDirectory + fileName;
        grade = GradeLocation::file(databasePath);
    }
    // A grade of the configured server, by its name there.
    void chooseServerGrade(const QString &server, const QString &name)
    {
        databaseFileName = name;
        databasePath.clear();
        grade = GradeLocation::serverGrade(server, name);
    }
};

} // namespace marqivo
