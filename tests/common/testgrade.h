// SPDX-License-Identifier: GPL-3.0-or-later
// The one grade builder of the tests: a grade database in a temporary program directory (or at a
// given path), subject columns as the first import lays them down, rows written straight into
// gy_cj, full marks in Lssj.ini, the lists the front ends derive from it, and the session a login
// would leave. Also the small sample grade of the window tests.
#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <ostream>

#include "data/config.h"
#include "data/inifile.h"
#include "data/navigation.h"
#include "data/rules.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"
#include "data/session.h"

// Test failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace marqivo::testing {

// The grade database at `path`, opened in `store`; adds rows and columns to it.
class GradeWriter
{
public:
    explicit GradeWriter(ScoreStore &store) : m_store(store) {}

    // 班名, then each subject with its rank column, as the first import adds them.
    bool addSubjects(const QStringList &subjects)
    {
        bool good = m_store.addColumn(layout::classRankColumn, FieldType::Text).ok();
        for (const QString &s : subjects)
            good = good && m_store.addColumn(s, FieldType::Double).ok() &&
                   m_store.addColumn(layout::rankColumnName(s), FieldType::Long).ok();
        return good;
    }

    // One row: exam, class, student number (考号 is "K" + number), name, then any columns by name
    // (scores, ranks, 班名).
    bool addRow(const QString &exam, const QString &cls, const QString &number, const QString &name,
                const QVariantMap &columns = {})
    {
        QStringList names = layout::identityColumns();
        QVariantList values = {exam, cls, number, QStringLiteral("K") + number, name};
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        return insert(names, values);
    }

    // One row with its scores in the order of the table's subject columns (ranks left empty).
    bool addScores(const QString &exam, const QString &cls, const QString &number, const QString &name,
                   const QVariantList &scores)
    {
        const auto fields = m_store.fields();
        if (!fields) return false;
        QStringList names = layout::identityColumns();
        QVariantList values = {exam, cls, number, QStringLiteral("K") + number, name};
        int k = 0;
        for (int i = layout::fieldOf(layout::FirstSubjectAt); i < fields->size() && k < scores.size();
             i += 2, ++k) {
            names << fields->at(i).name;
            values << scores[k];
        }
        return insert(names, values);
    }

    QString lastError() const { return m_error; }

private:
    bool insert(const QStringList &names, const QVariantList &values)
    {
        QStringList quoted, marks;
        for (const QString &n : names) {
            quoted << quoteIdentifier(n);
            marks << QStringLiteral("?");
        }
        const Status s = m_store.exec(
            QStringLiteral("insert into gy_cj (%1) values (%2)").arg(quoted.join(','), marks.join(',')),
            values);
        m_error = s.error();
        return s.ok();
    }

    ScoreStore &m_store;
    QString m_error;
};

class TestGrade : public GradeWriter
{
public:
    explicit TestGrade(const QString &databaseName = QStringLiteral("一年级.mdb"))
        : GradeWriter(store), databaseName(databaseName)
    {
        programDir = dir.path() + QLatin1Char('/');
        path = programDir + databaseName;
        Status s = dir.isValid() ? ScoreStore::createGradeDatabase(path, QStringLiteral("60917"))
                                 : Status(fail(QStringLiteral("no temporary folder")));
        if (s) s = store.open(path);
        ok = s.ok();
        error = s.error();
    }

    // Full marks by subject position (1-based keys), as the full-mark window saves them.
    bool setFullMarks(const QStringList &values)
    {
        QList<std::pair<QString, QString>> keys;
        for (qsizetype k = 0; k < values.size(); ++k)
            keys.append({QString::number(k + 1), values[k]});
        return IniFile(configPath(programDir)).setValues(fullMarkSection(databaseName), keys);
    }

    GradeLists lists() { return loadGradeLists(store).valueOr(GradeLists{}); }
    QStringList subjectList() { return lists().subjectList; }

