// SPDX-License-Identifier: GPL-3.0-or-later
// The two full-mark editors' rules: the window shown at every import (full marks and main
// subjects of the workbook's subjects) and the settings window's group (full marks of the
// grade's subjects). Both keep their values in the grade's settings (gradesettings.h) under the
// keys of the grade's own subject columns; a box that still shows its subject's name is not
// configured. A refused save writes nothing.
#pragma once

#include "data/gradelocation.h"
#include "data/inifile.h"
#include "data/notice.h"
#include "data/result.h"
#include "data/session.h"

#include <QList>
#include <QStringList>

namespace marqivo {

class Changes;

class ScoreStore;
class GradeSettings;
struct Field;

inline constexpr int fullMarkPositions = 10;
// The largest full mark a subject may have (and the smallest, 0).
inline constexpr double maxFullMark = 10000;

namespace fullmarktexts {
inline const QString windowTitle = QStringLiteral("满分值设置及主要学科总分科目勾选");
inline const QString fullMarkGroup = QStringLiteral("满分值设置");
inline const QString fullMarkLabel = QStringLiteral("总分科目如下.请填写对应学科的满分值,否则无法计算三率.");
inline const QString mainGroup = QStringLiteral("主要学科总分勾选");
inline const QString mainLabel =
    QStringLiteral("如果还需要计算主要学科总分,请勾选相应科目;若不需要,留空即可.");
inline const QString hint =
    QStringLiteral("如果曾经配置过,直接点击右边的“保存配置”按钮即可;否则必须详细配置.");
inline const QString save = QStringLiteral("保存配置");
inline const QString change = QStringLiteral("修改");
inline const QString unconfigured = QStringLiteral("%1满分未配置,无法计算三率.");
inline const QString differentMain = QStringLiteral("本次勾选的主要学科与上次不一样,无法比较三率.");
inline const QString mainSelectionKey = QStringLiteral("主总科目");
inline const QString notWritten = QStringLiteral("满分值没有保存.%1");
inline const QString outOfRange = QStringLiteral("%1的满分值\"%2\"超出了范围,满分值应在0到10000之间.");
} // namespace fullmarktexts

// Where a grade keeps its full marks: key k for the k-th subject column of its score table, then
// 总分 and 主总. A subject finds its key by its name, so a workbook that lists the subjects in
// another order, or has one more, cannot move them.
struct FullMarkKeys
{
    QStringList subjects; // the grade's subjects in table order, without 总分 and 主总

    // 1-based; 0 when the grade has no such subject (names compare as column names do).
    int keyOf(const QString &subject) const;
    int totalKey() const { return int(subjects.size()) + 1; }
    int mainTotalKey() const { return int(subjects.size()) + 2; }
};

// The keys of a grade from its score table's columns (none for a new grade's table).
FullMarkKeys fullMarkKeysOf(const QList<Field> &fields);
Result<FullMarkKeys> gradeFullMarkKeys(ScoreStore &store);

// The grade's main subjects as the full-mark window last saved them: the keys (1-based positions
// among `keys.subjects`) ticked for 主总, in key order; none when none is ticked.
Result<QList<int>> gradeMainSubjects(const GradeSettings &settings, const FullMarkKeys &keys);

// What the full-mark window shows when it opens.
struct FullMarkForm
{
    QStringList subjects; // the workbook's subjects the grade stores, in workbook order
    QList<int> keys;      // the key of each subject in the grade's sections
    int totalKey = 0;     // the keys of 总分 and 主总
    int mainTotalKey = 0;
    QStringList boxes;         // full mark per subject, or the subject's name when not configured
    QList<bool> mainTicks;     // main-subject box per subject
    QString previousSelection; // e.g. 语文'数学'
};

// `subjects` must all have a key in `keys`.
Result<FullMarkForm> loadImportFullMarks(const GradeLocation &grade, const QStringList &subjects,
                                         const FullMarkKeys &keys);

// What an accepted save writes, or why it is refused.
struct FullMarkPlan
{
    Notice refusal;                  // empty text: accepted
    QList<int> mainSubjects;         // MainSubjectList: 1-based positions of the ticked subjects
    QList<IniSectionValues> changes; // the keys of both sections of the grade's settings

    bool accepted() const { return refusal.text.isEmpty(); }
};

// The range rule of both editors: a box whose number (the text-to-number rule) lies outside
// 0 to 10,000 is refused before anything is written. Empty text when all are in range.
Notice checkFullMarkRange(const QStringList &subjects, const QStringList &boxes);

// The refusal "保存配置" gives for `form`; an empty text when the save is accepted.
Notice checkImportFullMarks(const FullMarkForm &form);
// "保存配置": the full marks, the 总分 and 主总 full marks and the main subjects.
FullMarkPlan planImportFullMarks(const FullMarkForm &form);

// The settings window's group: the grade's subjects (at most ten), their marks and the stored
// main-subject choice, which its ticks start from.
struct SettingsFullMarks
{
    FullMarkKeys keys;
    QStringList subjects;
    QStringList boxes;
    QList<bool> mainTicks; // per subject: one of the main subjects the last import saved
};
Result<SettingsFullMarks> loadSettingsFullMarks(const GradeLocation &grade, const FullMarkKeys &keys);
// "修改": `ticks` count towards the 主总 full mark (group.mainTicks keeps it as it was). The
// refusal (or why the file could not be written) when nothing was saved. A guest is refused. A
// save announces the settings to `changes`.
Notice saveSettingsFullMarks(UserRole role, const GradeLocation &grade, const SettingsFullMarks &group,
                             const QStringList &boxes, const QList<bool> &ticks, Changes *changes = nullptr);

} // namespace marqivo
