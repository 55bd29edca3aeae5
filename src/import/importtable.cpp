// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/importtable.h"

#include "data/fullmarks.h"
#include "data/rules.h"
#include "data/scorestore.h"
#include "data/scorelayout.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <thread>

namespace marqivo {

namespace {

const QStringList expectedHeader = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                                    QStringLiteral("考号"), QStringLiteral("姓名")};
// Columns the import lays down itself; a subject may not take their names.
const QStringList generatedColumns = {QStringLiteral("班名"), QStringLiteral("总分"), QStringLiteral("总名"),
                                      QStringLiteral("主总"), QStringLiteral("主名")};
constexpr int maxColumns = 16384;

Notice headerError(const QString &text) { return Notice::info(text, importtexts::headerTitle); }

// Header row of a sheet: column -> text (index 0 unused).
using HeaderRow = QStringList;

int lastFilled(const HeaderRow &h)
{
    for (int j = int(h.size()) - 1; j >= 1; --j) {
        if (!h[j].isEmpty())
            return j;
    }
    return 0;
}

// The template's rules for the first sheet's header; empty text when it is fine.
Notice checkHeader(const HeaderRow &h, QStringList *subjects)
{
    // The first five are compared as the template gives them; an empty cell is not checked.
    for (int j = 1; j <= 5; ++j) {
        if (j < h.size() && !h[j].isEmpty() && h[j] != expectedHeader[j - 1])
            return headerError(importtexts::headerWrong.arg(j).arg(expectedHeader[j - 1], h[j]));
    }
    const int last = lastFilled(h);
    if (last == 0)
        return headerError(importtexts::noHeader);
    if (last <= 5)
        return headerError(importtexts::noSubjects);
    for (int j = 6; j <= last; ++j) {
        if (h[j].isEmpty())
            return headerError(importtexts::headerGap.arg(j).arg(columnLetters(j)));
    }
    if (last - 5 > fullMarkPositions)
        return headerError(importtexts::tooManySubjects.arg(last - 5));
    // Subjects become columns, and so do their rank columns (first character + 名): names that
    // are not column names, repeat, or would give two columns one name are refused here.
    QHash<QString, QString> taken; // lower-case column name -> the subject that takes it
    for (const QString &g : generatedColumns)
        taken.insert(g, QString());
    for (const QString &e : expectedHeader)
        taken.insert(e, QString());
    for (int j = 6; j <= last; ++j) {
        const QString &name = h[j];
        const QString letters = columnLetters(j);
        QString why;
        if (generatedColumns.contains(name))
            return headerError(importtexts::reservedSubject.arg(j).arg(letters, name, name));
        if (!isValidColumnName(name, &why))
            return headerError(importtexts::badSubject.arg(j).arg(letters, name, why));
        const QString rank = layout::rankColumnName(name);
        const auto nameIt = taken.constFind(name.toLower());
        if (nameIt != taken.constEnd()) {
            if (nameIt->isEmpty())
                return headerError(importtexts::reservedSubject.arg(j).arg(letters, name, name));
            return headerError(importtexts::subjectRepeats.arg(j).arg(letters, name));
        }
        const auto rankIt = taken.constFind(rank.toLower());
        if (rankIt != taken.constEnd()) {
            if (rankIt->isEmpty())
                return headerError(importtexts::reservedSubject.arg(j).arg(letters, name, rank));
            return headerError(importtexts::rankCollision.arg(j).arg(letters, name, *rankIt, rank));
        }
        taken.insert(name.toLower(), name);
        taken.insert(rank.toLower(), name);
        subjects->append(name);
    }
    return {};
}

} // namespace

QStringList sheetChoices(int sheetCount)
{
    QStringList out;
    for (int i = 1; i <= sheetCount; ++i)
        out.append(QString::number(i));
    out.append(importtexts::allSheets);
    return out;
}

