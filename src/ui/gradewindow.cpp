// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gradewindow.h"

#include "ops/pages.h"

namespace marqivo::ui {

// Converts the window's page number to marqivo::Page and returns that page's caption.
QString GradeWindow::pageTitle(int page)
{
    return pageCaption(marqivo::Page(page));
}

} // namespace marqivo::ui
