// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/inifile.h"

#include "data/rules.h"
#include "data/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>

namespace marqivo {

namespace {

// Values longer than this are cut, as the profile functions' read buffer does.
constexpr qsizetype kMaxValue = 10239;
// A settings file is a few kilobytes; one far larger is not ours to load.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
// How long a save waits for another program's save, and when a lock left by a program that can
// no longer be asked (another computer sharing the folder) counts as abandoned.
constexpr int kLockWaitMs = 10000;
constexpr int kStaleLockMs = 5 * 60 * 1000;

struct Line
{
    QByteArray raw;       // as in the file, without '\n'
    QString text;         // decoded, without '\r'
    bool decoded = true;  // false: neither valid UTF-8 nor valid GB18030
    bool changed = false; // written anew (as UTF-8)
};

struct Content
{
    QList<Line> lines;
    bool crlf = false;
};

// False when the file exists but cannot be read whole: a save must not go on then, it would
// drop what it could not read.
bool readContent(const QString &path, Content *out)
{
    QFile file(path);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() > kMaxFileSize || file.error() != QFileDevice::NoError) return false;
    QList<QByteArray> raws = bytes.split('\n');
    if (!raws.isEmpty() && raws.last().isEmpty()) raws.removeLast();
    out->lines.reserve(raws.size());
    for (qsizetype i = 0; i < raws.size(); ++i) {
        Line line;
        line.raw = raws[i];
        QByteArray body = line.raw;
        if (body.endsWith('\r')) {
            body.chop(1);
            if (i == 0) out->crlf = true;
        }
        if (i == 0 && body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        line.text = utf8.decode(body);
        if (utf8.hasError()) {
            // Files written by older versions of the program are in the GBK code page.
            line.decoded = decodeGb18030(body, &line.text);
            if (!line.decoded) line.text.clear();
        }
        out->lines.append(std::move(line));
    }
    return true;
}

Content readContent(const QString &path)
{
    Content c;
    if (!readContent(path, &c)) c.lines.clear();
    return c;
}

bool sectionHeader(const Line &line, QString *name)
{
    if (!line.decoded) return false;
    const QString t = line.text.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// A header we cannot read starts a section of its own: the lines after it belong to no section
// we know.
bool unreadableHeader(const Line &line)
{
    return !line.decoded && line.raw.trimmed().startsWith('[');
}

bool keyLine(const Line &line, QString *key, QString *value)
{
    if (!line.decoded) return false;
    const qsizetype eq = line.text.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    if (line.text.trimmed().startsWith(QLatin1Char(';'))) return false;
    *key = line.text.left(eq).trimmed();
    if (value) *value = line.text.mid(eq + 1).trimmed();
    return true;
}

// Calls f(key, value) for every key line of `section`; f returns false to stop.
template <typename F> void forEachKey(const Content &c, const QString &section, F f)
{
    bool inSection = false;
    for (const Line &line : c.lines) {
        QString name;
        if (sectionHeader(line, &name)) {
            inSection = (name == section);
            continue;
        }
        if (unreadableHeader(line)) {
            inSection = false;
            continue;
        }
        QString k, v;
        if (inSection && keyLine(line, &k, &v) && !f(k, v)) return;
    }
}

Line newLine(const QString &text)
{
    Line line;
    line.text = text;
    line.changed = true;
    return line;
}

// Sets one key of `section`: an existing key in place, a new key at the end of its section, a new
// section at the end of the file.
void apply(Content &c, const QString &section, const QString &key, const QString &rawValue)
{
    // A line break inside a value would start a new line of the file.
    QString value = rawValue;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype sectionStart = -1, sectionEnd = c.lines.size(), keyAt = -1;
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        QString name;
        const bool header = sectionHeader(c.lines[i], &name);
        if (header || unreadableHeader(c.lines[i])) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (header && name == section) sectionStart = i;
            continue;
        }
        QString k;
        if (sectionStart >= 0 && keyAt < 0 && keyLine(c.lines[i], &k, nullptr) && k == key) keyAt = i;
    }
    if (keyAt >= 0) {
        c.lines[keyAt] = newLine(entry);
    } else if (sectionStart >= 0) {
        qsizetype at = sectionEnd;
        while (at > sectionStart + 1 && c.lines[at - 1].decoded && c.lines[at - 1].text.trimmed().isEmpty())
            --at;
        c.lines.insert(at, newLine(entry));
    } else {
        c.lines.append(newLine(QLatin1Char('[') + section + QLatin1Char(']')));
        c.lines.append(newLine(entry));
    }
}

QByteArray serialize(const Content &c)
{
    QByteArray out;
    for (const Line &line : c.lines) {
        if (line.changed) {
            out += line.text.toUtf8();
            if (c.crlf) out += '\r';
        } else {
            out += line.raw;
        }
        out += '\n';
    }
    return out;
}

} // namespace

