// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/gradecopy.h"

#include "data/gradesettings.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"
#include "data/storeengine.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <optional>
#include <tuple>

namespace marqivo {

namespace sql {
namespace {
// Accounts are read in number order, so the copy and the checksum both see the source and the copy
// in the same order; a different order would make equal grades hash differently.
const QString accountRows = QStringLiteral("select 编号, 用户名, 密码, 权限 from manager order by 编号");
const QString insertAccountRow =
    QStringLiteral("insert into manager (编号,用户名,密码,权限) values (?,?,?,?)");
// Used to clear the target's own accounts before the source's are inserted, so the copy ends up
// with exactly the source's.
const QString deleteAccounts = QStringLiteral("delete from manager");
const QString deleteScores = QStringLiteral("delete from gy_cj");
} // namespace
} // namespace sql

namespace {

// One row of manager. `stored` is the 密码 column as read, copied as text without change.
struct AccountRow
{
    qint64 number = 0;
    QString name;
    QString stored;
    qint64 rights = 0;
};

Result<QList<AccountRow>> accountRows(ScoreStore &store)
{
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::accountRows)) return sqlFailure(q.lastError());
    QList<AccountRow> out;
    while (q.next())
        out.append(
            {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong()});
    return out;
}

bool isText(const Cell &v)
{
    return v.typeId() == QMetaType::QString;
}

// A score or rank column must hold numbers: the server's columns take nothing else.
Status checkNumbers(const ScoreTable &t)
{
    // Row 0 of the table is skipped and data rows start at 1, so record r has the ID ids[r - 1]:
    // the first record is r = 1 with ids[0]. Every column whose type is not Text is checked, Other
    // included, and null cells pass.
    for (int r = 1; r < t.table.rowCount(); ++r)
        for (int c = 0; c < t.fields.size(); ++c) {
            const Cell &v = t.table.rows[r][c];
            if (t.fields[c].type != FieldType::Text && !v.isNull() && isText(v))
                return fail(QStringLiteral("第%1条记录(编号%2)的\"%3\"列是\"%4\",不是数字,不能复制.")
                                .arg(r)
                                .arg(t.ids[r - 1])
                                .arg(t.fields[c].name, v.toString()));
        }
    return {};
}

// Copies `from` into `to` inside the caller's transaction of `to`, which holds an empty grade.
Status copyContent(ScoreStore &from, ScoreStore &to)
{
    // Everything is read and checked before the first column is added, so bad data stops the copy
    // before `to` is changed.
    const auto rows = from.loadAll();
    if (!rows) return rows.failure();
    const auto accounts = accountRows(from);
    if (!accounts) return accounts.failure();
    if (Status s = checkNumbers(*rows); !s) return s;
    const QList<Field> &fields = rows->fields;
    // The first layout::identityCount columns already exist in the new grade and are only named in
    // the column list; the later ones are added, and a column of type Other becomes Text.
    QStringList columns{layout::idColumn};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i >= layout::identityCount) {
            const FieldType type = fields[i].type == FieldType::Other ? FieldType::Text : fields[i].type;
            if (Status s = to.addColumn(fields[i].name, type); !s) return s;
        }
        columns << fields[i].name;
    }
    const ScoreTable &t = *rows;
    // Binds row r as its ID and then one value per field, taken from table row r + 1 because row 0
    // is not a record. A text cell goes in as the QString it holds.
    auto bind = [&t](qsizetype r, RowBinder &out) {
        out.integer(t.ids[r]);
        const QList<Cell> &row = t.table.rows[r + 1];
        for (qsizetype c = 0; c < t.fields.size(); ++c) {
            const Cell &v = row[c];
            if (v.isNull())
                out.null();
            else if (t.fields[c].type == FieldType::Long)
                out.integer(v.toLongLong());
            else if (t.fields[c].type == FieldType::Double)
                out.real(v.toDouble());
            else if (isText(v))
                out.text(*static_cast<const QString *>(v.constData()));
            else
                out.text(QString()); // never reached: a text column reads as text
        }
    };
    // One add() per record, then finish(); any failing step returns at once and leaves the
    // caller's transaction uncommitted.
    auto appender = to.rowAppender(columns, t.ids.size(), bind);
    if (!appender) return appender.failure();
    for (qsizetype r = 0; r < t.ids.size(); ++r)
        if (Status s = (*appender)->add(r); !s) return s;
    if (Status s = (*appender)->finish(); !s) return s;
    // The appender is released before the account statements run on the same store.
    appender->reset();
    if (Status s = to.exec(sql::deleteAccounts); !s) return s;
    for (const AccountRow &a : *accounts)
        if (Status s = to.exec(sql::insertAccountRow, {a.number, a.name, a.stored, a.rights}); !s) return s;
    // The last step, because every row and account was inserted with an explicit ID.
    return to.afterExplicitIds();
}

