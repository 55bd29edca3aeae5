// SPDX-License-Identifier: GPL-3.0-or-later
// The settings a grade keeps for everyone who opens it: its full marks, main subjects and level
// rule (and any later one), as sections of keys. A file grade keeps them in the Lssj.ini beside
// its file, in sections named by the file and the section (一年级.mdb满分值), as it always has;
// a grade on the server keeps them in its own schema, so every computer sees the same ones.
// Callers name the grade by its GradeLocation and never learn where the values live.
#pragma once

#include "data/gradelocation.h"
#include "data/inifile.h"
#include "data/result.h"

#include <functional>

namespace marqivo {

namespace settingsection {
inline const QString fullMarks = QStringLiteral("满分值");
inline const QString mainSubjects = QStringLiteral("主总科目");
inline const QString levelRule = QStringLiteral("等级规则");
inline const QString counting = QStringLiteral("统计规则");
// The classes whose 班名 an edit left behind (staleclassranks.h).
inline const QString staleClassRanks = QStringLiteral("班名待重排");
// Every section a grade keeps: what a copy of the grade takes along.
inline const QStringList all = {fullMarks, mainSubjects, levelRule, counting, staleClassRanks};
} // namespace settingsection

// A write made together with something else (the import commits its scores between the two
// steps): prepared at once, put in place by commit(); dropped without commit(), it writes nothing.
class PreparedSettingsWrite
{
public:
    explicit PreparedSettingsWrite(std::function<Status()> commit) : m_commit(std::move(commit)) {}
    Status commit() { return m_commit ? std::exchange(m_commit, {})() : Status{}; }

private:
    std::function<Status()> m_commit;
};

class ScoreStore;

class GradeSettings
{
public:
    explicit GradeSettings(GradeLocation where) : m_where(std::move(where)) {}
    // Reads through the grade's connection that is already open, where the grade has one.
    explicit GradeSettings(ScoreStore &open);

    // The keys of one section with their texts; none when nothing is stored. The reason when the
    // server cannot be read (a file grade's missing Lssj.ini just holds nothing).
    Result<IniValues> read(const QString &section) const;
    // One key's text; empty when it is not stored.
    Result<QString> value(const QString &section, const QString &key) const;
    // New values for keys of several sections, all written or none.
    Status write(const QList<IniSectionValues> &changes) const;
    // The same, prepared now and put in place by the returned write's commit().
    Result<PreparedSettingsWrite> prepare(const QList<IniSectionValues> &changes) const;

    // Every section the grade keeps (settingsection::all), for a copy of the grade.
    Result<QList<IniSectionValues>> readAll() const;
    // Makes these sections exactly `sections`: keys the grade held there and `sections` lacks
    // are emptied (an empty text means "not set" to every reader).
    Status replace(const QList<IniSectionValues> &sections) const;

private:
    GradeLocation m_where;
    ScoreStore *m_open = nullptr;
};

// A server grade's settings (postgresengine.cpp).
// Through `open` when given (a store of that grade), else through a connection of its own.
Result<QList<IniSectionValues>> readServerSettings(const GradeLocation &where, const QStringList &sections,
                                                   ScoreStore *open = nullptr);
Status writeServerSettings(const GradeLocation &where, const QList<IniSectionValues> &changes);

} // namespace marqivo
