// SPDX-License-Identifier: GPL-3.0-or-later
// The two full-mark editors' rules: the window shown at every import (full marks and main
// subjects of the workbook's subjects) and the settings window's group (full marks of the
// grade's subjects). Both keep their values in the grade's sections of Lssj.ini; a box that
// still shows its subject's name is not configured.
#pragma once

#include "data/notice.h"

#include <QList>
#include <QStringList>

namespace marqivo {

inline constexpr int fullMarkPositions = 10;

namespace fullmarktexts {
inline const QString windowTitle = QStringLiteral("满分值设置及主要学科总分科目勾选");
inline const QString fullMarkGroup = QStringLiteral("满分值设置");
inline const QString fullMarkLabel = QStringLiteral("总分科目如下.请填写对应学科的满分值,否则无法计算三率.");
inline const QString mainGroup = QStringLiteral("主要学科总分勾选");
inline const QString mainLabel = QStringLiteral("如果还需要计算主要学科总分,请勾选相应科目;若不需要,留空即可.");
inline const QString hint = QStringLiteral("如果曾经配置过,直接点击右边的“保存配置”按钮即可;否则必须详细配置.");
inline const QString save = QStringLiteral("保存配置");
inline const QString change = QStringLiteral("修改");
inline const QString unconfigured = QStringLiteral("%1满分未配置,无法计算三率.");
inline const QString differentMain = QStringLiteral("本次勾选的主要学科与上次不一样,无法比较三率.");
inline const QString mainSelectionKey = QStringLiteral("主总科目");
} // namespace fullmarktexts

// What the full-mark window shows when it opens.
struct FullMarkForm
{
    QStringList subjects;      // the workbook's subjects (at most ten are shown)
    QStringList boxes;         // full mark per subject, or the subject's name when not configured
    QList<bool> mainTicks;     // main-subject box per subject
    QString previousSelection; // e.g. 语文'数学'
};

FullMarkForm loadImportFullMarks(const QString &programDirectory, const QString &databaseFileName,
                                 const QStringList &subjects);

struct FullMarkSave
{
    bool closes = false;      // the save went through and the window closes
    QList<int> mainSubjects;  // MainSubjectList: 1-based positions of the ticked subjects
    Notice refusal;           // why the window stays open
};

// "保存配置": writes the full marks, the 总分 and 主总 full marks and the main subjects.
FullMarkSave saveImportFullMarks(const QString &programDirectory, const QString &databaseFileName,
                                 const FullMarkForm &form);
// The same checks without writing anything: the refusal the save would give, or empty text.
Notice checkImportFullMarks(const FullMarkForm &form);
// The close guard: an empty text when the window may close, else the refusal.
Notice fullMarkCloseRefusal(const FullMarkForm &form);

// The settings window's group: the grade's subjects up to 总分 (at most ten) and their marks.
struct SettingsFullMarks
{
    QStringList subjects;
    QStringList boxes;
};
SettingsFullMarks loadSettingsFullMarks(const QString &programDirectory, const QString &databaseFileName,
                                        const QStringList &subjectList);
// "修改": `ticks` count towards the 主总 full mark. closes is false when a box is unconfigured.
FullMarkSave saveSettingsFullMarks(const QString &programDirectory, const QString &databaseFileName,
                                   const QStringList &subjects, const QStringList &boxes, const QList<bool> &ticks);

} // namespace marqivo
