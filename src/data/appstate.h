// SPDX-License-Identifier: GPL-3.0-or-later
// The one process-wide state record every window reads and writes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace marqivo {

enum class UserRole { Guest, Administrator };

struct GridSize
{
    int columnWidth = 0;
    int rowHeight = 0;
};

// The grids of the main window's pages, in the order of GridSizes.
enum class GridId { Scores = 0, ThreeRate = 1, Average = 2, ScoreBand = 3, Extreme = 4 };

struct SortState
{
    int column = 0;
    bool toggle = false;
};

struct AppState
{
    QString programDirectory; // always ends in '/'
    QString databaseFileName; // as listed at login, e.g. 一年级.mdb
    QString databasePath;     // programDirectory + databaseFileName
    UserRole role = UserRole::Guest;
    QString loginUserName;
    bool unsavedEdits = false;

    QStringList examList;
    QStringList classList;
    QList<int> classSizes;
    QStringList subjectList;

    std::array<GridSize, 5> gridSizes{};
    SortState sortState;
    int headerColumn = 0;

    // The import's working lists, kept until the next import.
    QStringList importSubjectList;
    QList<int> mainSubjectList; // 1-based positions in importSubjectList

    bool isAdministrator() const { return role == UserRole::Administrator; }
    // The grade database of this run, by its file name in the program directory.
    void chooseDatabase(const QString &fileName)
    {
        databaseFileName = fileName;
        databasePath = programDirectory + fileName;
    }
};

} // namespace marqivo
