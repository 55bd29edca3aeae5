// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace marqivo {

namespace {

// Values longer than this are cut, as the profile functions' read buffer does.
constexpr qsizetype kMaxValue = 10239;

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Files written by older versions of the program are in the GBK code page.
        QStringDecoder gbk("GB18030");
        if (gbk.isValid())
            text = gbk.decode(bytes);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool sectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool keyLine(const QString &line, QString *key, QString *value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')))
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

// Sets each key of `section` in the file's lines: an existing key in place, a new key at the end
// of its section, a new section at the end of the file.
void applyValues(QStringList &lines, const QString &section, const IniValues &values)
{
    for (const auto &[key, rawValue] : values) {
        // A line break inside a value would start a new line of the file.
        QString value = rawValue;
        value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        qsizetype sectionStart = -1, sectionEnd = lines.size(), keyAt = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString name;
            if (sectionHeader(lines[i], &name)) {
                if (sectionStart >= 0) {
                    sectionEnd = i;
                    break;
                }
                if (name == section)
                    sectionStart = i;
                continue;
            }
            QString k;
            if (sectionStart >= 0 && keyAt < 0 && keyLine(lines[i], &k, nullptr) && k == key)
                keyAt = i;
        }
        const QString entry = key + QLatin1Char('=') + value;
        if (keyAt >= 0) {
            lines[keyAt] = entry;
        } else if (sectionStart >= 0) {
            qsizetype at = sectionEnd;
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        } else {
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        }
    }
}

} // namespace

QString IniFile::value(const QString &section, const QString &key) const
{
    QString current;
    bool inSection = false;
    for (const QString &line : readLines(m_path)) {
        QString name;
        if (sectionHeader(line, &name)) {
            inSection = (name == section);
            continue;
        }
        QString k, v;
        if (inSection && keyLine(line, &k, &v) && k == key)
            return v.left(kMaxValue);
    }
    return QString();
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    bool inSection = false;
    for (const QString &line : readLines(m_path)) {
        QString name;
        if (sectionHeader(line, &name)) {
            inSection = (name == section);
            continue;
        }
        QString k;
        if (inSection && keyLine(line, &k, nullptr))
            out.append(k);
    }
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    for (const QString &line : readLines(m_path)) {
        QString name;
        if (sectionHeader(line, &name) && name == section)
            return true;
    }
    return false;
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    return setValues(section, {{key, value}});
}

bool IniFile::setValues(const QString &section, const IniValues &values)
{
    auto prepared = prepareValues({{section, values}});
    return prepared.ok() && prepared->commit().ok();
}

Result<PreparedIniWrite> IniFile::prepareValues(const QList<IniSectionValues> &changes) const
{
    QStringList lines = readLines(m_path);
    for (const IniSectionValues &change : changes)
        applyValues(lines, change.section, change.values);
    auto file = std::make_unique<QSaveFile>(m_path);
    auto failed = [&] {
        return fail(QStringLiteral("无法写入%1:%2").arg(QFileInfo(m_path).fileName(), file->errorString()));
    };
    if (!file->open(QIODevice::WriteOnly))
        return failed();
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (file->write(bytes) != bytes.size() || !file->flush())
        return failed();
    return PreparedIniWrite(std::move(file), m_path);
}

PreparedIniWrite::PreparedIniWrite(std::unique_ptr<QSaveFile> file, QString path)
    : m_file(std::move(file)), m_path(std::move(path))
{
}
PreparedIniWrite::PreparedIniWrite(PreparedIniWrite &&) noexcept = default;
PreparedIniWrite &PreparedIniWrite::operator=(PreparedIniWrite &&) noexcept = default;
// An uncommitted QSaveFile removes its temporary file when it goes.
PreparedIniWrite::~PreparedIniWrite() = default;

Status PreparedIniWrite::commit()
{
    if (!m_file)
        return fail(QStringLiteral("%1已经写过了.").arg(QFileInfo(m_path).fileName()));
    const bool moved = m_file->commit();
    const QString why = m_file->errorString();
    m_file.reset();
    if (!moved)
        return fail(QStringLiteral("无法写入%1:%2").arg(QFileInfo(m_path).fileName(), why));
    return {};
}

} // namespace marqivo
