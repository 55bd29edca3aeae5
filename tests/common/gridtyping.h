// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into a grid cell as a user would, for the window tests.
#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <QtTest>

#include "ui/scoregrid.h"

namespace marqivo::testing {

// Starts the cell's editor, types the text and presses Enter (a failure is the caller's QVERIFY).
inline void typeInto(ui::ScoreGrid *grid, int row, int column, const QString &text)
{
    QVERIFY(grid->startEdit(row, column));
    auto *editor = grid->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on its next turn of the event loop and deletes the editor later.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace marqivo::testing
