// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icons, painted at run time (no image files to ship).
#pragma once

#include <QIcon>
#include <QString>

namespace marqivo::ui {

QIcon appIcon();
// A toolbar icon: the first character of the caption on a coloured tile.
QIcon toolbarIcon(const QString &caption);

} // namespace marqivo::ui
