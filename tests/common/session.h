// SPDX-License-Identifier: GPL-3.0-or-later
// The state a login leaves behind, for window tests that open the main window directly.
#pragma once

#include <QString>

#include "data/appstate.h"

namespace marqivo::testing {

inline AppState sessionState(const QString &directory, UserRole role,
                             const QString &databaseFileName = QStringLiteral("一年级.mdb"))
{
    AppState state;
    state.programDirectory = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    state.chooseDatabase(databaseFileName);
    state.role = role;
    state.loginUserName = role == UserRole::Administrator ? QStringLiteral("admin") : QString();
    return state;
}

} // namespace marqivo::testing
