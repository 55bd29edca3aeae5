// SPDX-License-Identifier: GPL-3.0-or-later
// INI files of the program directory: [section] headers and key=value lines. Every read goes to
// the file (nothing is cached between commands). Settings are never lost:
// - a save replaces the file only once the new content is completely written and on the disk;
//   a save that cannot get there leaves the old file exactly as it was and reports it;
// - saves of several programs at once are taken one after the other (a lock file beside it), so
//   none undoes another;
// - each line is read as UTF-8 when it is valid UTF-8, else as GB18030 (files of older versions,
//   or a line pasted in by another editor): a foreign line spoils only itself. Lines a save does
//   not change keep their bytes, so a line that could not be read is never written back altered.
#pragma once

#include "data/result.h"

#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

namespace marqivo {

using IniValues = QList<std::pair<QString, QString>>;

// New values for the keys of one section.
struct IniSectionValues
{
    QString section;
    IniValues values;

    bool operator==(const IniSectionValues &) const = default;
};

class ReplacementFile;

// A save in two steps, for a caller that must make it together with something else (the import
// commits its database between them): the new content is written beside the file and pushed to
// the disk at once, while the file stays locked against other saves; commit() moves it into
// place. Dropped without commit(), it leaves the file as it was and releases the lock.
class PreparedIniWrite
{
public:
    PreparedIniWrite(PreparedIniWrite &&) noexcept;
    PreparedIniWrite &operator=(PreparedIniWrite &&) noexcept;
    ~PreparedIniWrite();

    Status commit();

private:
    friend class IniFile;
    PreparedIniWrite(std::unique_ptr<QLockFile> lock, std::unique_ptr<ReplacementFile> file, QString path);

    // Declared first so that it goes last: the temporary file is removed while the lock is held.
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<ReplacementFile> m_file;
    QString m_path;
};

class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    // The stored text; empty when the file, the section or the key is missing.
    QString value(const QString &section, const QString &key) const;
    // Writes at once, creating the file and the section when needed; false when it could not
    // (then errorString() says why, and the file is as it was).
    bool setValue(const QString &section, const QString &key, const QString &value);
    // Writes several keys of one section in one replacement of the file.
    bool setValues(const QString &section, const IniValues &values);
    // The new content with `changes` applied, prepared but not yet in place (see PreparedIniWrite).
    Result<PreparedIniWrite> prepareValues(const QList<IniSectionValues> &changes) const;

    QStringList keys(const QString &section) const;
    bool hasSection(const QString &section) const;

    // Why the last setValue()/setValues() failed.
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};

namespace initexts {
inline const QString saveFailed = QStringLiteral("设置无法保存到文件%1:%2.原来的设置没有改变.");
inline const QString busy = QStringLiteral("另一个程序正在保存设置,请稍后再试");
} // namespace initexts

} // namespace marqivo
