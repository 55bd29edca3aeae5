// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icons, painted at run time. The installed icon files of the desktop entry are
// painted by the same code when the program is built.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace marqivo::ui {

QIcon appIcon();
// The program's icon at one size (a square of `size` pixels).
QImage appIconImage(int size);
// A toolbar icon: the first character of the caption on a coloured tile.
QIcon toolbarIcon(const QString &caption);

} // namespace marqivo::ui
