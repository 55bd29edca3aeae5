// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/gradesettings.h"

#include "data/config.h"
#include "data/scorestore.h"

#include <QFileInfo>

namespace marqivo {

namespace {

// Where a file grade's settings are: the Lssj.ini of the file's folder, sections named by the file.
struct IniPlace
{
    // The Lssj.ini that configPath gives for the grade file's folder.
    QString iniPath;
    // The file's name, put before each section name: 满分值 of 一年级.mdb is kept as 一年级.mdb满分值.
    QString prefix;
};

IniPlace iniPlaceOf(const GradeLocation &where)
{
    const QFileInfo file(where.path);
    return {configPath(file.absolutePath() + QLatin1Char('/')), file.fileName()};
}

QList<IniSectionValues> withPrefix(const QString &prefix, QList<IniSectionValues> changes)
{
    for (IniSectionValues &c : changes)
        c.section = prefix + c.section;
    return changes;
}

} // namespace

// m_open is used only by server reads, which go through this store's connection; a file grade
// reads its Lssj.ini either way.
GradeSettings::GradeSettings(ScoreStore &open) : m_where(open.location()), m_open(&open) {}

Result<IniValues> GradeSettings::read(const QString &section) const
{
    if (m_where.onServer()) {
        auto sections = readServerSettings(m_where, {section}, m_open);
        if (!sections) return sections.failure();
        // A server that returns no section gives no values, the same as an empty section.
        return sections->isEmpty() ? IniValues{} : sections->first().values;
    }
    const IniPlace place = iniPlaceOf(m_where);
    const IniFile ini(place.iniPath);
    const QString name = place.prefix + section;
    IniValues out;
    // Every key of the prefixed section with its text; a missing file or section gives an empty
    // list.
    for (const QString &key : ini.keys(name))
        out.append({key, ini.value(name, key)});
    return out;
}

Result<QString> GradeSettings::value(const QString &section, const QString &key) const
{
    const auto values = read(section);
    if (!values) return values.failure();
    // The first matching key wins; a missing key gives the same empty text as an emptied one.
    for (const auto &[k, v] : *values)
        if (k == key) return v;
    return QString();
}

Result<PreparedSettingsWrite> GradeSettings::prepare(const QList<IniSectionValues> &changes) const
{
    // For a server grade nothing happens now: the lambda keeps copies of the location and the
    // changes, and writes them when committed.
    if (m_where.onServer()) {
        const GradeLocation where = m_where;
        return PreparedSettingsWrite([where, changes] { return writeServerSettings(where, changes); });
    }
    const IniPlace place = iniPlaceOf(m_where);
    auto prepared = IniFile(place.iniPath).prepareValues(withPrefix(place.prefix, changes));
    if (!prepared) return prepared.failure();
    // The prepared file write sits behind a shared_ptr so the lambda can be copied into a
    // std::function.
    auto shared = std::make_shared<PreparedIniWrite>(std::move(*prepared));
    return PreparedSettingsWrite([shared] { return shared->commit(); });
}

Status GradeSettings::write(const QList<IniSectionValues> &changes) const
{
    auto prepared = prepare(changes);
    if (!prepared) return prepared.failure();
    return prepared->commit();
}

Result<QList<IniSectionValues>> GradeSettings::readAll() const
{
    if (m_where.onServer()) return readServerSettings(m_where, settingsection::all, m_open);
    QList<IniSectionValues> out;
    for (const QString &section : settingsection::all) {
        auto values = read(section);
        if (!values) return values.failure();
        // Sections without keys are left out, as on the server side.
        if (!values->isEmpty()) out.append({section, std::move(*values)});
    }
    return out;
}

Status GradeSettings::replace(const QList<IniSectionValues> &sections) const
{
    QList<IniSectionValues> changes;
    // A key held in the file or on the server but not in `wanted` is added with empty text unless
    // it is already empty: with {a=1, b=2} held and {a=3} wanted, {a=3, b=""} is written.
    for (const IniSectionValues &wanted : sections) {
        auto held = read(wanted.section);
        if (!held) return held.failure();
        IniSectionValues change = wanted;
        for (const auto &kept : *held) {
            const bool wantedToo = std::any_of(wanted.values.begin(), wanted.values.end(),
                                               [&](const auto &kv) { return kv.first == kept.first; });
            if (!wantedToo && !kept.second.isEmpty()) change.values.append({kept.first, QString()});
        }
        if (!change.values.isEmpty()) changes.append(std::move(change));
    }
    // Nothing is written when no section has anything to change.
    if (changes.isEmpty()) return {};
    return write(changes);
}

} // namespace marqivo
