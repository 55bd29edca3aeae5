// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

namespace marqivo::ui {

void placeOver(QWidget *window, const QWidget *owner)
{
    if (!window) return;
    // owner->window() is the owner's top-level window; without an owner the window is centred on
    // the primary screen's free area.
    const QWidget *anchor = owner ? owner->window() : nullptr;
    QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    // The frame the window manager adds; known once the window has been shown, guessed before.
    QMargins frame(4, 30, 4, 4);
    // A shown window whose frame differs from its client rectangle gives the real margins; before
    // that the guess leaves more room at the top for a title bar than at the sides.
    if (window->isVisible() && window->frameGeometry() != window->geometry()) {
        const QRect f = window->frameGeometry(), g = window->geometry();
        frame =
            QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
    const QRect room = free.marginsRemoved(frame);
    // Before its first show a widget may be smaller than its layout needs, so it grows to the
    // minimum size hint; a shown window keeps the size the user sees.
    QSize size = window->isVisible() ? window->size() : window->size().expandedTo(window->minimumSizeHint());
    size = size.boundedTo(room.size());
    if (size != window->size()) window->resize(size);
    const QPoint centre = anchor ? anchor->frameGeometry().center() : free.center();
    QRect target(QPoint(0, 0), size);
    target.moveCenter(centre);
    // std::max keeps clamp's upper bound from falling below its lower one. Example: room 0..1919
    // wide and an 800-wide window, so the left edge is held within 0..1120.
    target.moveLeft(
        std::clamp(target.left(), room.left(), std::max(room.left(), room.right() - size.width() + 1)));
    target.moveTop(
        std::clamp(target.top(), room.top(), std::max(room.top(), room.bottom() - size.height() + 1)));
    // move() places the frame; the client area lies inside it.
    window->move(target.topLeft() - QPoint(frame.left(), frame.top()));
}

void closeOnEscape(QWidget *window)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // WindowShortcut makes Esc act while any widget of this window has focus, not in other
    // windows.
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

} // namespace marqivo::ui
