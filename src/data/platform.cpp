// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/platform.h"

#include <cstdio>
#include <cstdlib> // defines __GLIBC__ where the GNU C library is in use
#include <string>

#include <QFile>
#include <QFileInfo>
#include <iterator>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <psapi.h>
#include <windows.h>
#else
// Marks the non-Windows branch; the limit, durable-write and standard-error sections below test
// it.
#define MARQIVO_POSIX 1
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace marqivo::platform {

#if defined(__linux__) && defined(__GLIBC__)

// glibc reads GLIBC_TUNABLES only at startup, so the process re-executes itself with the variable
// set. The restarted process finds the variable already set and returns at once, which prevents a
// loop; MARQIVO_NO_TUNING skips the whole step. execv returns only when it fails. `argv` must be
// main's null-terminated list.
void useLargePagesForHeap(char **argv)
{
    if (std::getenv("GLIBC_TUNABLES") || std::getenv("MARQIVO_NO_TUNING")) return;
    if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) != 0) return;
    execv("/proc/self/exe", argv);
    // The restart failed: go on as we are, without the setting.
    unsetenv("GLIBC_TUNABLES");
}

#else

void useLargePagesForHeap(char **) {}

#endif

#if defined(_WIN32)

bool standardInputIsTerminal()
{
    DWORD mode = 0;
    // GetConsoleMode fails for pipes and files, so success means a real console.
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// Returns nullopt when input is not a console, or when input ends or grows too long before Enter.
std::optional<QString> readLineWithoutEcho(const QString &prompt, int maxBytes)
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) return std::nullopt;
    // Ctrl+C ends the process through the console's handler; the console gives the echo back
    // to the next program itself, so no handler of ours is needed.
    SetConsoleMode(in, (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    // Asked only once the echo is off, as on the other systems.
    const std::wstring text = prompt.toStdWString();
    DWORD written = 0;
    if (!WriteConsoleW(err, text.c_str(), DWORD(text.size()), &written, nullptr)) {
        const QByteArray bytes = prompt.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    std::wstring line;
    bool complete = false;
    wchar_t ch = 0;
    DWORD count = 0;
    while (ReadConsoleW(in, &ch, 1, &count, nullptr) && count == 1) {
        if (ch == L'\n') {
            complete = true;
            break;
        }
        if (ch != L'\r') line.push_back(ch);
        // Each UTF-16 unit becomes at most 3 UTF-8 bytes, so this bounds the byte length. With
        // maxBytes 256 the loop stops at 86 units (258 > 256), and the line counts as incomplete.
        if (int(line.size()) * 3 > maxBytes) break;
    }
    // The original mode comes back on every path after it was changed.
    SetConsoleMode(in, mode);
    // With echo off the Enter was not shown, so the prompt line is ended here.
    WriteConsoleW(err, L"\r\n", 2, &written, nullptr);
    if (!complete) return std::nullopt;
    return QString::fromStdWString(line);
}

#else

namespace {

// The terminal settings to give back when a signal ends the prompt. Written before the
// handlers are installed and only read by them.
termios savedTerminal;
// The signals whose default action ends the process while the terminal may still be silenced.
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[sizeof endingSignals / sizeof endingSignals[0]];

// Restores the terminal, resets this signal to its default action and raises it again, so the
// process ends with that signal's usual status.
void restoreAndReraise(int signal)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

} // namespace

bool standardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

std::optional<QString> readLineWithoutEcho(const QString &prompt, int maxBytes)
{
    // The settings are saved before any handler can run, because the handler restores them.
    if (!standardInputIsTerminal() || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return std::nullopt;
    const size_t count = sizeof endingSignals / sizeof endingSignals[0];
    for (size_t i = 0; i < count; ++i) {
        struct sigaction action = {};
        action.sa_handler = restoreAndReraise;
        sigemptyset(&action.sa_mask);
        // The previous actions are kept so they can be put back once the prompt is over.
        sigaction(endingSignals[i], &action, &previousActions[i]);
    }
    termios quiet = savedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // ECHONL still echoes the newline when ECHO is off; ICANON keeps line editing.
    quiet.c_lflag |= tcflag_t(ECHONL | ICANON); // the Enter still moves to the next line
    // When silencing fails, nothing is read and the result is nullopt, so a password is never read
    // with echo on.
    const bool silenced = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    // Asked only once the echo is off: what is typed after the prompt can never be shown or
    // thrown away with the typeahead.
    const QByteArray promptBytes = prompt.toUtf8();
    std::fwrite(promptBytes.constData(), 1, size_t(promptBytes.size()), stderr);
    std::fflush(stderr);

    std::string line;
    bool complete = false;
    if (silenced) {
        char ch = 0;
        for (;;) {
            // Reading one byte at a time leaves everything after the newline unread on standard
            // input.
            const ssize_t got = read(STDIN_FILENO, &ch, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got != 1) break; // end of input or a read error
            if (ch == '\n') {
                complete = true;
                break;
            }
            line.push_back(ch);
            // A line longer than `maxBytes` counts as incomplete and gives nullopt.
            if (int(line.size()) > maxBytes) break;
        }
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    }
    for (size_t i = 0; i < count; ++i)
        sigaction(endingSignals[i], &previousActions[i], nullptr);
    if (!complete) {
        // ECHONL printed no newline for an unfinished line, so one is added to keep later output
        // on its own line.
        std::fputc('\n', stderr);
        return std::nullopt;
    }
    // Drops a carriage return from input that ends lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

#endif

#if defined(_WIN32)

long peakMemoryKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return long(counters.PeakWorkingSetSize / 1024);
}

double processorTimeMs()
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME &t) { return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts 100 ns ticks, so 10,000 ticks make 1 ms.
    return double(ticks(kernel) + ticks(user)) / 1e4; // 100 ns ticks
}

double childrenProcessorTimeMs()
{
    // Child processor time is not measured on Windows; callers get 0.
    return 0;
}

ChildRun runMeasured(const QString &program, const QStringList &arguments, bool discardOutput)
{
    ChildRun r;
    // The command line as the C runtime of the child splits it again.
    auto quoted = [](const QString &arg) -> QString {
        // An empty argument must be quoted, or it would vanish from the command line.
        if (!arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('"')) &&
            !arg.contains(QLatin1Char('\t')))
            return arg;
        QString out = QStringLiteral("\"");
        int backslashes = 0;
        for (const QChar c : arg) {
            if (c == QLatin1Char('\\')) {
                ++backslashes;
                continue;
            }
            out += QString(c == QLatin1Char('"') ? 2 * backslashes + 1 : backslashes, QLatin1Char('\\'));
            backslashes = 0;
            out += c;
        }
        return out + QString(2 * backslashes, QLatin1Char('\\')) + QLatin1Char('"');
    };
    QString commandLine = quoted(program);
    for (const QString &a : arguments)
        commandLine += QLatin1Char(' ') + quoted(a);
    std::wstring line = commandLine.toStdWString();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Opened as inheritable so the child can write to it; standard error always goes there,
    // standard output only when `discardOutput` is set.
    const HANDLE nul =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = discardOutput ? nul : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    // A process that never started leaves `r` as default-constructed.
    if (!started) return r;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) r.exitCode = int(code);
    PROCESS_MEMORY_COUNTERS counters{};
    // The handle stays valid after exit until it is closed, so the finished child's peak working
    // set can still be read here.
    if (K32GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
        r.peakKiB = long(counters.PeakWorkingSetSize / 1024);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return r;
}

#else

namespace {
// ru_maxrss is in KiB on Linux and the BSDs, in bytes on macOS.
long maxrssKiB(const rusage &usage)
{
#if defined(__APPLE__)
    return long(usage.ru_maxrss / 1024);
#else
    return long(usage.ru_maxrss);
#endif
}
} // namespace

long peakMemoryKiB()
{
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? maxrssKiB(usage) : 0;
}

double processorTimeMs()
{
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double childrenProcessorTimeMs()
{
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0;
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

ChildRun runMeasured(const QString &program, const QStringList &arguments, bool discardOutput)
{
    ChildRun r;
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString &a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    // `argv` points into `args`, which is not changed again, so the pointers stay valid through
    // execv.
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return r;
    // The child always sends standard error to /dev/null, and standard output too when asked.
    // execv needs a path, because it does no PATH search.
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 2);
            if (discardOutput) dup2(devnull, 1);
        }
        execv(argv[0], argv.data());
        // Exit status 127 marks a failed exec; _exit skips the parent's atexit handlers and stdio
        // buffers copied by fork.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 also fills in the child's resource usage, which gives its peak memory.
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.peakKiB = maxrssKiB(usage);
    // A child ended by a signal reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

#endif

// ---- the running executable ------------------------------------------------------------------

#if defined(__linux__)

QString executableDirectory()
{
    // /proc/self/exe is a link to the running binary; its target's directory is the result.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.exists() ? QFileInfo(self.symLinkTarget()).absolutePath() : QString();
}

#elif defined(_WIN32)

QString executableDirectory()
{
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    // n equal to the buffer size means the path was cut short, so nothing is returned.
    if (n == 0 || n >= std::size(path)) return QString();
    return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
}

#else

QString executableDirectory()
{
    return QString();
}

#endif

// ---- limits of a helper process ----------------------------------------------------------------

#if defined(MARQIVO_POSIX)

bool limitOwnMemory(std::uint64_t bytes)
{
    // Soft and hard limits are equal, so the process cannot raise its address space limit again;
    // allocations beyond it fail.
    rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

bool limitOwnProcessorTime(int seconds)
{
    // SIGXCPU at the soft limit ends the process; the hard limit a little later kills it for sure.
    rlimit limit{rlim_t(seconds), rlim_t(seconds + 5)};
    // With seconds = 60 the soft limit is 60 and the hard limit 65.
    return setrlimit(RLIMIT_CPU, &limit) == 0;
}

void endWithParent()
{
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl ran leaves the process re-parented to pid 1, and the death
    // signal then never comes.
    if (getppid() == 1) // the parent was gone before the call
        _exit(1);
#endif
    // Elsewhere the closed pipe ends the helper at its next write.
}

#elif defined(_WIN32)

bool limitOwnMemory(std::uint64_t bytes)
{
    // The job handle is never closed, so the limit stays in force for the rest of the process.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    info.ProcessMemoryLimit = SIZE_T(bytes);
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info) &&
           AssignProcessToJobObject(job, GetCurrentProcess());
}

bool limitOwnProcessorTime(int)
{
    return false;
}
void endWithParent() {}

#else

bool limitOwnMemory(std::uint64_t)
{
    return false;
}
bool limitOwnProcessorTime(int)
{
    return false;
}
void endWithParent() {}

#endif

// ---- durable writes ---------------------------------------------------------------------------

#if defined(MARQIVO_POSIX)

bool syncToDisk(int fileDescriptor)
{
    // fsync is retried when a signal interrupts it.
    while (fsync(fileDescriptor) != 0) {
        if (errno == EINTR) continue;
        // Some file systems (and pipes) cannot sync at all: nothing was refused.
        return errno == EINVAL || errno == ENOTSUP;
    }
    return true;
}

bool syncDirectory(const std::string &directory)
{
    // Syncing the directory makes its entries, such as a file just renamed into it, durable.
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = syncToDisk(fd);
    close(fd);
    return ok;
}

#elif defined(_WIN32)

bool syncToDisk(int fileDescriptor)
{
    return _commit(fileDescriptor) == 0;
}
bool syncDirectory(const std::string &)
{
    return true;
} // a replacing move is durable there

#else

bool syncToDisk(int)
{
    return true;
}
bool syncDirectory(const std::string &)
{
    return true;
}

#endif

// ---- standard error ----------------------------------------------------------------------------

#if defined(MARQIVO_POSIX) || defined(_WIN32)

#if defined(_WIN32)
#define dup _dup
// Maps the POSIX names to the C runtime's underscore forms so one body of code serves both
// systems.
#define dup2 _dup2
#define fileno _fileno
#define close _close
#endif

StandardErrorCapture::StandardErrorCapture()
{
    // Flushes first so output written before the capture still reaches the real standard error.
    std::fflush(stderr);
    FILE *buffer = std::tmpfile();
    if (!buffer) return; // nothing captured: the diagnostics stay visible, which is only untidy
    m_saved = dup(2);
    // A partial redirection is undone completely, leaving standard error untouched and nothing
    // captured.
    if (m_saved < 0 || dup2(fileno(buffer), 2) < 0) {
        if (m_saved >= 0) close(m_saved);
        m_saved = -1;
        std::fclose(buffer);
        return;
    }
    // Set only when descriptor 2 really points at the temporary file; finish() tests it.
    m_buffer = buffer;
}

std::string StandardErrorCapture::finish()
{
    std::string text;
    if (!m_buffer) return text;
    auto *buffer = static_cast<FILE *>(m_buffer);
    // Output still buffered in stderr is flushed into the temporary file before descriptor 2 is
    // restored.
    std::fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    m_saved = -1;
    std::rewind(buffer);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, buffer)) > 0)
        text.append(chunk, n);
    std::fclose(buffer);
    // Clearing the buffer makes a second call return an empty string.
    m_buffer = nullptr;
    return text;
}

#else

StandardErrorCapture::StandardErrorCapture() {}
std::string StandardErrorCapture::finish()
{
    return {};
}

#endif

StandardErrorCapture::~StandardErrorCapture()
{
    // Restores standard error when finish() was never called; the captured text is dropped then.
    finish();
}

// Writes captured text out, for example text collected by StandardErrorCapture::finish().
void writeStandardError(const std::string &text)
{
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

} // namespace marqivo::platform
