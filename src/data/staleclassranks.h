// SPDX-License-Identifier: GPL-3.0-or-later
// Classes whose stored 班名 no longer match their scores: 班名 is a ranking of a class by a column
// the teacher chose, which no save can repeat, so an edit of a ranked class's scores marks the
// class instead, and "班级排名" of that class takes the mark away. The marks are kept with the
// grade's settings (gradesettings.h), one key per exam and class, so that every computer that
// opens the grade sees them.
#pragma once

#include "data/gradesettings.h"
#include "data/result.h"

#include <QList>
#include <QString>

namespace marqivo {

class ScoreStore;

struct ExamClass
{
    QString exam;
    QString className;

    bool operator==(const ExamClass &) const = default;
};

namespace staletexts {
inline const QString classRanksStale = QStringLiteral("班名未重新计算,请重新进行班级排名.");
inline const QString notKept = QStringLiteral("班名是否需要重新排名的记录没有保存:%1");
} // namespace staletexts

// The marked classes in the order they were marked.
Result<QList<ExamClass>> readStaleClassRanks(const GradeSettings &settings);
// What marks `marked` and takes the marks of `ranked` away, given the marks `held` now; nothing
// when the marks stay as they are.
QList<IniSectionValues> staleClassRankChanges(const QList<ExamClass> &held, const QList<ExamClass> &marked,
                                              const QList<ExamClass> &ranked);
// Whether any row of the class in that exam holds a 班名.
Result<bool> hasClassRanks(ScoreStore &store, const ExamClass &which);

} // namespace marqivo
