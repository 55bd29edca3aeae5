// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/importstore.h"

#include "data/absence.h"
#include "data/rules.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <optional>

namespace marqivo {

namespace sql {
const QString storedKeys = QStringLiteral("select 考号, 姓名 from gy_cj where 成绩名称=?");
const QString classesInOrder = QStringLiteral("select 班级 from gy_cj group by 班级 order by min(ID)");
} // namespace sql

namespace {

const QString warningTitle = QStringLiteral("操作提示");

QString keyOf(const QString &candidate, const QString &name)
{
    return candidate + QChar(0x1f) + name;
}

// Text for a Text column: never NULL, so that stored rows read back as the empty text.
QVariant textValue(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// 班名, then each ranked column with its rank column.
QStringList addedColumnNames(const RankedImport &rows)
{
    QStringList names{layout::classRankColumn};
    for (const QString &name : rows.rankedNames)
        names << name << layout::rankColumnName(name);
    return names;
}

// Every column name comes from a workbook header: checked, unique, and quoted when used.
Status checkColumnNames(const QStringList &names)
{
    QSet<QString> seen;
    for (const QString &base : layout::baseColumns())
        seen.insert(base.toLower());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        if (i > 0)
            if (const Status valid = checkSubjectName(name); !valid)
                return fail(QStringLiteral("%1: %2").arg(valid.error(), name));
        if (seen.contains(name.toLower())) return fail(QStringLiteral("列名\"%1\"重复").arg(name));
        seen.insert(name.toLower());
    }
    return {};
}

// The engine's settings for a large write, put back afterwards.
class BulkWriteTuning
{
public:
    explicit BulkWriteTuning(ScoreStore &store) : m_restore(store.tuneForBulkWrite()) {}
    ~BulkWriteTuning()
    {
        if (m_restore) m_restore();
    }
    BulkWriteTuning(const BulkWriteTuning &) = delete;
    BulkWriteTuning &operator=(const BulkWriteTuning &) = delete;

private:
    std::function<void()> m_restore;
};

// The first import into a grade lays down 班名 and a Double value and a Long rank column per
// ranked column; the table's fields afterwards.
Result<QList<Field>> fieldsForImport(ScoreStore &store, const QStringList &columnNames)
{
    auto fields = store.fields();
    if (!fields || fields->size() != layout::baseFieldCount) return fields;
    Status s = store.addColumn(columnNames[0], FieldType::Text);
    for (qsizetype i = 1; s && i + 1 < columnNames.size(); i += 2) {
        s = store.addColumn(columnNames[i], FieldType::Double);
        if (s) s = store.addColumn(columnNames[i + 1], FieldType::Long);
    }
    if (!s) return s.failure();
    return store.fields();
}

// Where the rows go: the Double column of each ranked column's name and the Long column laid
// down right after it. A ranked column the table lacks is left out with a warning.
struct InsertPlan
{
    struct Target
    {
        int k;
        bool withRank;
        bool empty; // no score in this import: stored empty
    };
    QStringList columns; // after 姓名
    bool hasClassRank = false;
    QList<Target> targets;
    Notices warnings;
};

InsertPlan planInsert(const QList<Field> &fields, const RankedImport &rows, bool warnSubjects)
{
    InsertPlan plan;
    QHash<QString, int> position;
    for (int i = 0; i < fields.size(); ++i)
        position.insert(fields[i].name.toLower(), i);
    auto add = [&plan](const QString &name) { plan.columns.append(name); };
    plan.hasClassRank = position.contains(layout::classRankColumn);
    if (plan.hasClassRank) add(layout::classRankColumn);
    const int firstScore = layout::fieldOf(layout::FirstSubjectAt);
    QStringList tableRanked;
    for (int i = firstScore; i < fields.size(); ++i) {
        if (fields[i].type == FieldType::Double) tableRanked.append(fields[i].name);
    }
    for (int k = 0; k < rows.rankedCount(); ++k) {
        const auto it = position.constFind(rows.rankedNames[k].toLower());
        if (it == position.constEnd() || fields[*it].type != FieldType::Double || *it < firstScore) {
            plan.warnings.append(
                Notice::info(storetexts::subjectMissing.arg(rows.rankedNames[k]), warningTitle));
            continue;
        }
        const int rankAt = *it + 1;
        const bool withRank = rankAt < fields.size() && fields[rankAt].type == FieldType::Long;
        add(fields[*it].name);
        if (withRank) add(fields[rankAt].name);
        plan.targets.append({k, withRank, rows.emptySubjects.contains(k)});
    }
    if (warnSubjects && tableRanked != rows.rankedNames)
        plan.warnings.prepend(Notice::info(storetexts::subjectsDiffer, warningTitle));
    return plan;
}

// The rows of an import whose (成绩名称, 考号, 姓名) came earlier in the same import: a table of
// row numbers keyed by the row's own texts, four bytes a slot, where a set of key texts took a
// new text per row (more memory than all the scores of a large import).
class RepeatedRows
{
public:
    explicit RepeatedRows(const RankedImport &rows) : m_rows(rows)
    {
        size_t capacity = 16;
        while (capacity < size_t(rows.rowCount) * 2)
            capacity *= 2;
        m_slots.assign(capacity, -1);
    }

