// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/safefile.h"

#include "data/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

namespace marqivo {

namespace {

// Each temporary file ends in tempSuffix and is guarded by a lock file whose name adds lockSuffix
// to the temporary file's name.
const QString tempSuffix = QStringLiteral(".marqivo-tmp");
const QString lockSuffix = QStringLiteral(".lock");

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

// The target is stored as an absolute path, so the temporary file goes in its directory and commit
// renames within one directory.
ReplacementFile::ReplacementFile(QString target) : m_target(QFileInfo(target).absoluteFilePath()) {}

ReplacementFile::~ReplacementFile()
{
    // Before commit, the temporary file is removed while its lock is still held, and the lock is
    // released only afterwards.
    if (m_file.isOpen()) m_file.close();
    if (!m_committed && !m_tempPath.isEmpty()) QFile::remove(m_tempPath);
    if (m_tempLock) m_tempLock->unlock();
}

void ReplacementFile::removeAbandoned(const QString &directory)
{
    const QDir dir(directory);
    const QStringList temps =
        dir.entryList({QLatin1Char('*') + tempSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : temps) {
        const QString path = dir.filePath(name);
        QLockFile lock(path + lockSuffix);
        lock.setStaleLockTime(0); // only a writer that is gone lets go of its lock
        // Taking the lock with no wait succeeds only when no live writer holds it, so only a
        // temporary file whose writer is gone is removed.
        if (lock.tryLock(0)) {
            QFile::remove(path);
            lock.unlock();
        }
    }
    // A writer killed between taking its lock and creating its file leaves only the lock.
    const QStringList locks = dir.entryList({QLatin1Char('*') + tempSuffix + lockSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : locks) {
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path.chopped(lockSuffix.size()))) continue;
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        // Taking and releasing the lock deletes the leftover lock file, because QLockFile::unlock
        // removes its file.
        if (lock.tryLock(0)) lock.unlock();
    }
}

bool ReplacementFile::open()
{
    const QFileInfo target(m_target);
    const QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir()) {
        m_error = QStringLiteral("文件夹不存在");
        return false;
    }
    if (target.exists() && (!target.isFile() || !target.isWritable())) {
        m_error = QStringLiteral("文件是只读的,不能修改");
        return false;
    }
    // Up to 16 random names are tried. Each try takes the name's lock first, then creates the file
    // with NewOnly, so a name held by another writer or already on disk moves on to the next try.
    removeAbandoned(dir);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The hidden name is the target's file name plus ".~", a random 32-bit number in base 36,
        // and the suffix. For example, "grades.db" gives ".grades.db.~k3f9x2.marqivo-tmp".
        const QString path = dir + QStringLiteral("/.") + target.fileName() + QStringLiteral(".~") +
                             QString::number(QRandomGenerator::global()->generate(), 36) + tempSuffix;
        auto lock = std::make_unique<QLockFile>(path + lockSuffix);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            // Any error other than LockFailedError means the lock file could not be written at
            // all, so trying another name would not help.
            if (lock->error() == QLockFile::LockFailedError) continue; // the name is taken
            m_error = QStringLiteral("无法在文件所在的文件夹中创建文件(可能没有写入权限,或磁盘已满)");
            return false;
        }
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            lock->unlock();
            // An existing file means the name was taken; any other failure to create it is
            // reported.
            if (QFileInfo::exists(path)) continue;
            m_error = QStringLiteral("无法在文件所在的文件夹中创建文件(可能没有写入权限,或磁盘已满)");
            return false;
        }
        // The temporary file takes the target's permissions, and the rename then carries them over
        // to the replacement.
        if (target.exists()) m_file.setPermissions(target.permissions());
        m_tempPath = path;
        m_tempLock = std::move(lock);
        return true;
    }
    m_error = QStringLiteral("无法在文件所在的文件夹中创建文件");
    return false;
}

bool ReplacementFile::write(const QByteArray &bytes)
{
    if (!m_file.isOpen()) return false;
    // A short write closes the file, so every later write returns false.
    if (m_file.write(bytes) != bytes.size()) {
        m_error = QStringLiteral("写入失败,磁盘可能已满");
        m_file.close();
        return false;
    }
    return true;
}

bool ReplacementFile::finishWriting()
{
    if (m_tempPath.isEmpty()) return false;
    bool ok = true;
    if (m_file.isOpen()) {
        // The data is forced to disk before closing, and both the sync and the close must succeed.
        // `m_written`, set below, is what commit requires.
        ok = platform::syncToDisk(m_file.handle());
        m_file.close();
        ok = ok && m_file.error() == QFileDevice::NoError;
    } else {
        // Written by name by someone else: open it again only to push it to the disk.
        QFile written(m_tempPath);
        ok = written.open(QIODevice::ReadOnly) && platform::syncToDisk(written.handle());
    }
    if (!ok) {
        m_error = QStringLiteral("数据无法完整写入磁盘,磁盘可能已满或已经损坏");
        return false;
    }
    m_written = true;
    return true;
}

bool ReplacementFile::commit()
{
    // Commit refuses unless finishWriting succeeded, and it keeps any earlier error message.
    if (!m_written) {
        if (m_error.isEmpty()) m_error = QStringLiteral("数据没有完整写入");
        return false;
    }
    std::error_code ec;
    // std::filesystem::rename replaces an existing target with the temporary file.
    std::filesystem::rename(nativePath(m_tempPath), nativePath(m_target), ec);
    if (ec) {
        m_error = QStringLiteral("无法替换原来的文件(文件可能正被其他程序使用)");
        return false;
    }
    m_committed = true;
    // The lock is released only after the rename, so removeAbandoned in another process cannot
    // delete the temporary file before it is in place.
    if (m_tempLock) m_tempLock->unlock();
    // The rename itself must survive a power cut too; the new content is in place either way.
    platform::syncDirectory(QFile::encodeName(QFileInfo(m_target).absolutePath()).toStdString());
    return true;
}

} // namespace marqivo
