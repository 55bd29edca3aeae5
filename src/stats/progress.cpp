// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/progress.h"

#include "stats/analysiscommon.h"

#include <algorithm>
#include <map>

namespace marqivo {

// Going from rank 30 to rank 12 gives 18. The result is none when either rank is missing.
std::optional<int> ProgressRow::change() const
{
    if (!fromRank || !toRank) return std::nullopt;
    return *fromRank - *toRank;
}

std::optional<int> ProgressRow::classChange() const
{
    if (!fromClassRank || !toClassRank) return std::nullopt;
    return *fromClassRank - *toClassRank;
}

namespace {

// These are the column indexes in every ExamRowSet given here: score first, then the stored grade
// rank.
constexpr int scoreAt = 0;
constexpr int rankAt = 1;

// A value that is not a number gives no rank; other values are truncated to int.
std::optional<int> storedRank(const ExamRowSet &rows, int r)
{
    const double v = rows.value(r, rankAt);
    if (!hasNumber(v)) return std::nullopt;
    return int(v);
}

// Competition ranks of the score within each class of each exam (none without a score).
std::vector<std::optional<int>> classRanks(const ExamRowSet &rows)
{
    // Groups are keyed by exam index and class, so the same class is ranked separately in each
    // exam. Rows without a score join no group and keep no class rank.
    std::map<std::pair<int, QString>, std::vector<int>> groups;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (hasNumber(rows.value(r, scoreAt))) groups[{rows.exam[size_t(r)], rows.classes[r]}].push_back(r);
    std::vector<std::optional<int>> out(size_t(rows.rowCount()));
    for (const auto &[key, members] : groups) {
        std::vector<double> scores;
        scores.reserve(members.size());
        for (int r : members)
            scores.push_back(rows.value(r, scoreAt));
        const std::vector<int> ranks = competitionRanks(scores);
        for (size_t i = 0; i < members.size(); ++i)
            out[size_t(members[i])] = ranks[i];
    }
    return out;
}

// Class and name come from the later record. The 学号 also does, but falls back to the earlier one
// when the later is empty. Exam names are looked up by index and are empty when out of range.
ProgressRow pairRow(const ExamRowSet &rows, const std::vector<std::optional<int>> &classRank, int from,
                    int to)
{
    ProgressRow row;
    row.fromExam = rows.exams.value(rows.exam[size_t(from)]);
    row.toExam = rows.exams.value(rows.exam[size_t(to)]);
    row.className = rows.classes[to];
    row.number = rows.numbers[to].isEmpty() ? rows.numbers[from] : rows.numbers[to];
    row.name = rows.names[to];
    row.fromScore = rows.value(from, scoreAt);
    row.toScore = rows.value(to, scoreAt);
    row.fromRank = storedRank(rows, from);
    row.toRank = storedRank(rows, to);
    row.fromClassRank = classRank[size_t(from)];
    row.toClassRank = classRank[size_t(to)];
    return row;
}

} // namespace

ProgressReport computeProgress(const ExamRowSet &rows, const QStringList &classList, const QString &className,
                               const QString &scoreHeading)
{
    ProgressReport report;
    // Exam index 0 names the earlier exam and 1 the later.
    report.fromExam = rows.exams.value(0);
    report.toExam = rows.exams.value(1);
    report.scoreHeading = scoreHeading;
    const std::vector<std::optional<int>> classRank = classRanks(rows);

    // The earlier exam's records by 学号, and by 班级 and 姓名.
    QHash<QString, QList<int>> byNumber;
    QHash<QString, QList<int>> byClassName;
    // The 0x1f separator keeps class "1" with name "23" distinct from class "12" with name "3".
    auto classNameKey = [&](int r) { return rows.classes[r] + QChar(0x1f) + rows.names[r]; };
    std::vector<int> earlier, later;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Index 0 is the earlier exam; any other index counts as later.
        if (rows.exam[size_t(r)] == 0) {
            earlier.push_back(r);
            if (!rows.numbers[r].isEmpty()) byNumber[rows.numbers[r]].append(r);
            byClassName[classNameKey(r)].append(r);
        } else {
            later.push_back(r);
        }
    }
    std::vector<bool> used(size_t(rows.rowCount()), false);
    // This returns the first unused candidate in row order, or -1. With withoutNumberOnly it
    // returns only an earlier record lacking a 学号. Marking a record used keeps duplicates paired
    // in turn.
    auto take = [&](const QList<int> &candidates, bool withoutNumberOnly) -> int {
        for (int r : candidates)
            if (!used[size_t(r)] && (!withoutNumberOnly || rows.numbers[r].isEmpty())) return r;
        return -1;
    };
    std::vector<std::pair<int, int>> pairs;
    for (int r : later) {
        int match = -1;
        if (!rows.numbers[r].isEmpty()) {
            match = take(byNumber.value(rows.numbers[r]), false);
            // A later record with a 学号 matches an earlier one by name only when that one has none.
            if (match < 0) match = take(byClassName.value(classNameKey(r)), true);
        } else {
            match = take(byClassName.value(classNameKey(r)), false);
        }
        if (match < 0) {
            // Unmatched later records are counted only in the chosen class (or in all classes).
            // Unmatched earlier ones are counted by their earlier class.
            if (className.isEmpty() || rows.classes[r] == className) ++report.onlyTo;
            continue;
        }
        used[size_t(match)] = true;
        used[size_t(r)] = true;
        pairs.emplace_back(match, r);
    }
    for (int r : earlier)
        if (!used[size_t(r)] && (className.isEmpty() || rows.classes[r] == className)) ++report.onlyFrom;

