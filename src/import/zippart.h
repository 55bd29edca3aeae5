// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a zip package (.xlsx, .ods) as streams of inflated chunks, and the caps on what a
// part may inflate to: a hostile file must not take the program's memory, so every part is
// checked against the size the package declares before anything is inflated, and the inflating
// stops at that size.
#pragma once

#include "import/workbook.h"
#include "import/xlsxparts.h"

#include <QByteArray>
#include <QFileInfo>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <zip.h>

namespace marqivo::zippart {

constexpr size_t chunkSize = 256 * 1024;
constexpr int mb = 1024 * 1024;

// What a part may inflate to: a real workbook's XML packs 5 to 20 times, a very repetitive one
// some 100 times; files of any size may take at least the floor.
constexpr qint64 inflateRatio = 100;
constexpr qint64 inflateFloor = 16 * 1024 * 1024;

enum class PartCheck { Ok, Missing, Damaged, TooLarge };

// The part `name` of the package: its declared size in *size, checked against `limit` and the
// inflate cap for a package file of `fileSize` bytes (*cap: the smaller of the two).
PartCheck checkPart(zip_t *zip, const QByteArray &name, qint64 limit, qint64 fileSize, qint64 *size,
                    qint64 *cap);

struct ZipFile
{
    zip_file_t *file = nullptr;
    ~ZipFile()
    {
        if (file) zip_fclose(file);
    }
};

// Inflates a zip entry on a second thread a few chunks ahead of the parser: on a machine with two
// cores the two halves of the work overlap. The queue holds at most `ahead` chunks, so memory
// stays small whatever the size of the sheet. An entry that inflates beyond the size it declares
// (`limit`) ends in a read error.
class InflateAhead
{
public:
    struct Chunk
    {
        std::vector<char> data;
        zip_int64_t size = 0; // < 0: read error; 0: end
    };

    InflateAhead(zip_file_t *file, qint64 limit) : m_file(file), m_limit(limit), m_thread([this] { run(); })
    {
    }
    ~InflateAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next chunk, waiting for it when the inflater is behind.
    Chunk next()
    {
        Chunk chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_queue.empty(); });
            chunk = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        return chunk;
    }

    // A chunk's buffer, for the inflater to fill again.
    void recycle(std::vector<char> &&data)
    {
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(data));
    }

private:
    static constexpr size_t ahead = 4;

    void run()
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_quit || m_queue.size() < ahead; });
                if (m_quit) return;
                if (!m_spare.empty()) {
                    chunk.data = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            try {
                chunk.data.resize(chunkSize);
                chunk.size = zip_fread(m_file, chunk.data.data(), chunkSize);
            } catch (const std::bad_alloc &) {
                chunk.size = -1;
            }
            if (chunk.size > 0 && (m_inflated += chunk.size) > m_limit) chunk.size = -1;
            const bool last = chunk.size <= 0;
            {
                std::lock_guard lock(m_mutex);
                m_queue.push_back(std::move(chunk));
            }
            m_changed.notify_all();
            if (last) return;
        }
    }

    zip_file_t *m_file;
    qint64 m_limit;
    qint64 m_inflated = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_queue;
    std::vector<std::vector<char>> m_spare;
    bool m_quit = false;
    std::thread m_thread; // last: starts once the members above exist
};

// A part of the package as a stream of inflated chunks; rewinding opens it again.
class ZipPart final : public xlsx::PartStream
{
public:
    ZipPart(zip_t *zip, const QByteArray &name, qint64 size) : m_zip(zip), m_name(name), m_size(size)
    {
        open();
    }

    qint64 next(const char **data) override
    {
        if (!m_inflater || m_ended) return -1;
        if (!m_chunk.data.empty()) m_inflater->recycle(std::move(m_chunk.data));
        m_chunk = m_inflater->next();
        m_ended = m_chunk.size <= 0;
        *data = m_chunk.data.data();
        return m_chunk.size;
    }

    bool rewind() override
    {
        m_inflater.reset();
        m_chunk = {};
        if (m_file.file) zip_fclose(m_file.file);
        m_file.file = nullptr;
        m_ended = false;
        open();
        return m_inflater != nullptr;
    }

    qint64 size() const override { return m_size; }

private:
    void open()
    {
        m_file.file = zip_fopen(m_zip, m_name.constData(), ZIP_FL_NOCASE);
        if (m_file.file) m_inflater = std::make_unique<InflateAhead>(m_file.file, m_size);
    }

    zip_t *m_zip;
    QByteArray m_name;
    qint64 m_size;
    ZipFile m_file;
    std::unique_ptr<InflateAhead> m_inflater; // after m_file: stops before the file closes
    InflateAhead::Chunk m_chunk;
    bool m_ended = false;
};

// Opens a zip workbook with `Reader` (its open(path, error) reads the workbook's lists): running
// out of memory or a library's exception on the way is a refusal in the user's words.
template <typename Reader> std::unique_ptr<WorkbookReader> openWorkbookOf(const QString &path, QString *error)
{
    try {
        auto reader = std::make_unique<Reader>();
        if (!reader->open(path, error)) return nullptr;
        return reader;
    } catch (const std::bad_alloc &) {
        if (error) *error = workbooktexts::outOfMemory.arg(QFileInfo(path).fileName());
    } catch (const std::exception &) {
        if (error) *error = workbooktexts::damaged.arg(QFileInfo(path).fileName());
    }
    return nullptr;
}

} // namespace marqivo::zippart
