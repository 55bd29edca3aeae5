// SPDX-License-Identifier: GPL-3.0-or-later
// 成绩条: one slip per student of an exam (a class or the whole grade) holding a title line, the
// header row and that student's row only, so it can be cut out and handed over. The columns are
// the scores, the grade and class ranks and the levels, in any choice; levels alone show no score
// and no rank. Written as a PDF (whole slips per page, dashed cut lines, page numbers) or as a
// workbook of header row, student row and blank row, repeated. The print window and marqivo-cli
// both build them here.
#pragma once

#include "data/celltable.h"
#include "data/result.h"
#include "data/scorestore.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace marqivo {

namespace sliptexts {
inline const QString command = QStringLiteral("打印成绩条");
inline const QString noExam = QStringLiteral("请选择考试名称.");
inline const QString unknownExam = QStringLiteral("没有考试%1的成绩.");
inline const QString unknownClass = QStringLiteral("考试%1没有%2的成绩.");
inline const QString nothingShown = QStringLiteral("成绩条至少要显示分数、名次、等级中的一项.");
inline const QString badPerPage = QStringLiteral("每页成绩条数必须是正整数.");
inline const QString perPageCut = QStringLiteral("每页最多能放%1张成绩条,已按%1张排版.");
inline const QString title = QStringLiteral("%1  %2  成绩条");
inline const QString wholeGrade = QStringLiteral("全年级");
inline const QString classRankHeader = QStringLiteral("班级名次");
inline const QString levelHeader = QStringLiteral("%1等级");
inline const QString pdfFailed = QStringLiteral("无法写入PDF文件:%1");
} // namespace sliptexts

struct SlipOptions
{
    QString exam;
    QString className; // empty: every class of the grade
    bool scores = true;
    bool ranks = true;
    bool levels = false;
};

struct Slip
{
    QString title;
    QList<Cell> row; // one cell per header column
};

struct SlipSet
{
    QStringList header;
    QList<Slip> slips;   // in class order, by 学号 within a class
    QStringList notices; // e.g. a subject that gets no level for want of a full mark
};

// The slips of an exam; the reason when the exam or class has no scores or nothing is chosen.
Result<SlipSet> buildSlips(ScoreStore &store, const SlipOptions &options);

// 学号 in numeric order when both are numbers ("9" before "10"), else as text: the order of a
// class's slips and report cards.
bool studentNumberBefore(const QString &a, const QString &b);

// The workbook layout: header row, student row, blank row, repeated; numbers stay numbers.
CellTable slipSheet(const SlipSet &set);

// Writes the PDF (replaced only when complete). `perPage` empty: as many as fit; more than fit is
// cut to what fits and said in *notice. `progress` gets (pages done, pages) after each page.
Status writeSlipsPdf(const SlipSet &set, const QString &path, std::optional<int> perPage,
                     QString *notice = nullptr, const std::function<void(int, int)> &progress = {});
Status writeSlipsXlsx(const SlipSet &set, const QString &path);

} // namespace marqivo
