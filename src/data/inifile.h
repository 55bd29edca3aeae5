// SPDX-License-Identifier: GPL-3.0-or-later
// INI files of the program directory: [section] headers and key=value lines, UTF-8. Every read
// goes to the file (nothing is cached between commands); every write replaces the file
// atomically, so a crash never leaves half a file. Lines the program does not touch are kept.
#pragma once

#include <QString>
#include <QStringList>

namespace marqivo {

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
    bool setValues(const QString &section, const QList<std::pair<QString, QString>> &values);

    QStringList keys(const QString &section) const;
    bool hasSection(const QString &section) const;

private:
    QString m_path;
};

} // namespace marqivo
