// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "data/config.h"
#include "data/scorestore.h"

// The build passes the installation's layout, relative to the folder of the executables.
#ifndef MARQIVO_VERSION
#define MARQIVO_VERSION "0"
#endif
#ifndef MARQIVO_BINDIR_NAME
#define MARQIVO_BINDIR_NAME "bin"
#endif
#ifndef MARQIVO_DATADIR_FROM_BIN
#define MARQIVO_DATADIR_FROM_BIN "../share/zemviamarqivo"
#endif
#ifndef MARQIVO_HELPERDIR_FROM_BIN
#define MARQIVO_HELPERDIR_FROM_BIN "../libexec/zemviamarqivo"
#endif
#ifndef MARQIVO_BUILD_HELPERDIR
#define MARQIVO_BUILD_HELPERDIR "helpers"
#endif
#ifndef MARQIVO_DESKTOP_ID
#define MARQIVO_DESKTOP_ID "org.zemviamarqivo.Marqivo"
#endif

namespace marqivo {

namespace {

// Whether this user can make files in the folder: trying is the only answer that holds for
// every file system and permission model (network shares, access lists, read-only media).
bool canWriteIn(const QString &directory)
{
    if (!QFileInfo(directory).isDir()) return false;
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral(".marqivo-write-test-XXXXXX")));
    return probe.open();
}

QString existingFile(const QStringList &candidates)
{
    for (const QString &file : candidates)
        if (!file.isEmpty() && QFileInfo(file).isFile()) return QFileInfo(file).absoluteFilePath();
    return {};
}

// A program run inside its build tree (the programs, tests and benchmarks, a few folders below
// the tree's top, which holds CMakeCache.txt): the tree's folder for the helper programs.
QString builtHelperDirectory(const QString &executableDirectory)
{
    QDir dir(executableDirectory);
    for (int up = 0; up < 4; ++up) {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return dir.absoluteFilePath(QStringLiteral(MARQIVO_BUILD_HELPERDIR));
        if (!dir.cdUp()) break;
    }
    return {};
}

} // namespace

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("ZemviaMarqivo"));
    QCoreApplication::setApplicationVersion(programVersion());
}

QString programVersion()
{
    return QStringLiteral(MARQIVO_VERSION);
}

QString desktopEntryName()
{
    return QStringLiteral(MARQIVO_DESKTOP_ID);
}

QString installedDataDirectory(const QString &executableDirectory)
{
    const QDir bin(executableDirectory);
    if (bin.dirName() != QLatin1String(MARQIVO_BINDIR_NAME)) return {};
    const QString data = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(MARQIVO_DATADIR_FROM_BIN)));
    return QFileInfo(data).isDir() ? data : QString();
}

QString helperProgramPath(const QString &name, const QString &executableDirectory)
{
    const QDir bin(executableDirectory);
    QStringList places = {bin.absolutePath(),
                          QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(MARQIVO_HELPERDIR_FROM_BIN)))};
    if (const QString built = builtHelperDirectory(executableDirectory); !built.isEmpty())
        places.append(built);
    return QStandardPaths::findExecutable(name, places);
}

ProgramDirectory locateProgramDirectory(const QString &given, const QString &executableDirectory,
                                        const QString &userDataDirectory)
{
    ProgramDirectory d;
    if (!given.isEmpty()) {
        d.kind = ProgramDirectoryKind::Given;
        d.path = withTrailingSlash(QDir(given).absolutePath());
        return d;
    }
    const QString installed = installedDataDirectory(executableDirectory);
    if (installed.isEmpty() && canWriteIn(executableDirectory)) {
        d.kind = ProgramDirectoryKind::BesideExecutable;
        d.path = withTrailingSlash(QDir(executableDirectory).absolutePath());
        return d;
    }
    d.kind = ProgramDirectoryKind::UserData;
    if (!userDataDirectory.isEmpty()) d.path = withTrailingSlash(QDir(userDataDirectory).absolutePath());
    // An installation ships the template with its data; a portable copy in a folder the user
    // cannot write carries it beside the executable.
    d.templateSource =
        existingFile({installed.isEmpty() ? QString() : QDir(installed).filePath(installtexts::templateFile),
                      QDir(executableDirectory).filePath(installtexts::templateFile)});
    return d;
}

ProgramDirectory locateProgramDirectory(const QString &given)
{
    return locateProgramDirectory(given, QCoreApplication::applicationDirPath(),
                                  QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

PreparedDirectory prepareProgramDirectory(const ProgramDirectory &directory)
{
    PreparedDirectory r;
    if (directory.kind != ProgramDirectoryKind::UserData) {
        r.ok = true;
        return r;
    }
    if (directory.path.isEmpty()) {
        r.notice = Notice::info(installtexts::noDataFolder, installtexts::dataFolderTitle);
        return r;
    }
    const QString shown = displayedDirectory(directory.path);
    QDir dir(directory.path);
    // A folder that holds a grade or the configuration has been set up; one that holds neither
    // is new, or an earlier first start stopped half-way.
    if (dir.exists() &&
        (!listGradeDatabases(directory.path).isEmpty() || QFileInfo::exists(configPath(directory.path)))) {
        r.ok = true;
        return r;
    }
    if (!dir.mkpath(QStringLiteral("."))) {
        r.notice = Notice::info(installtexts::cannotCreate.arg(shown), installtexts::dataFolderTitle);
        return r;
    }
    const QString templateCopy = dir.filePath(installtexts::templateFile);
    if (!directory.templateSource.isEmpty() && !QFileInfo::exists(templateCopy))
        QFile::copy(directory.templateSource, templateCopy); // without it the folder still works
    const QString grade = installtexts::firstGrade + QStringLiteral(".mdb");
    const Status made = ScoreStore::createGradeDatabase(
        dir.filePath(grade), loadSystemSettings(directory.path).defaultAdminPassword);
    if (!made) {
        r.notice = Notice::info(installtexts::cannotSeed.arg(shown, grade, made.error()),
                                installtexts::dataFolderTitle);
        return r;
    }
    r.ok = true;
    r.created = true;
    return r;
}

QString displayedDirectory(const QString &path)
{
    QString p = QDir::cleanPath(path);
    return QDir::toNativeSeparators(p);
}

namespace {

// A backup that earlier versions left beside the grades: the backup time text ("2010年5月3日",
// then hours, minutes and seconds when not zero) followed by the name of a grade listed too.
bool isOldBackup(const QString &name, const QStringList &names)
{
    static const QRegularExpression timeText(
        QStringLiteral("^\\d{4}年\\d{1,2}月\\d{1,2}日(\\d{1,2}时(\\d{1,2}分(\\d{1,2}秒)?)?)?"));
    const QRegularExpressionMatch m = timeText.match(name);
    if (!m.hasMatch()) return false;
    const QString rest = name.mid(m.capturedLength());
    return !rest.isEmpty() && rest != name && names.contains(rest);
}

} // namespace

QStringList listGradeDatabases(const QString &programDirectory)
{
    QStringList names;
    const QDir dir(programDirectory);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.endsWith(QLatin1String("mdb"), Qt::CaseSensitive)) names.append(name);
    }
    QStringList out;
    for (const QString &name : names)
        if (!isOldBackup(name, names)) out.append(name);
    return out;
}

QString withTrailingSlash(const QString &directory)
{
    QString d = QDir::fromNativeSeparators(directory);
    if (!d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
    return d;
}

} // namespace marqivo
