// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts (message box buttons, the file, print, preview, colour and font dialogs) in
// Chinese, from Qt's translations (Debian: qt6-translations-l10n). The program's own texts are
// Chinese already; Qt's would otherwise follow the system's language.
#pragma once

class QCoreApplication;

namespace marqivo::ui {

// Installs Qt's Simplified Chinese translations on `app` and makes Chinese the default locale;
// false when no translation file was found (Qt's texts then stay as they are).
bool installQtTranslations(QCoreApplication &app);

} // namespace marqivo::ui
