// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file so that it is never lost: the new content goes to a temporary file beside it,
// every write is checked, the data is pushed to the disk, and only then is the temporary file
// renamed over the old one. Until that rename the old file stays exactly as it was; a failure at
// any step leaves it untouched and says so.
//
// A program killed half-way leaves its temporary file behind. Each temporary file is held by a
// lock file while its writer lives, so the next replacement in the same folder can tell an
// abandoned one from one still being written, and removes it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <memory>

namespace marqivo {

class ReplacementFile
{
public:
    explicit ReplacementFile(QString target);
    ~ReplacementFile(); // an uncommitted temporary file is removed
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    const QString &target() const { return m_target; }
    // The temporary file (hidden, beside the target); empty before open().
    const QString &temporaryPath() const { return m_tempPath; }

    // Sweeps the folder's abandoned temporary files, then creates ours.
    bool open();
    // Closes our handle on the temporary file, so that a library can write it by its name.
    void releaseForWriter() { m_file.close(); }
    bool write(const QByteArray &bytes);
    // Pushes the written data to the disk and closes the temporary file: after this it holds the
    // complete new content. For a temporary file some library wrote by name, call
    // open(), let it write temporaryPath(), then finishWriting().
    bool finishWriting();
    // Renames the temporary file over the target.
    bool commit();
    bool committed() const { return m_committed; }

    // Why the last step failed, in the user's words (without the file's name).
    QString errorString() const { return m_error; }

    // Removes the temporary files of `directory` whose writers are gone.
    static void removeAbandoned(const QString &directory);

private:
    QString m_target;
    QString m_tempPath;
    QString m_error;
    std::unique_ptr<QLockFile> m_tempLock;
    QFile m_file;
    bool m_written = false;
    bool m_committed = false;
};

} // namespace marqivo
