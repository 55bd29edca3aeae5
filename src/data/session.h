// SPDX-License-Identifier: GPL-3.0-or-later
// What a login leaves behind: the program directory, the grade database, the role and the user.
// Both front ends hold one; nothing else about a run is shared between windows.
#pragma once

#include <QString>

namespace marqivo {

enum class UserRole { Guest, Administrator };

struct Session
{
    QString programDirectory; // always ends in '/'
    QString databaseFileName; // as listed at login, e.g. 一年级.mdb
    QString databasePath;     // programDirectory + databaseFileName
    UserRole role = UserRole::Guest;
    QString userName;

    bool isAdministrator() const { return role == UserRole::Administrator; }
    // The grade database of this run, by its file name in the program directory.
    void chooseDatabase(const QString &fileName)
    {
        databaseFileName = fileName;
        databasePath = programDirectory + fileName;
    }
};

} // namespace marqivo
