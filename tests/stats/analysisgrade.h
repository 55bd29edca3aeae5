// SPDX-License-Identifier: GPL-3.0-or-later
// The small grade the analysis tests compute by hand: 语文, 数学 and 总分 (full marks 100, unset,
// 200) over three exams.
//   期中: 1班 张三 90/80, 李四 80/(empty), 王五 70/0 (a stored 0 is a score); 2班 赵六 85/60,
//         钱七 80/90, 孙八 60/70, 周九 100/"缺考" (text is no score); 3班 吴十 70/75 (one student).
//         总分 170 80 70 | 145 170 130 100 | 145: ranks 1 7 8 | 3 1 5 6 | 3 (two ties).
//   期末: 张三 90/90, 李四 (no 学号) 80/80, 赵六 80/80, 钱七 70/70, 孙八 95/95, 周九 60/60,
//         吴十 80/80, 郑一 (new, 3班) 50/50; 王五 is missing.
//   补考: 张三 alone, 88/88 (every deviation 0).
// Stored ranks are competition ranks per exam and column, as the import leaves them.
#pragma once

#include "../common/testgrade.h"

#include <optional>

namespace marqivo::testing {

struct AnalysisPupil
{
    const char *exam, *cls, *number, *name;
    std::optional<double> chinese;
    QVariant maths; // a number, empty (NULL) or text
};

inline QList<AnalysisPupil> analysisPupils()
{
    const QVariant none;
    return {
        {"期中", "1班", "01", "张三", 90, 80},
        {"期中", "1班", "02", "李四", 80, none},
        {"期中", "1班", "03", "王五", 70, 0},
        {"期中", "2班", "04", "赵六", 85, 60},
        {"期中", "2班", "05", "钱七", 80, 90},
        {"期中", "2班", "06", "孙八", 60, 70},
        {"期中", "2班", "07", "周九", 100, QStringLiteral("缺考")},
        {"期中", "3班", "08", "吴十", 70, 75},
        {"期末", "1班", "01", "张三", 90, 90},
        {"期末", "1班", "", "李四", 80, 80},
        {"期末", "2班", "04", "赵六", 80, 80},
        {"期末", "2班", "05", "钱七", 70, 70},
        {"期末", "2班", "06", "孙八", 95, 95},
        {"期末", "2班", "07", "周九", 60, 60},
        {"期末", "3班", "08", "吴十", 80, 80},
        {"期末", "3班", "09", "郑一", 50, 50},
        {"补考", "1班", "01", "张三", 88, 88},
    };
}

// Writes the grade into `g` (its subjects, rows with 总分 and ranks, full marks).
inline bool buildAnalysisGrade(TestGrade &g)
{
    const QStringList subjects{QStringLiteral("语文"), QStringLiteral("数学"), layout::totalColumn};
    if (!g.ok || !g.addSubjects(subjects)) return false;
    if (!g.setFullMarks({QStringLiteral("100"), QString(), QStringLiteral("200")})) return false;
    const QList<AnalysisPupil> pupils = analysisPupils();
    auto number = [](const QVariant &v) -> std::optional<double> {
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double) return v.toDouble();
        return std::nullopt;
    };
    auto values = [&](const AnalysisPupil &p) {
        const std::optional<double> m = number(p.maths);
        return QList<std::optional<double>>{p.chinese, m, p.chinese.value_or(0) + m.value_or(0)};
    };
    for (const AnalysisPupil &p : pupils) {
        QVariantMap columns;
        for (int s = 0; s < 3; ++s) {
            const std::optional<double> mine = values(p)[s];
            columns.insert(subjects[s], s == 1 ? p.maths : (mine ? QVariant(*mine) : QVariant()));
            if (!mine) continue;
            int rank = 1;
            for (const AnalysisPupil &q : pupils)
                if (qstrcmp(q.exam, p.exam) == 0)
                    if (const auto theirs = values(q)[s]; theirs && *theirs - *mine > 1e-7) ++rank;
            columns.insert(layout::rankColumnName(subjects[s]), rank);
        }
        if (!g.addRow(QString::fromUtf8(p.exam), QString::fromUtf8(p.cls), QString::fromUtf8(p.number),
                      QString::fromUtf8(p.name), columns))
            return false;
    }
    return true;
}

} // namespace marqivo::testing
