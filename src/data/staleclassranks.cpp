// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/staleclassranks.h"

#include "data/scorelayout.h"
#include "data/scorestore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace marqivo {

namespace {

// A key counts as a mark only when its value is this text; readStaleClassRanks skips any other
// value, and staleClassRankChanges writes an empty value to take a mark away.
const QString marked = QStringLiteral("1");
// Splits a key into exam and class; escaped writes every '|' inside a name as %XX, so the first
// '|' in a key is always this one.
const QChar separator = QLatin1Char('|');

// An exam's or class's name as part of a key: what a settings file would read otherwise (a line
// break, '=', a leading '[' or ';', blanks at the ends) and the separator are written as %XX, so
// that every name comes back exactly and a Chinese name stays readable.
QString escaped(const QString &name)
{
    // Each escaped character becomes one %XX per UTF-8 byte in upper-case hex: "a=b" gives
    // "a%3Db", and a non-ASCII blank gives three such groups. The quint8 cast keeps bytes of 0x80
    // and above from turning negative.
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || c.isSpace() || u == u'%' || u == u'=' || u == u'|' || u == u'[' ||
            u == u']' || u == u';') {
            for (const char byte : QString(c).toUtf8())
                out += QStringLiteral("%%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

// Works on UTF-8 bytes so that the %XX groups of one multi-byte character join up again before
// decoding; a '%' not followed by two more bytes that read as hex is kept as it stands.
QString unescaped(const QString &text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            bool ok = false;
            const int byte = utf8.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(byte));
                i += 2;
                continue;
            }
        }
        bytes.append(utf8[i]);
    }
    return QString::fromUtf8(bytes);
}

QString keyOf(const ExamClass &c)
{
    return escaped(c.exam) + separator + escaped(c.className);
}

} // namespace

Result<QList<ExamClass>> readStaleClassRanks(const GradeSettings &settings)
{
    const auto values = settings.read(settingsection::staleClassRanks);
    if (!values) return values.failure();
    QList<ExamClass> out;
    for (const auto &[key, value] : *values) {
        // The first separator splits the key; a key without one, or whose value is not the mark,
        // is not a mark.
        const qsizetype at = key.indexOf(separator);
        if (value != marked || at < 0) continue;
        const ExamClass c{unescaped(key.left(at)), unescaped(key.mid(at + 1))};
        // Two keys can decode to the same exam and class; only the first is kept, so the list
        // keeps the order of the keys.
        if (!out.contains(c)) out.append(c);
    }
    return out;
}

QList<IniSectionValues> staleClassRankChanges(const QList<ExamClass> &held, const QList<ExamClass> &marks,
                                              const QList<ExamClass> &ranked)
{
    // Example: held {A}, marks {A, B}, ranked {A} gives B marked and A written empty; A is not
    // marked again because it is held, and a class ranked in the same change is never marked.
    IniValues values;
    for (const ExamClass &c : marks)
        if (!held.contains(c) && !ranked.contains(c)) values.append({keyOf(c), marked});
    for (const ExamClass &c : ranked)
        if (held.contains(c)) values.append({keyOf(c), QString()});
    // No section at all when nothing changes, so the caller has nothing to write.
    if (values.isEmpty()) return {};
    return {{settingsection::staleClassRanks, values}};
}

Result<bool> hasClassRanks(ScoreStore &store, const ExamClass &which)
{
    const auto fields = store.fields();
    if (!fields) return fields.failure();
    const bool hasColumn = std::any_of(fields->begin(), fields->end(),
                                       [](const Field &f) { return f.name == layout::classRankColumn; });
    // Without a class rank column no row can hold one, so no query runs.
    if (!hasColumn) return false;
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    // `<>''` is false for NULL as well as for the empty text, so only a real rank counts; limit 1
    // stops at the first.
    if (!q.prepare(QStringLiteral("select 1 from gy_cj where %1=? and %2=? and %3<>'' limit 1")
                       .arg(quoteIdentifier(layout::examColumn), quoteIdentifier(layout::classColumn),
                            quoteIdentifier(layout::classRankColumn))))
        return sqlFailure(q.lastError());
    q.bindValue(0, which.exam);
    q.bindValue(1, which.className);
    if (!q.exec()) return sqlFailure(q.lastError());
    const bool found = q.next();
    // next() is also false when reading fails, so the error is checked to tell "no row" from a
    // failure.
    if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    return found;
}

} // namespace marqivo
