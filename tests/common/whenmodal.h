// SPDX-License-Identifier: GPL-3.0-or-later
// Answering a modal window of the program from a window test: the window's exec() blocks the
// test, so a timer owned by the test looks for it and runs the answer once it is up.
#pragma once

#include <QApplication>
#include <QTimer>

namespace marqivo::testing {

// Runs `answer` on the modal window of type T once it is up.
template <typename T, typename F> void whenModal(QObject *owner, F answer)
{
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, answer] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start(10);
}

} // namespace marqivo::testing
