// SPDX-License-Identifier: GPL-3.0-or-later
// The words the statistics and charts say to the user, and how a failed read is reported.
#pragma once

#include "data/celltable.h"
#include "data/notice.h"

namespace marqivo {

namespace statstexts {
inline const QString noData = QStringLiteral("尚无成绩数据,无法计算;请先导入成绩.");
inline const QString allExams = QStringLiteral("没有选择考试名称,当前统计历次考试次数的成绩.");
inline const QString unknownClass = QStringLiteral("班级名称多余设定班级数.");
inline const QString noExamForBands = QStringLiteral("左侧的考试内容尚未选择,没有需要计算的数据.");
inline const QString gradeRoot = QStringLiteral("年级显示"); // the grade in captions and titles
inline const QString readFailed = QStringLiteral("读取成绩数据失败:%1");
} // namespace statstexts

inline Notice readFailure(const QString &why)
{
    return Notice::warning(statstexts::readFailed.arg(why), QStringLiteral("操作提示!"));
}

} // namespace marqivo