    // True when an earlier row has the same key; otherwise the row is remembered.
    bool seenBefore(qsizetype r)
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(r) & mask;; i = (i + 1) & mask) {
            const qint32 other = m_slots[i];
            if (other < 0) {
                m_slots[i] = qint32(r);
                return false;
            }
            if (sameKey(other, r)) return true;
        }
    }

private:
    size_t hashOf(qsizetype r) const
    {
        return qHashMulti(0, m_rows.identifierView(r, 0), m_rows.identifierView(r, 3),
                          m_rows.identifierView(r, 4));
    }
    bool sameKey(qsizetype a, qsizetype b) const
    {
        return m_rows.identifierView(a, 3) == m_rows.identifierView(b, 3) &&
               m_rows.identifierView(a, 4) == m_rows.identifierView(b, 4) &&
               m_rows.identifierView(a, 0) == m_rows.identifierView(b, 0);
    }

    const RankedImport &m_rows;
    std::vector<qint32> m_slots;
};

// Duplicates: per exam of the import that the grade holds already, the (考号, 姓名) keys stored.
using StoredKeys = QHash<QString, QSet<QString>>;

Result<StoredKeys> storedKeys(ScoreStore &store, const RankedImport &rows)
{
    StoredKeys keys;
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql::storedKeys)) return sqlFailure(q.lastError());
    QSet<QString> asked;
    QStringView last;
    for (qsizetype r = 0; r < rows.rowCount; ++r) {
        const QStringView view = rows.identifierView(r, 0);
        if (r > 0 && view == last) continue;
        last = view;
        const QString exam = view.toString();
        if (asked.contains(exam)) continue;
        asked.insert(exam);
        QSet<QString> set;
        q.bindValue(0, textValue(exam));
        if (!q.exec()) return sqlFailure(q.lastError());
        while (q.next())
            set.insert(keyOf(q.value(0).toString(), q.value(1).toString()));
        if (!set.isEmpty()) keys.insert(exam, std::move(set));
    }
    return keys;
}

// One row's values in the plan's column order. The texts are the import's own and outlive the
// appender, as the engine may hold on to them until it writes a group of rows.
void bindRow(const RankedImport &rows, const InsertPlan &plan, qsizetype r, RowBinder &to)
{
    static const QString none; // null: the empty text, never NULL
    for (int c = 0; c < layout::identityCount; ++c) {
        // No copy: the engine reads the characters where the import keeps them.
        const QStringView text = rows.identifierView(r, c);
        to.text(QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size()));
    }
    if (plan.hasClassRank) to.text(none);
    for (const InsertPlan::Target &t : plan.targets) {
        // A blank or an absence stores no score; an absence keeps its marker in the rank column.
        const double v = t.empty ? absence::blankNumber() : rows.value(r, t.k);
        if (v == v)
            to.real(v);
        else
            to.null();
        if (!t.withRank) continue;
        const int rank = v == v ? rows.rank(r, t.k) : -absence::codeOfNumber(v);
        if (rank != 0)
            to.integer(rank);
        else
            to.null();
    }
}

} // namespace

