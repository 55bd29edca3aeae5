// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/fullmarks.h"

#include "data/config.h"
#include "data/inifile.h"
#include "data/rules.h"

#include <cmath>

namespace marqivo {

namespace {

QString key(int k) { return QString::number(k); }
QString floorText(double v) { return QString::number(qint64(std::floor(v))); }
Notice plain(const QString &text) { return Notice::info(text); }

} // namespace

FullMarkForm loadImportFullMarks(const QString &programDirectory, const QString &databaseFileName,
                                 const QStringList &subjects)
{
    const IniFile ini(configPath(programDirectory));
    const QString marks = fullMarkSection(databaseFileName);
    const QString mains = mainSubjectSection(databaseFileName);
    FullMarkForm form;
    form.subjects = subjects;
    for (int k = 1; k <= subjects.size(); ++k) {
        const QString mark = ini.value(marks, key(k));
        form.boxes.append(mark.isEmpty() ? subjects[k - 1] : mark);
        const QString main = ini.value(mains, key(k));
        form.mainTicks.append(!main.isEmpty());
        if (!main.isEmpty())
            form.previousSelection += main + QLatin1Char('\'');
    }
    return form;
}

Notice checkImportFullMarks(const FullMarkForm &form)
{
    QString selection;
    for (int k = 0; k < form.subjects.size(); ++k) {
        if (form.boxes.value(k) == form.subjects[k])
            return plain(fullmarktexts::unconfigured.arg(form.subjects[k]));
        if (form.mainTicks.value(k))
            selection += form.subjects[k] + QLatin1Char('\'');
    }
    if (!form.previousSelection.isEmpty() && form.previousSelection != selection)
        return plain(fullmarktexts::differentMain);
    return {};
}

FullMarkSave saveImportFullMarks(const QString &programDirectory, const QString &databaseFileName,
                                 const FullMarkForm &form)
{
    IniFile ini(configPath(programDirectory));
    const QString marks = fullMarkSection(databaseFileName);
    const QString mains = mainSubjectSection(databaseFileName);
    FullMarkSave out;
    const int n = int(form.subjects.size());
    if (n == 0) {
        out.closes = true;
        return out;
    }
    double total = 0;
    double main = 0;
    QString selection;
    QList<std::pair<QString, QString>> markKeys;
    QList<std::pair<QString, QString>> mainKeys;
    // Keys of the subjects before an unconfigured one are written all the same.
    auto flush = [&]() {
        if (!markKeys.isEmpty())
            ini.setValues(marks, markKeys);
        if (!mainKeys.isEmpty())
            ini.setValues(mains, mainKeys);
    };
    for (int k = 1; k <= n; ++k) {
        const QString &subject = form.subjects[k - 1];
        const QString box = form.boxes.value(k - 1);
        if (box == subject) {
            flush();
            out.refusal = plain(fullmarktexts::unconfigured.arg(subject));
            return out;
        }
        markKeys.append({key(k), box});
        const double value = textToNumber(box);
        total += value;
        if (form.mainTicks.value(k - 1)) {
            out.mainSubjects.append(k);
            mainKeys.append({key(k), subject});
            selection += subject + QLatin1Char('\'');
            main += value;
        }
    }
    markKeys.append({key(n + 1), floorText(total)});
    markKeys.append({key(n + 2), floorText(main)});
    flush();
    if (!form.previousSelection.isEmpty() && form.previousSelection != selection) {
        out.refusal = plain(fullmarktexts::differentMain);
        return out;
    }
    ini.setValue(mains, fullmarktexts::mainSelectionKey, selection);
    out.closes = true;
    return out;
}

Notice fullMarkCloseRefusal(const FullMarkForm &form)
{
    if (!form.subjects.isEmpty() && form.boxes.value(0) == form.subjects.first())
        return plain(fullmarktexts::unconfigured.arg(form.subjects.first()));
    return {};
}

SettingsFullMarks loadSettingsFullMarks(const QString &programDirectory, const QString &databaseFileName,
                                        const QStringList &subjectList)
{
    const IniFile ini(configPath(programDirectory));
    const QString marks = fullMarkSection(databaseFileName);
    SettingsFullMarks out;
    for (int k = 1; k <= subjectList.size() && k <= fullMarkPositions; ++k) {
        if (subjectList[k - 1] == QStringLiteral("总分"))
            break;
        out.subjects.append(subjectList[k - 1]);
        out.boxes.append(ini.value(marks, key(k)));
    }
    return out;
}

FullMarkSave saveSettingsFullMarks(const QString &programDirectory, const QString &databaseFileName,
                                   const QStringList &subjects, const QStringList &boxes, const QList<bool> &ticks)
{
    IniFile ini(configPath(programDirectory));
    const QString marks = fullMarkSection(databaseFileName);
    FullMarkSave out;
    const int n = int(subjects.size());
    if (n == 0) {
        out.closes = true;
        return out;
    }
    double total = 0;
    double main = 0;
    QList<std::pair<QString, QString>> markKeys;
    for (int k = 1; k <= n; ++k) {
        const QString box = boxes.value(k - 1);
        if (box == subjects[k - 1]) {
            if (!markKeys.isEmpty())
                ini.setValues(marks, markKeys);
            out.refusal = plain(fullmarktexts::unconfigured.arg(subjects[k - 1]));
            return out;
        }
        markKeys.append({key(k), box});
        const double value = textToNumber(box);
        total += value;
        if (ticks.value(k - 1))
            main += value;
    }
    markKeys.append({key(n + 1), floorText(total)});
    markKeys.append({key(n + 2), floorText(main)});
    ini.setValues(marks, markKeys);
    out.closes = true;
    return out;
}

} // namespace marqivo
