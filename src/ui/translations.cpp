// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace marqivo::ui {

// Chinese is made the default locale first, so locale-aware Qt texts follow it even when neither
// folder holds a translation file.
bool installQtTranslations(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's own folder first; a portable copy may carry the files beside the program.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &folder : folders) {
        // Each translator is a child of app, so an installed one lives as long as the application;
        // one that fails to load is deleted before the next folder is tried.
        auto *translator = new QTranslator(&app);
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            // The first folder with a matching file wins; the later folder is not looked at.
            return true;
        }
        delete translator;
    }
    return false;
}

} // namespace marqivo::ui
