// SPDX-License-Identifier: GPL-3.0-or-later
// Where the two programs find their own files and keep the user's. The program directory (grade
// databases, Lssj.ini, 成绩打印信息.ini, backups) is the executable's folder for a build, demo or
// portable copy; a program installed for everyone keeps it in the user's data folder instead,
// made on first start with the import template and an empty first grade.
#pragma once

#include "data/notice.h"

#include <QString>
#include <QStringList>

namespace marqivo {

namespace installtexts {
inline const QString templateFile = QStringLiteral("成绩导入模板.xlsx");
inline const QString firstGrade = QStringLiteral("一年级");
inline const QString dataFolderTitle = QStringLiteral("操作提示!");
inline const QString noDataFolder = QStringLiteral("找不到本用户存放数据的文件夹,请用 --dir 指定程序目录.");
inline const QString cannotCreate = QStringLiteral("无法建立数据目录%1,请检查该位置的权限和磁盘空间.");
inline const QString cannotSeed = QStringLiteral("无法在数据目录%1中建立年级数据库%2:%3");
inline const QString created = QStringLiteral("已建立数据目录%1.");
inline const QString shownAs = QStringLiteral("数据目录: %1");
} // namespace installtexts

// Application and organisation names, version and desktop entry of both programs: the same in
// marqivo and marqivo-cli, so that QStandardPaths gives them one data folder.
void setApplicationIdentity();
QString programVersion();   // "4.0"
QString desktopEntryName(); // the desktop file's name without ".desktop"

// The folder of the program's installed files (manual, import template) when
// `executableDirectory` is the bin folder of an installation of this program; empty otherwise.
QString installedDataDirectory(const QString &executableDirectory);

// A helper program that the programs start, by its name without suffix: beside the executable
// (demo and portable folders), else in the installation's folder for helper programs, else, for
// a program run inside its build tree, in the tree's folder for them. Empty when none holds it.
QString helperProgramPath(const QString &name, const QString &executableDirectory);

enum class ProgramDirectoryKind {
    Given,            // --dir
    BesideExecutable, // a build, demo or portable folder the user can write
    UserData,         // installed, or the executable's folder cannot be written
};

struct ProgramDirectory
{
    ProgramDirectoryKind kind = ProgramDirectoryKind::BesideExecutable;
    QString path;           // ends in '/'; empty when the user has no data folder
    QString templateSource; // the import template a new user data folder gets; empty when none was found
};

// The one place both programs decide where the grades live. `given` is the --dir option (empty
// when not given); `userDataDirectory` is the user's data folder of this program.
ProgramDirectory locateProgramDirectory(const QString &given, const QString &executableDirectory,
                                        const QString &userDataDirectory);
// The same for the running program (its executable, QStandardPaths::AppDataLocation).
ProgramDirectory locateProgramDirectory(const QString &given);

struct PreparedDirectory
{
    bool ok = false;
    bool created = false; // the user data folder was made and seeded by this call
    Notice notice;        // the reason when !ok
};

// Makes a user data folder that does not exist yet (or is empty, as an interrupted first start
// leaves it) and puts the import template and an empty grade "一年级.mdb" in it, whose admin has
// the default password of the 系统设置 section. A given or executable folder is used as it is.
PreparedDirectory prepareProgramDirectory(const ProgramDirectory &directory);

// The folder as the user reads it: native separators, no trailing separator.
QString displayedDirectory(const QString &path);

// File names of the program directory ending exactly in "mdb", sorted by name.
QStringList listGradeDatabases(const QString &programDirectory);

// The directory with a trailing '/'.
QString withTrailingSlash(const QString &directory);

} // namespace marqivo
