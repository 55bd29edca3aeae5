// SPDX-License-Identifier: GPL-3.0-or-later
// Storing an import: the rows with their totals and ranks go into gy_cj in one transaction.
// The first import into a grade database lays down 班名 and a value and rank column per subject
// and total; later imports write each subject into the column of the same name. Rows whose
// (成绩名称, 考号, 姓名) is already stored, or came earlier in the same import, are skipped.
#pragma once

#include "data/notice.h"
#include "data/result.h"

#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

namespace marqivo {

class ScoreStore;
struct Field;

// The identifying texts of an import's rows, five a row, in one block of characters: a text
// kept as its own string took some 70 bytes of bookkeeping besides its characters, more than
// all the scores of a row. A text that repeats the one five places back (the same column of the
// row above: the exam, the class) is kept once.
class ImportTexts
{
public:
    void push_back(QStringView text);
    qsizetype size() const { return qsizetype(m_spans.size()); }
    bool empty() const { return m_spans.empty(); }
    // Valid as long as the texts are neither changed nor destroyed.
    QStringView view(qsizetype i) const
    {
        const Span &s = m_spans[size_t(i)];
        return QStringView(m_chars.data() + s.offset, qsizetype(s.length));
    }
    QString operator[](qsizetype i) const { return view(i).toString(); }
    // Gives text i another value (its old characters stay unused).
    void set(qsizetype i, QStringView text);
    // Room for `texts` texts of `chars` characters in all, so that a large import does not copy
    // what it has read each time the blocks grow.
    void reserve(qsizetype texts, qsizetype chars);
    qsizetype characters() const { return qsizetype(m_chars.size()); }
    // Keeps the first n texts.
    void resize(qsizetype n);
    void clear();

private:
    struct Span
    {
        quint64 offset : 40;
        quint64 length : 24;
    };
    std::vector<char16_t> m_chars;
    std::vector<Span> m_spans;
};

// The import after totals and ranks: K ranked columns (the subjects, 总分 and, with main
// subjects, 主总), each with its value and rank per row.
struct RankedImport
{
    QStringList rankedNames; // K names
    int subjectCount = 0;    // the subjects among them (the first ones)
    qsizetype rowCount = 0;
    ImportTexts identifiers;    // 5 per row: 成绩名称, 班级, 学号, 考号, 姓名
    std::vector<double> values; // K per row; a blank or an absence as absence.h keeps them
    std::vector<int> ranks;     // K per row; 0: none (a blank), below 0: an absence's code negated
    QList<int> emptySubjects;   // subjects (0-based) without any score in this import: stored empty

    int rankedCount() const { return int(rankedNames.size()); }
    QString identifier(qsizetype row, int column) const { return identifiers[row * 5 + column]; }
    QStringView identifierView(qsizetype row, int column) const { return identifiers.view(row * 5 + column); }
    double value(qsizetype row, int k) const { return values[size_t(row * rankedCount() + k)]; }
    int rank(qsizetype row, int k) const { return ranks[size_t(row * rankedCount() + k)]; }
};

namespace storetexts {
inline const QString saving = QStringLiteral("正在保存成绩数据,请稍候.......");
inline const QString duplicate = QStringLiteral("%1 的成绩记录重复!");
inline const QString subjectsDiffer =
    QStringLiteral("本次导入的学科与数据库已有的学科不一致,可能会导致系统分析混乱;建议新建\r\n"
                   "数据库单独分析,或者把以前数据导出,科目调整一致后再倒入新建立的新数据库.");
inline const QString subjectMissing = QStringLiteral("数据库中没有\"%1\"这一列,本次导入的%1成绩没有保存.");
inline const QString failed = QStringLiteral("成绩保存失败,数据库没有任何改动:%1");
inline const QString done = QStringLiteral("成绩数据导入完毕并成功保存.");
inline const QString savedNotice = QStringLiteral("成绩保存成功,共%1条记录.");
inline const QString savedTitle = QStringLiteral("成绩导入并保存成功!");
inline const QString reranked = QStringLiteral("已按%1的全部%2名学生重新计算年级名次.");
} // namespace storetexts

struct StoreResult
{
    bool ok = false;
    bool cancelled = false; // stopped on request before the commit (nothing stored)
    qsizetype stored = 0;
    QStringList duplicates; // the status line of every skipped row, in row order
    Notices warnings;       // subject warning, subjects without a column
    QStringList notes;      // exams whose grade ranks were computed again over all their rows
    QString error;          // the failure message (nothing stored)
};

struct StoreControl
{
    // Called every few hundred rows with the rows done so far.
    std::function<void(qsizetype done, qsizetype total)> progress;
    // Asked at the same moments and once more just before the commit; true rolls everything back.
    std::function<bool()> cancelled;
    // Called once every row is written, before the indexes are rebuilt and the commit: nothing
    // reads the rows afterwards, so the caller may free them and leave their memory to the
    // engine (rebuilding the indexes of a large grade sorts every row).
    std::function<void()> written;
};

// Stores every row in one transaction: a failure, a cancel (or a crash) part-way stores nothing.
// `warnSubjects`: give the subject warning when the table's columns differ from the import's.
// The import's ranks hold within each of its exams; an exam that already had rows in the grade
// (one class at a time), or some of whose rows were not stored as duplicates, has its rank
// columns computed again over all of its stored rows, in the same transaction (班名 stays).
StoreResult storeImport(ScoreStore &store, const RankedImport &rows, const StoreControl &control = {},
                        bool warnSubjects = true);

// The rank columns of one exam computed again over all of its stored rows, in the caller's
// transaction: every score column followed by its rank column (班名 is no such pair and stays).
// Empty scores get no rank; an absence keeps its marker. A row whose ranks stay the same is not
// written. Returns the exam's row count.
Result<qsizetype> rankStoredExam(ScoreStore &store, const QList<Field> &fields, const QString &exam);

// The grade's classes in order of first appearance (ClassList as the tree builds it).
Result<QStringList> storedClassList(ScoreStore &store);

} // namespace marqivo
