// SPDX-License-Identifier: GPL-3.0-or-later
// A small grade built in a temporary program directory: a grade database with subject columns,
// rows written straight into gy_cj, and the lists the main window derives from it.
#pragma once

#include <QTemporaryDir>
#include <QVariantMap>
#include <ostream>

#include "data/config.h"
#include "data/inifile.h"
#include "data/navigation.h"
#include "data/scoreload.h"
#include "data/scorestore.h"

// Test failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace marqivo::testing {

class Grade
{
public:
    Grade()
    {
        programDir = dir.path() + QLatin1Char('/');
        path = programDir + databaseName;
        QString error;
        ok = dir.isValid() && ScoreStore::createGradeDatabase(path, QStringLiteral("60917"), &error) &&
             store.open(path);
    }

    // 班名, then each subject with its rank column, as the first import adds them.
    bool addSubjects(const QStringList &subjects)
    {
        bool good = store.addColumn(QStringLiteral("班名"), FieldType::Text);
        for (const QString &s : subjects)
            good = good && store.addColumn(s, FieldType::Double) &&
                   store.addColumn(rankColumnName(s), FieldType::Long);
        return good;
    }

    // One row: exam, class, student number, name, then any columns by name (scores, ranks, 班名).
    bool addRow(const QString &exam, const QString &cls, const QString &number, const QString &name,
                const QVariantMap &columns = {})
    {
        QStringList names = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                             QStringLiteral("考号"), QStringLiteral("姓名")};
        QVariantList values = {exam, cls, number, QStringLiteral("K") + number, name};
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << quoteIdentifier(it.key());
            values << it.value();
        }
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        return store.exec(
            QStringLiteral("insert into gy_cj (%1) values (%2)").arg(names.join(','), marks.join(',')),
            values);
    }

    // Full marks by subject position (1-based keys), as the full-mark window saves them.
    bool setFullMarks(const QStringList &values)
    {
        QList<std::pair<QString, QString>> keys;
        for (qsizetype k = 0; k < values.size(); ++k)
            keys.append({QString::number(k + 1), values[k]});
        return IniFile(configPath(programDir)).setValues(fullMarkSection(databaseName), keys);
    }

    NavigationLists lists() { return buildNavigationLists(store).value_or(NavigationLists{}); }
    QStringList subjectList()
    {
        const auto c = gridColumns(store);
        return c ? c->subjectList : QStringList{};
    }

    const QString databaseName = QStringLiteral("一年级.mdb");
    QTemporaryDir dir;
    QString programDir;
    QString path;
    ScoreStore store;
    bool ok = false;
};

} // namespace marqivo::testing
