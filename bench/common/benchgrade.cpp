// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/benchgrade.h"

#include "data/config.h"
#include "data/inifile.h"
#include "data/platform.h"
#include "data/rules.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>

namespace marqivo::bench {

// Works from the shape's class count and class size. The exam count is rows divided by one exam's
// rows, but at least 2. The class size is then cut so that exams × classes × size stays at or
// below rows. With 20 classes of 500, 100,000 rows give 10 exams of 500 each. 10,000 rows give 2
// exams and 10,000 / 2 / 20 = 250 per class.
GradeShape shapeOfRows(qint64 rows)
{
    // Two exams at least, so that progress between two exams has something to compare.
    GradeShape shape;
    const qint64 perExam = qint64(shape.classes) * shape.studentsPerClass;
    shape.exams = int(std::max<qint64>(2, rows / perExam));
    shape.studentsPerClass = int(std::max<qint64>(1, rows / shape.exams / shape.classes));
    return shape;
}

// The order matters: examRows sums the first ten entries and fills positions 10 and 11 with 总分 and
// 主总.
const QStringList &gradeSubjects()
{
    static const QStringList subjects = {"语文", "数学", "英语", "物理", "化学", "政治",
                                         "历史", "地理", "生物", "体育", "总分", "主总"};
    return subjects;
}

double fullMarkOf(const QString &subject)
{
    // Matches the ranges examRows produces: at most 150 per subject, 1500 for the sum of ten
    // subjects, and 450 for the first three.
    return subject == QStringLiteral("总分") ? 1500 : subject == QStringLiteral("主总") ? 450 : 150;
}

QString examName(int exam)
{
    return QStringLiteral("第%1次考试").arg(exam + 1);
}
QString className(int cls)
{
    return QStringLiteral("初一.%1班").arg(cls + 1);
}
QString studentName(int cls, int s)
{
    // Uses the same class-and-seat digits as the student number, so class 7, seat 123 gives
    // 学生07123.
    return QStringLiteral("学生%1%2").arg(cls, 2, 10, QLatin1Char('0')).arg(s, 3, 10, QLatin1Char('0'));
}

namespace {

// One exam's rows: identifiers (kept alive until the appender has written them) and the scores
// with the ranks an import computes.
struct ExamRows
{
    // Row r's texts sit at r*5 to r*5+4: exam, class, number, K-prefixed number and name. Scores
    // and ranks are indexed [subject][row].
    std::vector<QString> texts; // 5 per row
    std::vector<std::vector<double>> scores;
    std::vector<std::vector<int>> ranks;
};

ExamRows examRows(const GradeShape &shape, int exam, QRandomGenerator &random)
{
    const int n = shape.classes * shape.studentsPerClass;
    const int m = int(gradeSubjects().size());
    ExamRows rows;
    // Rows run class by class, so row c × studentsPerClass + s in scores matches the same row in
    // texts.
    rows.scores.assign(size_t(m), std::vector<double>(size_t(n)));
    const QString name = examName(exam);
    for (int c = 0; c < shape.classes; ++c) {
        const QString cls = className(c);
        for (int s = 0; s < shape.studentsPerClass; ++s) {
            const QString number =
                QStringLiteral("%1%2").arg(c, 2, 10, QLatin1Char('0')).arg(s, 3, 10, QLatin1Char('0'));
            rows.texts.insert(rows.texts.end(),
                              {name, cls, number, QStringLiteral("K") + number, studentName(c, s)});
        }
    }
    for (int i = 0; i < n; ++i) {
        double total = 0, main = 0;
        for (int k = 0; k < 10; ++k) {
            const double v = random.bounded(0, 301) / 2.0;
            rows.scores[size_t(k)][size_t(i)] = v;
            total += v;
            if (k < 3) main += v;
        }
        rows.scores[10][size_t(i)] = total;
        rows.scores[11][size_t(i)] = main;
    }
    // Each subject is ranked over the whole exam.
    for (const auto &column : rows.scores)
        rows.ranks.push_back(competitionRanks(column));
    return rows;
}

} // namespace

// Creates and opens the database and adds the columns. In one transaction it then drops the score
// indexes, appends each exam's rows, rebuilds the indexes and commits. The full marks go to the
// config file afterwards. The first failing step's Status is returned.
Status buildGrade(const QString &programDirectory, const QString &fileName, const GradeShape &shape)
{
    // Accepts the folder with or without a trailing slash.
    const QString dir =
        programDirectory.endsWith(QLatin1Char('/')) ? programDirectory : programDirectory + QLatin1Char('/');
    const QString path = dir + fileName;
    if (Status made = ScoreStore::createGradeDatabase(path, QStringLiteral("60917")); !made) return made;
    ScoreStore store;
    if (Status opened = store.open(path); !opened) return opened;
    const QStringList &subjects = gradeSubjects();
    if (Status s = store.addColumn(layout::classRankColumn, FieldType::Text); !s) return s;
    QStringList columns = layout::identityColumns();
    for (const QString &s : subjects) {
        if (Status a = store.addColumn(s, FieldType::Double); !a) return a;
        if (Status a = store.addColumn(layout::rankColumnName(s), FieldType::Long); !a) return a;
        columns << s << layout::rankColumnName(s);
    }
    {
        Transaction tx(store);
        if (!tx.begun()) return tx.begun();
        // Into an empty table, as the import does: indexes built once at the end.
        if (Status s = store.dropScoreIndexes(); !s) return s;
        // The seed comes from the shape, so equal shapes build equal grades. One generator serves
        // all exams, so each exam gets different scores.
        QRandomGenerator random(shape.seed);
        const int m = int(subjects.size());
        for (int e = 0; e < shape.exams; ++e) {
            const ExamRows rows = examRows(shape, e, random);
            const qsizetype n = qsizetype(shape.classes) * shape.studentsPerClass;
            // The callback binds row r in column order: five texts, then a score and a rank per
            // subject, matching `columns`.
            auto appender = store.rowAppender(columns, n, [&rows, m](qsizetype r, RowBinder &to) {
                for (int c = 0; c < 5; ++c)
                    to.text(rows.texts[size_t(r * 5 + c)]);
                for (int k = 0; k < m; ++k) {
                    to.real(rows.scores[size_t(k)][size_t(r)]);
                    to.integer(rows.ranks[size_t(k)][size_t(r)]);
                }
            });
            if (!appender) return appender.failure();
            for (qsizetype r = 0; r < n; ++r)
                if (Status s = (*appender)->add(r); !s) return s;
            // finish runs after all n rows have been added, and its failure aborts the build.
            if (Status s = (*appender)->finish(); !s) return s;
        }
        if (Status s = store.createScoreIndexes(); !s) return s;
        if (Status s = tx.commit(); !s) return s;
    }
    QList<std::pair<QString, QString>> marks;
    // Keys are subject positions counted from 1, matching the analysis benchmark's config.
    for (qsizetype k = 0; k < subjects.size(); ++k)
        marks.append({QString::number(k + 1), QString::number(fullMarkOf(subjects[k]))});
    IniFile config(configPath(dir));
    if (!config.setValues(fullMarkSection(fileName), marks)) return fail(config.errorString());
    return {};
}

double median(std::vector<double> values)
{
    // An empty list gives 0. With an even count the upper middle value is returned.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool timeInProcess(Figure &figure, const std::function<bool()> &work)
{
    QElapsedTimer t;
    t.start();
    const double c0 = platform::processorTimeMs();
    // Work that returns false adds no figure. The recorded memory is the process peak so far, not
    // this call's own.
    if (!work()) return false;
    figure.add(double(t.nsecsElapsed()) / 1e6, platform::processorTimeMs() - c0,
               platform::peakMemoryKiB() / 1024.0);
    return true;
}

bool timeProgram(Figure &figure, const QString &program, const QStringList &arguments)
{
    const double c0 = platform::childrenProcessorTimeMs();
    QElapsedTimer t;
    t.start();
    const platform::ChildRun run = platform::runMeasured(program, arguments, true);
    // Only the exit code is checked. The child's own peak memory comes from run.peakKiB.
    if (run.exitCode != 0) return false;
    figure.add(double(t.nsecsElapsed()) / 1e6, platform::childrenProcessorTimeMs() - c0,
               run.peakKiB / 1024.0);
    return true;
}

} // namespace marqivo::bench
