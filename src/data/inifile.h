// SPDX-License-Identifier: GPL-3.0-or-later
// INI files of the program directory: [section] headers and key=value lines, UTF-8. Every read
// goes to the file (nothing is cached between commands); every write replaces the file
// atomically, so a crash never leaves half a file. Lines the program does not touch are kept.
#pragma once

#include "data/result.h"

#include <QString>
#include <QStringList>
#include <memory>

class QSaveFile;

namespace marqivo {

using IniValues = QList<std::pair<QString, QString>>;

// New values for the keys of one section.
struct IniSectionValues
{
    QString section;
    IniValues values;
};

// A replacement of an INI file made ready ahead of a step that must succeed first: the new content
// already sits, written and flushed, in a temporary file beside the file. commit() moves it into
// place; dropped without commit() it leaves the file as it was.
class PreparedIniWrite
{
public:
    PreparedIniWrite(PreparedIniWrite &&) noexcept;
    PreparedIniWrite &operator=(PreparedIniWrite &&) noexcept;
    ~PreparedIniWrite();

    Status commit();

private:
    friend class IniFile;
    PreparedIniWrite(std::unique_ptr<QSaveFile> file, QString path);

    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
};

class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    // The stored text; empty when the file, the section or the key is missing.
    QString value(const QString &section, const QString &key) const;
    // Writes at once, creating the file and the section when needed; false when it could not.
    bool setValue(const QString &section, const QString &key, const QString &value);
    // Writes several keys of one section in one replacement of the file.
    bool setValues(const QString &section, const IniValues &values);
    // The new content with `changes` applied, prepared but not yet in place.
    Result<PreparedIniWrite> prepareValues(const QList<IniSectionValues> &changes) const;

    QStringList keys(const QString &section) const;
    bool hasSection(const QString &section) const;

private:
    QString m_path;
};

} // namespace marqivo