// Tags each cell with its kind, so a null, a text and a number with the same digits hash
// differently: a null is "N", 2.5 in a Double column is "D2.5", and text in a number column is "S"
// plus the text. Doubles use 17 significant digits, so two different doubles never give the same
// bytes.
QByteArray cellBytes(const Cell &v, FieldType type)
{
    if (v.isNull()) return QByteArrayLiteral("N");
    if (isText(v) && type != FieldType::Text) return "S" + v.toString().toUtf8();
    switch (type) {
    case FieldType::Long:
        return "L" + QByteArray::number(v.toLongLong());
    case FieldType::Double:
        return "D" + QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return "T" + v.toString().toUtf8();
    }
}

Status removeGrade(const GradeLocation &where);

} // namespace

// Hashes the columns (name, type number), then each record (ID, then every cell), then each
// account. The 0x1f and 0x1e separators keep field boundaries, so "ab","c" and "a","bc" hash
// differently. The counts go into the digest so a mismatch message can show them.
Result<GradeDigest> gradeDigest(ScoreStore &store)
{
    const auto rows = store.loadAll();
    if (!rows) return rows.failure();
    const auto accounts = accountRows(store);
    if (!accounts) return accounts.failure();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const char unit = '\x1f', record = '\x1e';
    for (const Field &f : rows->fields) {
        hash.addData(f.name.toUtf8());
        hash.addData(QByteArray::number(int(f.type)));
        hash.addData(QByteArrayView(&unit, 1));
    }
    for (qsizetype r = 0; r < rows->ids.size(); ++r) {
        hash.addData(QByteArrayView(&record, 1));
        hash.addData(QByteArray::number(rows->ids[r]));
        const QList<Cell> &row = rows->table.rows[r + 1];
        for (qsizetype c = 0; c < rows->fields.size(); ++c) {
            hash.addData(QByteArrayView(&unit, 1));
            hash.addData(cellBytes(row[c], rows->fields[c].type));
        }
    }
    for (const AccountRow &a : *accounts) {
        hash.addData(QByteArrayView(&record, 1));
        hash.addData(QByteArray::number(a.number) + unit + a.name.toUtf8() + unit + a.stored.toUtf8() + unit +
                     QByteArray::number(a.rights));
    }
    return GradeDigest{qint64(rows->ids.size()), qint64(accounts->size()), hash.result()};
}

namespace {

// Only what someone set: an emptied key means the same as a missing one.
QList<IniSectionValues> setValues(QList<IniSectionValues> sections)
{
    for (IniSectionValues &section : sections)
        section.values.removeIf([](const auto &kv) { return kv.second.isEmpty(); });
    // A section left with no keys is dropped too, so a section holding only emptied keys equals an
    // absent one.
    sections.removeIf([](const IniSectionValues &section) { return section.values.isEmpty(); });
    return sections;
}

bool sameSettings(const QList<IniSectionValues> &a, const QList<IniSectionValues> &b)
{
    auto flat = [](const QList<IniSectionValues> &sections) {
        QList<std::tuple<QString, QString, QString>> out;
        for (const IniSectionValues &section : setValues(sections))
            for (const auto &[key, value] : section.values)
                out.append({section.section, key, value});
        // Sorting the triples makes the comparison ignore the order of sections and keys.
        std::sort(out.begin(), out.end());
        return out;
    };
    return flat(a) == flat(b);
}

// The grade's settings at `to` made exactly those of the source (a file's Lssj.ini may still hold
// keys of an earlier grade of the same name), then read back.
Status copySettings(const QList<IniSectionValues> &source, const GradeLocation &to)
{
    // Every known section is listed, with the source's values or none, so replace() also empties
    // keys in sections the source lacks; if the source lists a section twice, the last one wins.
    QList<IniSectionValues> wanted;
    for (const QString &section : settingsection::all) {
        IniSectionValues values{section, {}};
        for (const IniSectionValues &s : source)
            if (s.section == section) values.values = s.values;
        wanted.append(std::move(values));
    }
    const GradeSettings target(to);
    if (Status s = target.replace(wanted); !s)
        return fail(s.kind(), QStringLiteral("满分值等设置没有复制:") + s.error());
    const auto copied = target.readAll();
    if (!copied) return copied.failure();
    if (!sameSettings(source, *copied))
        return fail(QStringLiteral("复制后核对不一致(满分值等设置与原来的不同),复制没有保留."));
    return {};
}

} // namespace

