// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/fullmarks.h"

#include "data/changes.h"
#include "data/config.h"
#include "data/gradesettings.h"
#include "data/rights.h"
#include "data/rules.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace marqivo {

namespace {

QString key(int k)
{
    return QString::number(k);
}
// Floors rather than truncates: a total of 299.5 is stored as 299.
QString floorText(double v)
{
    return QString::number(qint64(std::floor(v)));
}
// The first entry with the wanted key wins; a missing key gives empty text.
QString valueOf(const IniValues &values, const QString &wanted)
{
    for (const auto &[k, v] : values)
        if (k == wanted) return v;
    return {};
}
Notice plain(const QString &text)
{
    return Notice::info(text);
}

// The form's subjects in the order of their keys, so that selections read the same whichever
// order the workbook lists them in.
QList<int> byKey(const FullMarkForm &form)
{
    // Sorts positions, not subjects; stable_sort keeps workbook order among equal keys, such as
    // several subjects with key 0.
    QList<int> order(form.subjects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return form.keys.value(a) < form.keys.value(b); });
    return order;
}

// The ticked subjects as the main-subject section records them: 语文'数学'.
QString selectionOf(const FullMarkForm &form)
{
    QString selection;
    for (int i : byKey(form)) {
        if (form.mainTicks.value(i)) selection += form.subjects[i] + QLatin1Char('\'');
    }
    return selection;
}

} // namespace

// Returns an empty Notice when every box is in range, otherwise the notice for the first box out
// of range.
Notice checkFullMarkRange(const QStringList &subjects, const QStringList &boxes)
{
    for (int k = 0; k < subjects.size(); ++k) {
        const QString box = boxes.value(k);
        if (box == subjects[k]) continue; // not configured: refused with its own message
        const double value = textToNumber(box);
        if (value < 0 || value > maxFullMark) {
            QString shown = box.simplified();
            // Long text is cut to 24 characters plus an ellipsis so the message stays short.
            if (shown.size() > 24) shown = shown.left(24) + QStringLiteral("…");
            return plain(fullmarktexts::outOfRange.arg(subjects[k], shown));
        }
    }
    return {};
}

// Keys are 1-based positions in `subjects`, matched case-insensitively; 0 means no such subject.
int FullMarkKeys::keyOf(const QString &subject) const
{
    const QString wanted = subject.toLower();
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        if (subjects[i].toLower() == wanted) return int(i) + 1;
    }
    return 0;
}

FullMarkKeys fullMarkKeysOf(const QList<Field> &fields)
{
    FullMarkKeys keys;
    // Starts at the field of the first subject column and takes every Double column but 总分 and 主总,
    // so keys follow the table's column order.
    for (qsizetype i = layout::fieldOf(layout::FirstSubjectAt); i < fields.size(); ++i) {
        const Field &f = fields[i];
        if (f.type == FieldType::Double && f.name != layout::totalColumn && f.name != layout::mainTotalColumn)
            keys.subjects.append(f.name);
    }
    return keys;
}

Result<FullMarkKeys> gradeFullMarkKeys(ScoreStore &store)
{
    const auto fields = store.fields();
    if (!fields) return fields.failure();
    return fullMarkKeysOf(*fields);
}

Result<QList<int>> gradeMainSubjects(const GradeSettings &settings, const FullMarkKeys &keys)
{
    const auto mains = settings.read(settingsection::mainSubjects);
    if (!mains) return mains.failure();
    QList<int> out;
    for (int k = 1; k <= keys.subjects.size(); ++k)
        if (!valueOf(*mains, key(k)).isEmpty()) out.append(k);
    return out;
}

Result<FullMarkForm> loadImportFullMarks(const GradeLocation &grade, const QStringList &subjects,
                                         const FullMarkKeys &keys)
{
    // Both sections are read before the form is built; either failing stops the load.
    const GradeSettings settings(grade);
    const auto marks = settings.read(settingsection::fullMarks);
    if (!marks) return marks.failure();
    const auto mains = settings.read(settingsection::mainSubjects);
    if (!mains) return mains.failure();
    const auto mark = [&](int k) { return valueOf(*marks, key(k)); };
    const auto main = [&](int k) { return valueOf(*mains, key(k)); };
    FullMarkForm form;
    form.subjects = subjects;
    form.totalKey = keys.totalKey();
    form.mainTotalKey = keys.mainTotalKey();
    for (const QString &subject : subjects) {
        // A subject the grade does not have gets key 0 and so reads whatever is stored under "0".
        const int k = keys.keyOf(subject);
        form.keys.append(k);
        const QString stored = mark(k);
        // A box without a stored mark shows the subject's own name, which checkImportFullMarks
        // then refuses as unconfigured.
        form.boxes.append(stored.isEmpty() ? subject : stored);
        form.mainTicks.append(!main(k).isEmpty());
    }
    // previousSelection is rebuilt in key order from the stored main values, not the subject
    // names, to compare against the ticks.
    for (int i : byKey(form)) {
        const QString ticked = main(form.keys[i]);
        if (!ticked.isEmpty()) form.previousSelection += ticked + QLatin1Char('\'');
    }
    return form;
}