ReadOutcome readImportTable(WorkbookReader &reader, const QString &sheetChoice, const ReadProgress &progress)
{
    ReadOutcome out;
    const int n = reader.sheetCount();
    QList<int> sheets;
    if (sheetChoice == importtexts::allSheets) {
        for (int i = 0; i < n; ++i)
            sheets.append(i);
    } else {
        bool ok = false;
        const int k = sheetChoice.toInt(&ok);
        if (ok && k >= 1 && k <= n)
            sheets.append(k - 1);
    }
    if (sheets.isEmpty()) {
        out.stop = Notice::timed(importtexts::noSheet, importtexts::importTitle);
        return out;
    }

    ImportTable &table = out.table;
    HeaderRow firstHeader;
    int S = 0;
    int columnLimit = 5;
    Notice stop;

    for (int i = 0; i < sheets.size(); ++i) {
        const int sheet = sheets[i];
        HeaderRow header(1);
        bool sheetHeaderDone = false;
        int currentRow = -1;
        QString ids[5];
        std::vector<double> scores;
        bool hasContent = false;

        auto flushRow = [&]() {
            if (hasContent) {
                // Moving leaves each text empty for the next row.
                for (QString &id : ids)
                    table.identifiers.push_back(std::move(id));
                table.scores.insert(table.scores.end(), scores.begin(), scores.end());
                ++table.rowCount;
            }
            std::fill(scores.begin(), scores.end(), 0.0);
            hasContent = false;
        };
        // The header row is complete once a later row starts (or the sheet ends).
        auto finishHeader = [&]() {
            sheetHeaderDone = true;
            if (i == 0) {
                stop = checkHeader(header, &table.subjects);
                if (!stop.text.isEmpty())
                    return false;
                firstHeader = header;
                S = int(table.subjects.size());
                columnLimit = 5 + S;
            } else {
                HeaderRow a = firstHeader, b = header;
                a.resize(lastFilled(a) + 1);
                b.resize(lastFilled(b) + 1);
                if (a != b) {
                    stop = headerError(importtexts::sheetHeaderDiffers.arg(sheet + 1).arg(reader.sheetNames().value(sheet)));
                    return false;
                }
            }
            scores.assign(size_t(S), 0.0);
            return true;
        };

        const CellSink sink = [&](int row, int column, const WorkbookCell &cell) {
            if (row == 1) {
                if (column <= maxColumns) {
                    if (header.size() <= column)
                        header.resize(column + 1);
                    header[column] = workbookCellText(cell);
                }
                return true;
            }
            if (!sheetHeaderDone && !finishHeader())
                return false;
            if (row != currentRow) {
                flushRow();
                currentRow = row;
            }
            if (column <= 5) {
                ids[column - 1] = workbookCellText(cell);
                hasContent = true;
            } else if (column <= columnLimit) {
                const double v = workbookCellNumber(cell);
                scores[size_t(column - 6)] = v;
                hasContent = true;
                if (i == 0 && row == 2 && column == 6 && std::fabs(v) <= 1e-7)
                    out.notices.append(Notice::timed(importtexts::notScore, importtexts::importTitle, 2000));
            }
            return true;
        };
        const ReadProgress sheetProgress = [&](qint64 done, qint64 total) {
            if (progress && total > 0)
                progress(qint64(i) * 1000 + done * 1000 / total, qint64(sheets.size()) * 1000);
        };
        if (!reader.readSheet(sheet, sink, sheetProgress)) {
            out.stop = Notice::info(reader.error(), importtexts::importTitle);
            return out;
        }
        if (!stop.text.isEmpty()) {
            out.stop = stop;
            return out;
        }
        if (!sheetHeaderDone) {
            // A sheet with a header row only, or nothing at all: an empty later sheet (Excel
            // makes three) adds nothing.
            if (lastFilled(header) == 0) {
                if (i == 0) {
                    out.stop = Notice::info(importtexts::emptySheet, importtexts::importTitle);
                    return out;
                }
                ++out.sheetsRead;
                continue;
            }
            if (!finishHeader()) {
                out.stop = stop;
                return out;
            }
        }
        flushRow();
        ++out.sheetsRead;
    }

    // Rows at the end without an exam name are left out, as the template's trimming does.
    while (table.rowCount > 0 && table.identifier(table.rowCount - 1, 0).isEmpty()) {
        --table.rowCount;
        table.identifiers.resize(size_t(table.rowCount * 5));
        table.scores.resize(size_t(table.rowCount * S));
    }
    if (table.rowCount == 0) {
        out.stop = Notice::info(importtexts::emptySheet, importtexts::importTitle);
        return out;
    }
    out.ok = true;
    return out;
}

