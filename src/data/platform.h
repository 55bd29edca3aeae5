// SPDX-License-Identifier: GPL-3.0-or-later
// The few things the program does differently per operating system. A library of its own, so that
// the small helper programs can use it too.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

namespace marqivo::platform {

// On Linux with the GNU C library: restarts the program once with the memory allocator told to
// back its heap with transparent huge pages. A large import allocates a few hundred thousand
// small texts in a fresh process, and with ordinary pages a fifth of its time went to page
// faults. Does nothing elsewhere, when the environment already tunes the allocator, or when
// MARQIVO_NO_TUNING is set. Call first thing in main(), before any thread starts.
void useLargePagesForHeap(char **argv);

// True when standard input is a terminal (a person typing, not a pipe or a file).
bool standardInputIsTerminal();

// Writes `prompt` to standard error and reads one line from the terminal on standard input
// without showing what is typed; the line end is not part of the result. Echo comes back on
// however the reading ends, an interrupt included. Empty when standard input is no terminal,
// at the end of input, or when the line is longer than `maxBytes`.
std::optional<QString> readLineWithoutEcho(const QString &prompt, int maxBytes = 4096);

// Figures for the benchmarks. The peak memory of this process so far in KiB (0 where the system
// does not tell), and the processor time it has used in milliseconds.
long peakMemoryKiB();
double processorTimeMs();
// The processor time of the child processes that have ended and been waited for, in
// milliseconds (0 where the system does not tell).
double childrenProcessorTimeMs();

// Runs a program with its standard error (and, with `discardOutput`, its standard output)
// discarded and waits for it: its exit code (-1 when it did not end by itself or could not start)
// and its own peak memory in KiB.
struct ChildRun
{
    int exitCode = -1;
    long peakKiB = 0;
};
ChildRun runMeasured(const QString &program, const QStringList &arguments, bool discardOutput = false);
// The folder of the running executable, also before (or without) an application object; empty
// where the system does not tell.
QString executableDirectory();

// Bounds for a helper process that runs a library we cannot trust with hostile files: the memory
// it may take (its address space) and the processor time it may use before the system ends it.
// False where the system offers no such limit; the program that started the helper then relies
// on its own time-out alone.
bool limitOwnMemory(std::uint64_t bytes);
bool limitOwnProcessorTime(int seconds);
// A helper ends with the program that started it, even when that one was killed.
void endWithParent();

// Pushes what was written to a file out to the disk; false when the disk refuses it (full,
// failing). Without such a call a write error can show only after the file was renamed into place.
bool syncToDisk(int fileDescriptor);
// Makes a rename inside `directory` survive a power cut.
bool syncDirectory(const std::string &directory);

// While an object lives, whatever the process writes to standard error (a library's own
// diagnostics) goes to a buffer instead; finish() ends the capture and returns it. Writes of
// other threads in that time land there as well: the caller gives back what is not its own.
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    std::string finish();

private:
    int m_saved = -1;
    void *m_buffer = nullptr; // FILE*
};

// Writes text to standard error as it is.
void writeStandardError(const std::string &text);

} // namespace marqivo::platform
