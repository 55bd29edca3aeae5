// SPDX-License-Identifier: GPL-3.0-or-later
// The INI reader and writer: any bytes as Lssj.ini; a key written reads back as written, and
// every other key of every section reads as it did before.
#include "data/inifile.h"
#include "fuzzcommon.h"

#include <QHash>
#include <QStringDecoder>

using namespace marqivo;

namespace {

// The section names the file might hold, found as a reader would look for them.
QStringList sectionsIn(const QByteArray &bytes)
{
    QStringList out;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            out.append(line.mid(1, line.size() - 2).trimmed());
    }
    QStringDecoder gb("GB18030");
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString(gb.decode(raw)).trimmed();
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            out.append(line.mid(1, line.size() - 2).trimmed());
    }
    out.append(QStringLiteral("一年级.mdb满分值"));
    out.removeDuplicates();
    return out;
}

using Snapshot = QHash<QString, QHash<QString, QString>>;

Snapshot snapshot(const IniFile &ini, const QStringList &sections)
{
    Snapshot out;
    for (const QString &s : sections)
        for (const QString &k : ini.keys(s))
            out[s].insert(k, ini.value(s, k));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The last bytes choose what is written: a value, in the full-mark section.
    const size_t split = size > 16 ? size - 16 : size;
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(split));
    const QString raw =
        QString::fromUtf8(reinterpret_cast<const char *>(data) + split, qsizetype(size - split));
    const QString path = fuzz::inputFile(data, split, QStringLiteral("Lssj.ini"));
    IniFile ini(path);
    const QStringList sections = sectionsIn(file);
    const Snapshot before = snapshot(ini, sections);

    const QString section = QStringLiteral("一年级.mdb满分值");
    const QString key = QStringLiteral("7");
    if (!ini.setValue(section, key, raw)) std::abort(); // the folder is ours: a save must go through
    QString expected = raw;
    expected.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    expected = expected.trimmed();
    if (ini.value(section, key) != expected) std::abort();
    Snapshot after = snapshot(ini, sections);
    after[section].remove(key);
    Snapshot was = before;
    was[section].remove(key);
    if (was[section].isEmpty()) was.remove(section);
    if (after[section].isEmpty()) after.remove(section);
    if (after != was) std::abort();
    return 0;
}
