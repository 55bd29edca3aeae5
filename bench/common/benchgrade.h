// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: a large grade written as an import leaves it (scores, totals and the
// ranks of each exam), medians of repeated runs, and one marqivo-cli run measured from outside.
#pragma once

#include "data/result.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace marqivo::bench {

// A grade of `students` students in `classes` classes, each sitting `exams` exams: rows =
// students x exams. Ten subjects with 总分 and 主总 (语数英), as most benchmarks have used.
struct GradeShape
{
    int classes = 20;
    int studentsPerClass = 500;
    int exams = 10;
    quint32 seed = 42;

    qint64 rows() const { return qint64(classes) * studentsPerClass * exams; }
};

// The shape of a grade of `rows` records: 10,000 students (20 classes of 500) and as many exams
// as the rows need; below 20,000 rows two exams of smaller classes.
GradeShape shapeOfRows(qint64 rows);

// The ten subjects, 总分 and 主总 in table order.
const QStringList &gradeSubjects();
// Their full marks in Lssj.ini: 150 a subject, 1500 总分, 450 主总.
double fullMarkOf(const QString &subject);
// The exam names, the class names and the student names and numbers the builder writes.
QString examName(int exam);          // 0-based: "第1次考试" …
QString className(int cls);          // "初一.1班" …
QString studentName(int cls, int s); // "学生00001" …

// Writes a new grade database `fileName` in `programDirectory` (administrator password 60917)
// with the rows of `shape`, and its full marks into Lssj.ini there.
Status buildGrade(const QString &programDirectory, const QString &fileName, const GradeShape &shape);

// Median of a list (0 for none).
double median(std::vector<double> values);

// Wall-clock and processor times and peak memory of repeated runs. On a shared machine the wall
// clock includes waiting for a core; the processor time does not.
struct Figure
{
    std::vector<double> wall, cpu, peakMiB;
    void add(double wallMs, double cpuMs, double peak = 0)
    {
        wall.push_back(wallMs);
        cpu.push_back(cpuMs);
        peakMiB.push_back(peak);
    }
    double wallMs() const { return median(wall); }
    double cpuMs() const { return median(cpu); }
    double peak() const { return median(peakMiB); }
};

// Times `work` (false: it failed) in this process; the figure gets wall and processor time.
bool timeInProcess(Figure &figure, const std::function<bool()> &work);

// Runs marqivo-cli (or any program) to its end, its output discarded: wall time, processor time
// and its own peak memory go to `figure`. False when it fails or ends with a non-zero status.
bool timeProgram(Figure &figure, const QString &program, const QStringList &arguments);

} // namespace marqivo::bench
