// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/navigation.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace marqivo {

namespace sql {
const QString examsInOrder = QStringLiteral("select 成绩名称, min(ID) as first from gy_cj group by 成绩名称 order by first");
}

QStringList distinctInOrder(const QStringList &values)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &v : values) {
        if (!seen.contains(v)) {
            seen.insert(v);
            out.append(v);
        }
    }
    return out;
}

std::optional<NavigationLists> buildNavigationLists(ScoreStore &store)
{
    NavigationLists out;
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::examsInOrder)) {
        store.setError(describeSqlError(q.lastError()));
        return std::nullopt;
    }
    while (q.next())
        out.examList.append(q.value(0).toString());
    const auto classes = store.classStudents();
    if (!classes)
        return std::nullopt;
    for (const ClassStudents &c : *classes)
        out.classList.append(c.className);
    for (const ClassStudents &c : *classes) {
        if (c.className.isEmpty()) {
            out.stopped = true;
            break;
        }
        ClassStudents node{c.className, {}};
        for (const QString &s : c.students) {
            if (s.isEmpty()) {
                out.stopped = true;
                break;
            }
            node.students.append(s);
        }
        out.tree.append(node);
        if (out.stopped)
            break;
        out.classSizes.append(int(node.students.size()));
    }
    return out;
}

} // namespace marqivo
