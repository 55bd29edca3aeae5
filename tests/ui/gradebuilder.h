// SPDX-License-Identifier: GPL-3.0-or-later
// A small grade for the window tests: two exams, two classes, three subjects with 总分.
#pragma once

#include <QStringList>
#include <QVariantList>

#include "data/rules.h"
#include "data/scorestore.h"

namespace marqivo::testing {

// One exam sitting of one pupil; buildGrade reads scores[0] to scores[2] directly, so each entry
// needs at least three scores, and it adds their sum as 总分.
struct Pupil
{
    QString exam, cls, number, name;
    QList<double> scores; // 语文, 数学, 英语
};

// Two classes over two exams: 期中 has five rows and 期末 three, and 王五 and O'Neil sit only 期中. That
// gives 8 records in all, 5 for 期中 and 3 for 期中 in 1班.
inline QList<Pupil> samplePupils()
{
    return {
        {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("张三"), {90, 80, 70}},
        {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("李四"), {95, 60, 88}},
        {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("03"), QStringLiteral("王五"), {90, 99, 50}},
        {QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("04"), QStringLiteral("赵六"), {70, 75, 80}},
        {QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("05"), QStringLiteral("O'Neil"), {85, 85, 85}},
        {QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("张三"), {92, 81, 71}},
        {QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("李四"), {96, 61, 89}},
        {QStringLiteral("期末"), QStringLiteral("2班"), QStringLiteral("04"), QStringLiteral("赵六"), {71, 76, 81}},
    };
}

// Writes a grade database at `path` holding `pupils` (with 总分 and competition ranks per exam).
inline bool buildGrade(const QString &path, const QList<Pupil> &pupils = samplePupils())
{
    QString error;
    // The file is created first and then opened through a separate ScoreStore; the creation's
    // error text is dropped and only false comes back.
    if (!ScoreStore::createGradeDatabase(path, QStringLiteral("60917"), &error))
        return false;
    ScoreStore store;
    if (!store.open(path))
        return false;
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("总分")};
    store.addColumn(QStringLiteral("班名"), FieldType::Text);
    // This column list and the values list built for each pupil must keep the same order: five
    // text fields, then each subject's score followed by its rank. 班名 is added to the table but
    // left out of the insert.
    QStringList columns = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("考号"),
                           QStringLiteral("姓名")};
    for (const QString &s : subjects) {
        store.addColumn(s, FieldType::Double);
        store.addColumn(rankColumnName(s), FieldType::Long);
        columns << s << rankColumnName(s);
    }
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted << quoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("insert into gy_cj (%1) values (%2)").arg(quoted.join(','), marks.join(','));
    for (const Pupil &p : pupils) {
        QList<double> all = p.scores;
        // 总分 is the plain sum of the three scores, e.g. 张三's 期中 90 + 80 + 70 = 240.
        all.append(p.scores[0] + p.scores[1] + p.scores[2]);
        QVariantList values = {p.exam, p.cls, p.number, QStringLiteral("K") + p.number, p.name};
        for (int s = 0; s < all.size(); ++s) {
            std::vector<double> column;
            for (const Pupil &q : pupils)
                if (q.exam == p.exam)
                    column.push_back(s < 3 ? q.scores[s] : q.scores[0] + q.scores[1] + q.scores[2]);
            // Competition rank within the same exam is one plus the count of scores higher by more
            // than 1e-7, so ties share a rank. The 期中 totals 255, 243, 240, 239, 225 give 张三's 240
            // the rank 3.
            int rank = 1;
            for (double v : column)
                if (v - all[s] > 1e-7)
                    ++rank;
            values << all[s] << rank;
        }
        // A failed insert returns at once; rows already inserted stay in the file.
        if (!store.exec(insert, values))
            return false;
    }
    return true;
}

} // namespace marqivo::testing