// ---- PreparedIniWrite ------------------------------------------------------------------------

PreparedIniWrite::PreparedIniWrite(std::unique_ptr<QLockFile> lock, std::unique_ptr<ReplacementFile> file,
                                   QString path)
    : m_lock(std::move(lock)), m_file(std::move(file)), m_path(std::move(path))
{
}
PreparedIniWrite::PreparedIniWrite(PreparedIniWrite &&) noexcept = default;
PreparedIniWrite &PreparedIniWrite::operator=(PreparedIniWrite &&) noexcept = default;
PreparedIniWrite::~PreparedIniWrite() = default;

Status PreparedIniWrite::commit()
{
    const QString name = QFileInfo(m_path).fileName();
    if (!m_lock) return fail(QStringLiteral("%1已经写过了.").arg(name));
    const bool moved = m_file->commit();
    const QString why = m_file->errorString();
    m_file.reset();
    m_lock.reset();
    if (!moved) return fail(initexts::saveFailed.arg(name, why));
    return {};
}

// ---- IniFile ---------------------------------------------------------------------------------

QString IniFile::value(const QString &section, const QString &key) const
{
    QString out;
    forEachKey(readContent(m_path), section, [&](const QString &k, const QString &v) {
        if (k != key) return true;
        out = v.left(kMaxValue);
        return false;
    });
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    forEachKey(readContent(m_path), section, [&](const QString &k, const QString &) {
        out.append(k);
        return true;
    });
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    for (const Line &line : readContent(m_path).lines) {
        QString name;
        if (sectionHeader(line, &name) && name == section) return true;
    }
    return false;
}

Result<PreparedIniWrite> IniFile::prepareValues(const QList<IniSectionValues> &changes) const
{
    const QString name = QFileInfo(m_path).fileName();
    auto lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    lock->setStaleLockTime(kStaleLockMs);
    if (!lock->tryLock(kLockWaitMs)) {
        if (lock->error() == QLockFile::LockFailedError)
            return fail(FailureKind::Busy, initexts::saveFailed.arg(name, initexts::busy));
        return fail(initexts::saveFailed.arg(
            name, QStringLiteral("无法在程序目录中创建锁文件(可能没有写入权限,或磁盘已满)")));
    }
    Content content;
    if (!readContent(m_path, &content))
        return fail(initexts::saveFailed.arg(name, QStringLiteral("原来的设置文件无法读取")));
    for (const IniSectionValues &change : changes) {
        for (const auto &[key, value] : change.values)
            apply(content, change.section, key, value);
    }
    auto file = std::make_unique<ReplacementFile>(m_path);
    if (!file->open() || !file->write(serialize(content)) || !file->finishWriting())
        return fail(initexts::saveFailed.arg(name, file->errorString()));
    return PreparedIniWrite(std::move(lock), std::move(file), m_path);
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    return setValues(section, {{key, value}});
}

bool IniFile::setValues(const QString &section, const IniValues &values)
{
    auto prepared = prepareValues({{section, values}});
    const Status written = prepared ? prepared->commit() : Status(prepared.failure());
    m_error = written.error();
    return written.ok();
}

} // namespace marqivo
