// SPDX-License-Identifier: GPL-3.0-or-later
// What the tree and the exam selector select, as a value every operation takes: the grade, a
// class or a student of a class, and one exam or none (then operations that allow it cover every
// exam).
#pragma once

#include <QString>

namespace marqivo {

enum class NodeLevel { Grade = 1, Class = 2, Student = 3 };

struct Selection
{
    NodeLevel level = NodeLevel::Grade;
    QString exam;      // empty when no exam is chosen
    QString className; // class node, or the parent class of a student node
    QString student;

    bool allExams() const { return exam.isEmpty(); }

    static Selection grade(const QString &exam = {}) { return {NodeLevel::Grade, exam, {}, {}}; }
    static Selection ofClass(const QString &className, const QString &exam = {})
    {
        return {NodeLevel::Class, exam, className, {}};
    }
    static Selection ofStudent(const QString &className, const QString &student, const QString &exam = {})
    {
        return {NodeLevel::Student, exam, className, student};
    }
    bool operator==(const Selection &) const = default;
};

} // namespace marqivo
