// SPDX-License-Identifier: GPL-3.0-or-later
// .xls (BIFF8 and the older BIFF versions). libfreexl parses them, but only inside the reader
// program marqivo-xls-reader (xlsreaderprogram.cpp): it crashes, reads out of bounds and
// allocates without end on crafted files, and none of that may reach the program. Here we start
// the reader program for each step (the sheet names, then the chosen sheet), check its cell
// stream record by record, and turn a crash, the memory limit, a broken stream or the time-out
// into "damaged workbook".
#include "import/workbook.h"

#include "data/installation.h"
#include "data/platform.h"
#include "import/cellstream.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <algorithm>
#include <exception>
#include <optional>

namespace marqivo {

namespace {

QMutex optionsMutex;
std::optional<XlsReaderOptions> chosenOptions;

// An encrypted .xlsx is a compound file holding an "EncryptedPackage" stream.
bool isEncryptedPackage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    static const QByteArray marker =
        QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    QByteArray tail;
    while (!f.atEnd()) {
        const QByteArray chunk = tail + f.read(1 << 20);
        if (chunk.contains(marker)) return true;
        tail = chunk.right(marker.size());
    }
    return false;
}

// The reader program's process: killed and reaped however the step ends.
class ReaderProcess
{
public:
    ~ReaderProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

class ContainedXlsReader : public WorkbookReader
{
public:
    ContainedXlsReader(const QString &path, const XlsReaderOptions &options)
        : m_path(path), m_fileName(QFileInfo(path).fileName()), m_options(options)
    {
    }

    bool open(QString *error)
    {
        QString problem;
        CellStreamDecoder decoder;
        const bool ran = run({m_path}, decoder, &problem);
        auto fail = [&](const QString &text) {
            if (error) *error = text;
            return false;
        };
        if (!ran) return fail(problem);
        switch (decoder.outcome()) {
        case cellstream::Ok:
            m_names = decoder.sheetNames();
            return true;
        case cellstream::Unreadable:
            return fail(workbooktexts::unreadable.arg(m_fileName));
        case cellstream::Encrypted:
            return fail(workbooktexts::encrypted.arg(m_fileName));
        case cellstream::NotWorkbook:
            return fail(isEncryptedPackage(m_path) ? workbooktexts::encrypted.arg(m_fileName)
                                                   : workbooktexts::notWorkbook.arg(m_fileName));
        default:
            return fail(isEncryptedPackage(m_path) ? workbooktexts::encrypted.arg(m_fileName)
                                                   : workbooktexts::damaged.arg(m_fileName));
        }
    }

    int sheetCount() const override { return int(m_names.size()); }
    QStringList sheetNames() const override { return m_names; }

    bool readSheet(int index, const CellSink &sink, const ReadProgress &progress) override
    {
        m_merges.clear();
        if (index < 0 || index >= sheetCount()) {
            m_error = workbooktexts::sheetDamaged.arg(index + 1);
            return false;
        }
        try {
            CellStreamDecoder decoder(&sink, &progress);
            if (!run({QStringLiteral("--sheet"), QString::number(index), m_path}, decoder, &m_error))
                return false;
            if (decoder.stopped() || decoder.outcome() == cellstream::Ok) {
                m_merges = decoder.merges();
                return true;
            }
            m_error = decoder.outcome() == cellstream::SheetDamaged
                          ? workbooktexts::sheetDamaged.arg(m_names[index])
                          : workbooktexts::damaged.arg(m_fileName);
            return false;
        } catch (const std::bad_alloc &) {
            m_error = workbooktexts::outOfMemory.arg(m_fileName);
        } catch (const std::exception &) {
            m_error = workbooktexts::damaged.arg(m_fileName);
        }
        return false;
    }

private:
    // Runs the reader program with `arguments` and feeds its output to `decoder` until the end
    // record, the sink's stop, or the time left for this workbook is used up. False with the
    // user's message when the program could not run or did not end cleanly.
    bool run(const QStringList &arguments, CellStreamDecoder &decoder, QString *problem)
    {
        const QString damaged = workbooktexts::damaged.arg(m_fileName);
        QElapsedTimer clock;
        clock.start();
        auto left = [&] { return qint64(m_options.timeoutMs) - m_usedMs - clock.elapsed(); };
        ReaderProcess reader;
        QProcess &p = reader.process;
        p.setProgram(m_options.program);
        p.setArguments(arguments);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QIODevice::ReadOnly);
        if (!p.waitForStarted(int(std::clamp<qint64>(left(), 1, 30000)))) {
            m_usedMs += clock.elapsed();
            *problem = p.error() == QProcess::FailedToStart
                           ? workbooktexts::readerMissing.arg(QFileInfo(m_options.program).fileName())
                           : damaged;
            return false;
        }
        bool timedOut = false;
        while (decoder.state() == CellStreamDecoder::State::NeedMore && !decoder.stopped()) {
            const qint64 remaining = left();
            if (remaining <= 0) {
                timedOut = true;
                break;
            }
            if (p.bytesAvailable() == 0 && !p.waitForReadyRead(int(std::min<qint64>(remaining, 250)))) {
                if (p.state() == QProcess::NotRunning && p.bytesAvailable() == 0) break;
                continue;
            }
            const QByteArray chunk = p.readAll();
            decoder.feed(chunk.constData(), chunk.size());
        }
        bool clean = false;
        if (decoder.stopped()) {
            clean = true; // the rest is not wanted; the process is killed below
        } else if (!timedOut && decoder.state() == CellStreamDecoder::State::Finished) {
            // A clean end: the program exits with 0 right after the end record.
            if (p.state() != QProcess::NotRunning)
                p.waitForFinished(int(std::clamp<qint64>(left(), 1, 5000)));
            const QByteArray rest = p.readAll();
            if (!rest.isEmpty()) decoder.feed(rest.constData(), rest.size());
            clean = p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit &&
                    p.exitCode() == 0 && decoder.state() == CellStreamDecoder::State::Finished;
        }
        m_usedMs += clock.elapsed();
        if (!clean) *problem = damaged;
        return clean;
    }

    QString m_path;
    QString m_fileName;
    XlsReaderOptions m_options;
    qint64 m_usedMs = 0;
    QStringList m_names;
};

} // namespace

QString defaultXlsReaderProgram()
{
    const QString name = QStringLiteral("marqivo-xls-reader");
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : platform::executableDirectory();
    const QString found = helperProgramPath(name, dir);
    return found.isEmpty() ? QDir(dir).filePath(name) : found; // not there: the refusal names it
}

XlsReaderOptions xlsReaderOptions()
{
    QMutexLocker lock(&optionsMutex);
    if (chosenOptions) return *chosenOptions;
    XlsReaderOptions options;
    options.program = defaultXlsReaderProgram();
    return options;
}

void setXlsReaderOptions(const XlsReaderOptions &options)
{
    QMutexLocker lock(&optionsMutex);
    chosenOptions = options;
}

std::unique_ptr<WorkbookReader> openXls(const QString &path, QString *error, const XlsReaderOptions &options)
{
    try {
        auto reader = std::make_unique<ContainedXlsReader>(path, options);
        if (!reader->open(error)) return nullptr;
        return reader;
    } catch (const std::bad_alloc &) {
        if (error) *error = workbooktexts::outOfMemory.arg(QFileInfo(path).fileName());
    }
    return nullptr;
}

std::unique_ptr<WorkbookReader> openXls(const QString &path, QString *error)
{
    return openXls(path, error, xlsReaderOptions());
}

} // namespace marqivo