Status copyGrade(ScoreStore &from, const GradeLocation &to, CopySettings settings)
{
    // The source's digest is taken before anything is created, to be compared with the copy's
    // after the commit.
    const auto before = gradeDigest(from);
    if (!before) return before.failure();
    std::optional<QList<IniSectionValues>> sourceSettings;
    // Settings are read before the grade is created, so a failed read leaves nothing at `to`.
    if (settings == CopySettings::Yes) {
        auto read = GradeSettings(from.location()).readAll();
        if (!read) return read.failure();
        sourceSettings = std::move(*read);
    }
    // The accounts come over with the grade; the new grade's own first account is replaced.
    if (Status s = ScoreStore::createGrade(to, QUuid::createUuid().toString()); !s) return s;
    Status result;
    {
        // The inner scope destroys the target store before removeGrade runs, so its connection is
        // gone when the file is deleted or the grade dropped.
        ScoreStore target;
        result = target.open(to);
        if (result) {
            Transaction tx(target);
            result = tx.begun();
            if (result) result = copyContent(from, target);
            if (result) result = tx.commit();
        }
        if (result) {
            // The check reads the copy back through the same store after the commit.
            const auto after = gradeDigest(target);
            if (!after)
                result = after.failure();
            else if (!(*after == *before))
                result = fail(
                    QStringLiteral(
                        "复制后核对不一致(原有%1条记录、%2个账号,复制得到%3条记录、%4个账号),复制没有保留.")
                        .arg(before->rows)
                        .arg(before->accounts)
                        .arg(after->rows)
                        .arg(after->accounts));
        }
        // Settings are copied only once the content has passed its check.
        if (result && sourceSettings) result = copySettings(*sourceSettings, to);
    }
    // The removal's own status is ignored, so the caller gets the first failure.
    if (!result) (void)removeGrade(to);
    return result;
}

Status copyGradeToFile(ScoreStore &store, const QString &path)
{
    // A backup file takes only the scores and accounts.
    return copyGrade(store, GradeLocation::file(path), CopySettings::No);
}

// Restores `store` from the backup at `path` in one transaction on `store`: all scores are
// deleted, the columns after layout::baseFieldCount are dropped, and copyContent then adds the
// backup's columns, rows and accounts. A failure before the commit leaves that transaction
// uncommitted.
Status replaceGradeFromFile(ScoreStore &store, const QString &path)
{
    ScoreStore source;
    if (Status s = source.open(path); !s)
        return fail(s.kind(), QStringLiteral("无法打开备份文件:") + s.error());
    const auto fields = store.fields();
    if (!fields) return fields.failure();
    Transaction tx(store);
    if (!tx.begun()) return tx.begun();
    if (Status s = store.exec(sql::deleteScores); !s) return s;
    for (qsizetype i = layout::baseFieldCount; i < fields->size(); ++i)
        if (Status s = store.dropColumn(fields->at(i).name); !s) return s;
    if (Status s = copyContent(source, store); !s)
        return fail(s.kind(), QStringLiteral("恢复失败:") + s.error());
    return tx.commit();
}

namespace {

Status removeGrade(const GradeLocation &where)
{
    // For a file grade, the result of QFile::remove is not checked and success is always returned;
    // a server grade is dropped through dropPostgresGrade.
    if (!where.onServer()) {
        QFile::remove(where.path);
        return {};
    }
    return dropPostgresGrade(where);
}

} // namespace

} // namespace marqivo
