// SPDX-License-Identifier: GPL-3.0-or-later
// A folder on a full disk, for the tests of saves that must fail cleanly. Where the test may mount
// one (as root, as in CI) the folder is a small tmpfs filled up to `leave` bytes; elsewhere the
// process's (or a child's) file size limit makes writes fail the same way.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace marqivo::testing {

// While it lives, this process cannot write a file past `bytes` (the write fails as on a full
// disk; the signal that would end the process is ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

class FullDisk
{
public:
    // `folder` is made and, where possible, mounted as a tmpfs of `size` bytes.
    explicit FullDisk(const QString &folder, qint64 size = 1 << 20) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (geteuid() == 0) {
            const QByteArray command = "mount -t tmpfs -o size=" + QByteArray::number(size) +
                                       " marqivo-test '" + QFile::encodeName(folder) + "' 2>/dev/null";
            m_mounted = std::system(command.constData()) == 0;
        }
    }
    ~FullDisk()
    {
        release();
        if (m_mounted) std::system(("umount '" + QFile::encodeName(m_folder) + "'").constData());
    }
    bool mounted() const { return m_mounted; }

    // From now on only about `leave` bytes (whole pages) can still be written in the folder:
    // the tmpfs is filled, or the file size limit of this process is lowered to `leave`.
    void fill(qint64 leave)
    {
        if (m_mounted) {
            QFile filler(m_folder + QStringLiteral("/filler"));
            filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
            const QByteArray page(4096, '\0');
            while (filler.write(page) == page.size()) {
            }
            filler.resize((filler.size() / 4096) * 4096 - ((leave + 4095) / 4096) * 4096);
            filler.close();
            return;
        }
        m_limit = std::make_unique<FileSizeLimit>(leave);
    }
    // Room again (the filler goes, or the limit is lifted).
    void release()
    {
        if (m_mounted) QFile::remove(m_folder + QStringLiteral("/filler"));
        m_limit.reset();
    }
    // For a child process on a disk that is not a tmpfs: its file size limit is `leave`.
    static void limitChild(QProcess &process, qint64 leave)
    {
        process.setChildProcessModifier([leave] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(leave);
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }

private:
    QString m_folder;
    bool m_mounted = false;
    std::unique_ptr<FileSizeLimit> m_limit;
};

} // namespace marqivo::testing