RankedImport computeTotalsAndRanks(ImportTable &&table, const QList<int> &mainSubjects)
{
    RankedImport out;
    const int S = int(table.subjects.size());
    const bool withMain = !mainSubjects.isEmpty();
    const int K = S + (withMain ? 2 : 1);
    const qsizetype R = table.rowCount;
    out.rankedNames = table.subjects;
    out.rankedNames.append(QStringLiteral("总分"));
    if (withMain)
        out.rankedNames.append(QStringLiteral("主总"));
    out.subjectCount = S;
    out.rowCount = R;
    out.values.resize(size_t(R * K));
    for (qsizetype r = 0; r < R; ++r) {
        double *v = &out.values[size_t(r * K)];
        double total = 0;
        for (int k = 0; k < S; ++k) {
            v[k] = table.score(r, k);
            total += v[k];
        }
        v[S] = total;
        if (withMain) {
            double main = 0;
            for (int p : mainSubjects) {
                if (p >= 1 && p <= S)
                    main += v[p - 1];
            }
            v[S + 1] = main;
        }
    }
    // One sort per ranked column; the columns are independent, so two threads share them.
    out.ranks.resize(size_t(R * K));
    auto rankColumns = [&out, R, K](int first, int step) {
        std::vector<double> column(static_cast<size_t>(R));
        for (int k = first; k < K; k += step) {
            for (qsizetype r = 0; r < R; ++r)
                column[size_t(r)] = out.values[size_t(r * K + k)];
            const std::vector<int> ranks = competitionRanks(column);
            for (qsizetype r = 0; r < R; ++r)
                out.ranks[size_t(r * K + k)] = ranks[size_t(r)];
        }
    };
    if (R >= 10000 && K > 1) {
        std::thread other(rankColumns, 1, 2);
        rankColumns(0, 2);
        other.join();
    } else {
        rankColumns(0, 1);
    }
    out.identifiers = std::move(table.identifiers);
    table.rowCount = 0;
    table.scores.clear();
    return out;
}

CellTable rankedGrid(const RankedImport &rows)
{
    QStringList header = expectedHeader;
    header.append(QStringLiteral("班名"));
    for (const QString &name : rows.rankedNames)
        header << name << layout::rankColumnName(name);
    CellTable grid(header);
    const int K = rows.rankedCount();
    for (qsizetype r = 0; r < rows.rowCount; ++r) {
        QList<Cell> cells;
        cells.reserve(6 + 2 * K);
        for (int c = 0; c < 5; ++c)
            cells.append(rows.identifier(r, c));
        cells.append(QString());
        for (int k = 0; k < K; ++k) {
            cells.append(rows.value(r, k));
            cells.append(rows.rank(r, k));
        }
        grid.rows.append(std::move(cells));
    }
    return grid;
}

QStringList importClassList(const RankedImport &rows)
{
    QStringList out;
    QSet<QString> seen;
    for (qsizetype r = 0; r < rows.rowCount; ++r) {
        const QString &c = rows.identifier(r, 1);
        if (!seen.contains(c)) {
            seen.insert(c);
            out.append(c);
        }
    }
    return out;
}

Notices consistencyWarnings(const QStringList &subjectList, const QStringList &classList, const RankedImport &rows)
{
    Notices out;
    if (!subjectList.isEmpty() && subjectList != rows.rankedNames)
        out.append(Notice::info(storetexts::subjectsDiffer, importtexts::warningTitle));
    if (!classList.isEmpty() && classList != importClassList(rows))
        out.append(Notice::info(importtexts::classesDiffer, importtexts::warningTitle));
    return out;
}

bool isDroppableWorkbook(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot);
    return ext == QLatin1String(".xls") || ext == QLatin1String(".xlsx") || ext == QLatin1String(".csv");
}

} // namespace marqivo