    for (const auto &[from, to] : pairs) {
        // The class filter applies after matching over all rows, so a student who changed class is
        // still paired and is kept by his later class.
        if (!className.isEmpty() && rows.classes[to] != className) continue;
        report.rows.append(pairRow(rows, classRank, from, to));
    }
    const QHash<QString, int> classAt = classPositions(orderedClasses(classList, rows.classes));
    // Rows with a change come first, largest first, e.g. 5, 0, -3, then rows without one. Ties go
    // by class position, then by 学号 compared as text. stable_sort keeps matching order for full
    // ties.
    std::stable_sort(report.rows.begin(), report.rows.end(), [&](const ProgressRow &a, const ProgressRow &b) {
        const std::optional<int> ca = a.change(), cb = b.change();
        if (ca.has_value() != cb.has_value()) return ca.has_value();
        if (ca && *ca != *cb) return *ca > *cb;
        const int pa = classAt.value(a.className), pb = classAt.value(b.className);
        if (pa != pb) return pa < pb;
        return a.number < b.number;
    });
    return report;
}

ProgressReport computeStudentProgress(const ExamRowSet &rows, const QString &student,
                                      const QString &scoreHeading)
{
    ProgressReport report;
    report.student = true;
    report.scoreHeading = scoreHeading;
    const std::vector<std::optional<int>> classRank = classRanks(rows);
    // The student's first record in each exam, in the order of the exams.
    std::map<int, int> records;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.names[r] == student) records.try_emplace(rows.exam[size_t(r)], r);
    int previous = -1;
    for (const auto &[exam, r] : records) {
        // Pairs link consecutive exams the student has records in: records in exams 0, 2 and 3
        // give (0,2) and (2,3).
        if (previous >= 0) report.rows.append(pairRow(rows, classRank, previous, r));
        previous = r;
    }
    return report;
}

QStringList progressHeader(const ProgressReport &report)
{
    // A student's rows each compare different exams, so the headings use 前次/本次, and the exam names
    // go in the two leading columns.
    const QString from = report.student ? QStringLiteral("前次") : report.fromExam;
    const QString to = report.student ? QStringLiteral("本次") : report.toExam;
    const QString score = report.scoreHeading;
    QStringList header;
    if (report.student) header << QStringLiteral("前次考试") << QStringLiteral("本次考试");
    header << QStringLiteral("班级") << QStringLiteral("学号") << QStringLiteral("姓名") << from + score
           << from + QStringLiteral("年级名次") << to + score << to + QStringLiteral("年级名次")
           << QStringLiteral("名次变化") << from + QStringLiteral("班级名次")
           << to + QStringLiteral("班级名次") << QStringLiteral("班级名次变化");
    return header;
}

CellTable progressTable(const ProgressReport &report)
{
    CellTable table(progressHeader(report));
    // Missing scores and ranks become empty cells. A change is empty when either of its ranks is
    // missing.
    auto score = [](double v) { return hasNumber(v) ? figureCell(v) : Cell(); };
    auto rank = [](const std::optional<int> &v) { return v ? countCell(*v) : Cell(); };
    for (const ProgressRow &row : report.rows) {
        QList<Cell> cells;
        if (report.student) cells << row.fromExam << row.toExam;
        cells << row.className << row.number << row.name << score(row.fromScore) << rank(row.fromRank)
              << score(row.toScore) << rank(row.toRank) << rank(row.change()) << rank(row.fromClassRank)
              << rank(row.toClassRank) << rank(row.classChange());
        table.appendRow(std::move(cells));
    }
    return table;
}

} // namespace marqivo
