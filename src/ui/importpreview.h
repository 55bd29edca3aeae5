// SPDX-License-Identifier: GPL-3.0-or-later
// The import's preview: before anything is stored, what the workbook was read as (the header
// row, each column's role, the rows left out, cells that are no number, the exams and classes)
// and the first rows as they will be stored, in a table. 保存 stores, 取消 (or Escape) stores
// nothing.
#pragma once

#include "import/importtable.h"

#include <QDialog>

namespace marqivo::ui {

class ImportPreview : public QDialog
{
    Q_OBJECT
public:
    ImportPreview(const ImportReport &report, const QString &title, QWidget *parent = nullptr);
};

} // namespace marqivo::ui