Result<qsizetype> rankStoredExam(ScoreStore &store, const QList<Field> &fields, const QString &exam)
{
    QStringList values, ranks;
    for (int i : absence::scoreRankPairs(fields, layout::fieldOf(layout::FirstSubjectAt))) {
        values.append(quoteIdentifier(fields[i].name));
        ranks.append(quoteIdentifier(fields[i + 1].name));
    }
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    const QString select =
        QStringLiteral("select %1%2%3 from gy_cj where %4=?")
            .arg(layout::idColumn,
                 values.isEmpty() ? QString() : QLatin1Char(',') + values.join(QLatin1Char(',')),
                 ranks.isEmpty() ? QString() : QLatin1Char(',') + ranks.join(QLatin1Char(',')),
                 quoteIdentifier(layout::examColumn));
    if (!q.prepare(select)) return fail(describeSqlError(q.lastError()));
    q.bindValue(0, textValue(exam));
    if (!q.exec()) return fail(describeSqlError(q.lastError()));
    const int n = int(values.size());
    std::vector<qint64> ids;
    std::vector<double> scores; // n per row
    std::vector<char> present;  // n per row
    std::vector<int> absent;    // n per row: the absence code kept in the rank column, or 0
    std::vector<qint64> held;   // n per row: the rank stored now; `none` for NULL
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    while (q.next()) {
        ids.push_back(q.value(0).toLongLong());
        for (int c = 0; c < n; ++c) {
            const QVariant v = q.value(c + 1);
            const QVariant rank = q.value(n + c + 1);
            present.push_back(v.isNull() ? 0 : 1);
            scores.push_back(v.isNull() ? 0.0 : v.toDouble());
            absent.push_back(v.isNull() ? absence::codeOfRank(rank) : 0);
            held.push_back(rank.isNull() ? none : rank.toLongLong());
        }
    }
    q.finish();
    const size_t rows = ids.size();
    if (n == 0 || rows == 0) return qsizetype(rows);
    std::vector<int> rankOf(rows * size_t(n), 0);
    std::vector<double> column;
    std::vector<size_t> at;
    for (int c = 0; c < n; ++c) {
        column.clear();
        at.clear();
        for (size_t r = 0; r < rows; ++r) {
            if (!present[r * size_t(n) + size_t(c)]) continue;
            column.push_back(scores[r * size_t(n) + size_t(c)]);
            at.push_back(r);
        }
        const std::vector<int> ranked = competitionRanks(column);
        for (size_t i = 0; i < at.size(); ++i)
            rankOf[at[i] * size_t(n) + size_t(c)] = ranked[i];
    }
    QStringList sets;
    for (const QString &rank : ranks)
        sets.append(rank + QStringLiteral("=?"));
    QSqlQuery update(store.database());
    if (!update.prepare(QStringLiteral("update gy_cj set %1 where %2=?")
                            .arg(sets.join(QLatin1Char(',')), layout::idColumn)))
        return fail(describeSqlError(update.lastError()));
    // Only rows whose ranks change are written: on a server a write gives a row a new version,
    // which a teacher who loaded the row before would otherwise meet as a conflict.
    for (size_t r = 0; r < rows; ++r) {
        bool changed = false;
        for (int c = 0; c < n; ++c) {
            const size_t i = r * size_t(n) + size_t(c);
            const qint64 rank = present[i]  ? qint64(rankOf[i])
                                : absent[i] ? absence::storedRank(absent[i])
                                            : none;
            changed = changed || rank != held[i];
            update.bindValue(c, rank != none ? QVariant(rank) : QVariant(QMetaType(QMetaType::LongLong)));
        }
        if (!changed) continue;
        update.bindValue(n, ids[r]);
        if (!update.exec()) return fail(describeSqlError(update.lastError()));
    }
    return qsizetype(rows);
}

void ImportTexts::push_back(QStringView text)
{
    const size_t n = m_spans.size();
    if (n >= 5) {
        const Span above = m_spans[n - 5];
        if (view(qsizetype(n - 5)) == text) {
            m_spans.push_back(above);
            return;
        }
    }
    const Span span{quint64(m_chars.size()), quint64(text.size())};
    m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
    m_spans.push_back(span);
}

void ImportTexts::set(qsizetype i, QStringView text)
{
    Span &span = m_spans[size_t(i)];
    if (view(i) == text) return;
    // The same text as the row above (a column filled with one name) is shared, not repeated.
    if (i >= 5 && view(i - 5) == text) {
        span = m_spans[size_t(i - 5)];
        return;
    }
    span = Span{quint64(m_chars.size()), quint64(text.size())};
    m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
}

void ImportTexts::reserve(qsizetype texts, qsizetype chars)
{
    m_spans.reserve(size_t(texts));
    m_chars.reserve(size_t(chars));
}

void ImportTexts::resize(qsizetype n)
{
    if (n >= size()) return;
    m_spans.resize(size_t(n));
    size_t end = 0;
    for (const Span &s : m_spans)
        end = std::max<size_t>(end, size_t(s.offset + s.length));
    m_chars.resize(end);
}

