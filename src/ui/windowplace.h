// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's own windows open: over the window they belong to and whole on its screen,
// and the Esc key that closes the windows that are not dialogs.
#pragma once

class QWidget;

namespace marqivo::ui {

// Centres the window over `owner`, makes it smaller where it is larger than the screen's free
// area, and moves it in where it would stick out (title bar and borders included).
void placeOver(QWidget *window, const QWidget *owner);

// Esc closes the window, as it closes a dialog.
void closeOnEscape(QWidget *window);

} // namespace marqivo::ui