    Session session(UserRole role) const
    {
        Session s;
        s.programDirectory = programDir;
        s.chooseDatabase(databaseName);
        s.role = role;
        s.userName = role == UserRole::Administrator ? QStringLiteral("admin") : QString();
        return s;
    }

    QTemporaryDir dir;
    QString programDir;
    QString path;
    GradeLocation where() const { return GradeLocation::file(path); }
    ScoreStore store;
    const QString databaseName;
    bool ok = false;
    QString error;
};

// The state a login leaves behind, for window tests that open the main window directly.
inline Session sessionState(const QString &directory, UserRole role,
                            const QString &databaseFileName = QStringLiteral("一年级.mdb"))
{
    Session s;
    s.programDirectory = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    s.chooseDatabase(databaseFileName);
    s.role = role;
    s.userName = role == UserRole::Administrator ? QStringLiteral("admin") : QString();
    return s;
}

// ---- the sample grade of the window tests: two exams, two classes, 语文 数学 英语 and 总分 ----

struct Pupil
{
    QString exam, cls, number, name;
    QList<double> scores; // 语文, 数学, 英语
};

inline QList<Pupil> samplePupils()
{
    return {
        {QStringLiteral("期中"),
         QStringLiteral("1班"),
         QStringLiteral("01"),
         QStringLiteral("张三"),
         {90, 80, 70}},
        {QStringLiteral("期中"),
         QStringLiteral("1班"),
         QStringLiteral("02"),
         QStringLiteral("李四"),
         {95, 60, 88}},
        {QStringLiteral("期中"),
         QStringLiteral("1班"),
         QStringLiteral("03"),
         QStringLiteral("王五"),
         {90, 99, 50}},
        {QStringLiteral("期中"),
         QStringLiteral("2班"),
         QStringLiteral("04"),
         QStringLiteral("赵六"),
         {70, 75, 80}},
        {QStringLiteral("期中"),
         QStringLiteral("2班"),
         QStringLiteral("05"),
         QStringLiteral("O'Neil"),
         {85, 85, 85}},
        {QStringLiteral("期末"),
         QStringLiteral("1班"),
         QStringLiteral("01"),
         QStringLiteral("张三"),
         {92, 81, 71}},
        {QStringLiteral("期末"),
         QStringLiteral("1班"),
         QStringLiteral("02"),
         QStringLiteral("李四"),
         {96, 61, 89}},
        {QStringLiteral("期末"),
         QStringLiteral("2班"),
         QStringLiteral("04"),
         QStringLiteral("赵六"),
         {71, 76, 81}},
    };
}

// Writes a grade (a file or a server's) holding `pupils` (with 总分 and competition ranks per exam).
inline bool buildGrade(const GradeLocation &where, const QList<Pupil> &pupils = samplePupils())
{
    if (!ScoreStore::createGrade(where, QStringLiteral("60917"))) return false;
    ScoreStore store;
    if (!store.open(where)) return false;
    GradeWriter writer(store);
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                                  layout::totalColumn};
    if (!writer.addSubjects(subjects)) return false;
    auto valueOf = [](const Pupil &p, int s) {
        return s < 3 ? p.scores[s] : p.scores[0] + p.scores[1] + p.scores[2];
    };
    for (const Pupil &p : pupils) {
        QVariantMap columns;
        for (int s = 0; s < subjects.size(); ++s) {
            std::vector<double> column;
            for (const Pupil &q : pupils)
                if (q.exam == p.exam) column.push_back(valueOf(q, s));
            int rank = 1;
            for (double v : column)
                if (v - valueOf(p, s) > 1e-7) ++rank;
            columns.insert(subjects[s], valueOf(p, s));
            columns.insert(layout::rankColumnName(subjects[s]), rank);
        }
        if (!writer.addRow(p.exam, p.cls, p.number, p.name, columns)) return false;
    }
    return true;
}

// The same at `path` in a program directory.
inline bool buildGrade(const QString &path, const QList<Pupil> &pupils = samplePupils())
{
    return buildGrade(GradeLocation::file(path), pupils);
}

} // namespace marqivo::testing