void ImportTexts::clear()
{
    std::vector<char16_t>().swap(m_chars);
    std::vector<Span>().swap(m_spans);
}

Result<QStringList> storedClassList(ScoreStore &store)
{
    QStringList out;
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::classesInOrder)) return sqlFailure(q.lastError());
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

StoreResult storeImport(ScoreStore &store, const RankedImport &rows, const StoreControl &control,
                        bool warnSubjects)
{
    StoreResult result;
    auto failed = [&result](const QString &why) {
        result.ok = false;
        result.stored = 0;
        result.duplicates.clear();
        result.error = storetexts::failed.arg(why);
        return result;
    };
    auto cancelled = [&result, &control] {
        if (!control.cancelled || !control.cancelled()) return false;
        result = StoreResult{};
        result.cancelled = true;
        return true;
    };
    const QStringList columnNames = addedColumnNames(rows);
    if (Status s = checkColumnNames(columnNames); !s) return failed(s.error());
    if (!store.isOpen()) return failed(QStringLiteral("数据库没有打开."));

    BulkWriteTuning tuning(store);
    Transaction transaction(store);
    if (!transaction.begun()) return failed(transaction.begun().error());
    const auto fields = fieldsForImport(store, columnNames);
    if (!fields) return failed(fields.error());
    // Into an empty table the rows go faster without the indexes, built once at the end (still
    // inside the transaction).
    const auto stored = store.rowCount();
    if (!stored) return failed(stored.error());
    const bool rebuildIndexes = *stored == 0;
    if (rebuildIndexes) {
        if (Status s = store.dropScoreIndexes(); !s) return failed(s.error());
    }
    const InsertPlan plan = planInsert(*fields, rows, warnSubjects);
    result.warnings = plan.warnings;
    auto keys = storedKeys(store, rows);
    if (!keys) return failed(keys.error());
    QStringList rerank;      // exams whose ranks are computed again over their stored rows
    QSet<QString> announced; // among them, those the user is told about

    {
        // The rows go in the engine's fastest way, not through QSqlQuery's binding.
        auto appender =
            store.rowAppender(layout::identityColumns() + plan.columns, rows.rowCount,
                              [&rows, &plan](qsizetype r, RowBinder &to) { bindRow(rows, plan, r, to); });
        if (!appender) return failed(appender.error());
        RowAppender &writer = **appender;
        RepeatedRows repeated(rows);
        for (qsizetype r = 0; r < rows.rowCount; ++r) {
            const auto stored = keys->isEmpty() ? keys->constEnd() : keys->constFind(rows.identifier(r, 0));
            const bool isStored = stored != keys->constEnd() &&
                                  stored->contains(keyOf(rows.identifier(r, 3), rows.identifier(r, 4)));
            if (repeated.seenBefore(r) || isStored) {
                result.duplicates.append(storetexts::duplicate.arg(rows.identifier(r, 4)));
                // The exam's ranks were computed with this row: they are computed again over
                // the rows stored.
                const QString exam = rows.identifier(r, 0);
                if (!rerank.contains(exam)) rerank.append(exam);
            } else {
                if (stored != keys->constEnd() && !announced.contains(stored.key())) {
                    // Rows added to an exam the grade has rows of: its grade ranks are computed
                    // again over all of them, and the user is told.
                    announced.insert(stored.key());
                    if (!rerank.contains(stored.key())) rerank.append(stored.key());
                }
                if (Status s = writer.add(r); !s) return failed(s.error());
            }
            if ((r & 511) == 0 || r + 1 == rows.rowCount) {
                if (control.progress) control.progress(r + 1, rows.rowCount);
                if (cancelled()) return result;
            }
        }
        if (Status s = writer.finish(); !s) return failed(s.error());
        result.stored = writer.written();
    }
    if (control.written) control.written();
    if (rebuildIndexes) {
        if (Status s = store.createScoreIndexes(); !s) return failed(s.error());
    }
    for (const QString &exam : rerank) {
        const auto count = rankStoredExam(store, *fields, exam);
        if (!count) return failed(count.error());
        if (announced.contains(exam)) result.notes.append(storetexts::reranked.arg(exam).arg(*count));
    }
    if (cancelled()) return result;
    if (Status s = transaction.commit(); !s) return failed(s.error());
    result.ok = true;
    return result;
}

} // namespace marqivo