Notice checkImportFullMarks(const FullMarkForm &form)
{
    // Range errors come first, then the first unconfigured box, then a changed main selection.
    if (Notice range = checkFullMarkRange(form.subjects, form.boxes); !range.text.isEmpty()) return range;
    for (int i = 0; i < form.subjects.size(); ++i) {
        if (form.boxes.value(i) == form.subjects[i])
            return plain(fullmarktexts::unconfigured.arg(form.subjects[i]));
    }
    // With nothing stored before, any ticks pass; otherwise the ticks in key order must give the
    // stored text, so 语文'数学' stored with only 语文 ticked is refused.
    if (!form.previousSelection.isEmpty() && form.previousSelection != selectionOf(form))
        return plain(fullmarktexts::differentMain);
    return {};
}

FullMarkPlan planImportFullMarks(const FullMarkForm &form)
{
    FullMarkPlan plan;
    plan.refusal = checkImportFullMarks(form);
    // A refused form or one with no subjects plans no change; plan.changes stays empty.
    if (!plan.accepted() || form.subjects.isEmpty()) return plan;
    IniValues marks;
    IniValues mains;
    double total = 0;
    double main = 0;
    for (int i = 0; i < form.subjects.size(); ++i) {
        const QString &subject = form.subjects[i];
        const QString box = form.boxes.value(i);
        marks.append({key(form.keys[i]), box});
        const double value = textToNumber(box);
        total += value;
        if (form.mainTicks.value(i)) {
            // mainSubjects holds 1-based positions in the form, not keys.
            plan.mainSubjects.append(i + 1);
            mains.append({key(form.keys[i]), subject});
            main += value;
        }
    }
    // The totals go under the total keys floored: marks 150, 150 and 100.5 give 400.
    marks.append({key(form.totalKey), floorText(total)});
    marks.append({key(form.mainTotalKey), floorText(main)});
    // The selection text is written under its own key beside the per-subject entries.
    mains.append({fullmarktexts::mainSelectionKey, selectionOf(form)});
    plan.changes = {{settingsection::fullMarks, marks}, {settingsection::mainSubjects, mains}};
    return plan;
}

Result<SettingsFullMarks> loadSettingsFullMarks(const GradeLocation &grade, const FullMarkKeys &keys)
{
    const GradeSettings settings(grade);
    const auto marks = settings.read(settingsection::fullMarks);
    if (!marks) return marks.failure();
    const auto mains = gradeMainSubjects(settings, keys);
    if (!mains) return mains.failure();
    SettingsFullMarks out;
    out.keys = keys;
    // Only the first fullMarkPositions subjects get boxes; mid gives fewer when the grade has
    // fewer.
    out.subjects = keys.subjects.mid(0, fullMarkPositions);
    for (int k = 1; k <= out.subjects.size(); ++k) {
        // Boxes show the stored text, empty where nothing is stored.
        out.boxes.append(valueOf(*marks, key(k)));
        out.mainTicks.append(mains->contains(k));
    }
    return out;
}

Notice saveSettingsFullMarks(UserRole role, const GradeLocation &grade, const SettingsFullMarks &group,
                             const QStringList &boxes, const QList<bool> &ticks, Changes *changes)
{
    // Rights are checked first, so a guest is refused even with nothing to save.
    if (!mayChangeGrade(role)) return guestRefusal();
    const int n = int(group.subjects.size());
    // No subjects: nothing is written and nothing is refused.
    if (n == 0) return {};
    if (Notice range = checkFullMarkRange(group.subjects, boxes); !range.text.isEmpty()) return range;
    double total = 0;
    double main = 0;
    IniValues marks;
    for (int k = 1; k <= n; ++k) {
        const QString box = boxes.value(k - 1);
        // A box still holding its subject's name refuses the whole save before anything is
        // written.
        if (box == group.subjects[k - 1])
            return plain(fullmarktexts::unconfigured.arg(group.subjects[k - 1]));
        marks.append({key(k), box});
        const double value = textToNumber(box);
        total += value;
        if (ticks.value(k - 1)) main += value;
    }
    // Marks 100, 120 and 150 with the first two ticked give a total of 370 and a main total of
    // 220.
    marks.append({key(group.keys.totalKey()), floorText(total)});
    marks.append({key(group.keys.mainTotalKey()), floorText(main)});
    // All marks go out in one write; settings are announced only after it succeeds.
    const Status written = GradeSettings(grade).write({{settingsection::fullMarks, marks}});
    if (!written) return plain(fullmarktexts::notWritten.arg(written.error()));
    Changes::settings(changes);
    return {};
}

} // namespace marqivo
