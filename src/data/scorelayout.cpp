// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/scorelayout.h"

namespace marqivo::layout {

const QStringList &baseColumns()
{
    static const QStringList names = {idColumn,     examColumn,      classColumn,
                                      numberColumn, candidateColumn, nameColumn};
    return names;
}

const QStringList &identityColumns()
{
    // mid(1) drops ID, the first base column, and leaves the five identifying columns in order.
    static const QStringList names = baseColumns().mid(1);
    return names;
}

const QStringList &reservedNames()
{
    static const QStringList names = baseColumns() + QStringList{classRankColumn};
    return names;
}

bool isReservedName(const QString &name)
{
    return reservedNames().contains(name, Qt::CaseInsensitive);
}

QString firstCharacter(const QString &name)
{
    if (name.isEmpty()) return QString();
    const QChar c = name.at(0);
    // For "English" the first unit is below 0x80, so "En" is taken. For 语文 only 语 is taken. A high
    // surrogate keeps both halves of its pair.
    if (c.unicode() < 0x80 || c.isHighSurrogate()) return name.left(2);
    return name.left(1);
}

QString rankColumnName(const QString &subject)
{
    return firstCharacter(subject) + QStringLiteral("名");
}

} // namespace marqivo::layout
