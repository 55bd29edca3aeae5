// SPDX-License-Identifier: GPL-3.0-or-later
// The grade as a whole: "数据备份", "恢复备份", "新数据库" and "上传到服务器".
#pragma once

#include <QObject>

namespace marqivo::ui {

class GradeWindow;
class GridEditor;
class ScoreDeletion;

class GradeMaintenance : public QObject
{
    Q_OBJECT
public:
    GradeMaintenance(GradeWindow &window, GridEditor &editor, const ScoreDeletion &deletion, QObject *parent);

    void backup();
    // "恢复备份": a backup chosen in the backup folder replaces the grade after a confirmation.
    void restoreBackup();
    void newDatabase();
    // "上传到服务器" (administrator): a verified copy of this file grade, with its accounts, as a
    // new grade of the server named in Lssj.ini.
    void uploadToServer();

private:
    GradeWindow &m_window;
    GridEditor &m_editor;
    const ScoreDeletion &m_deletion;
};

} // namespace marqivo::ui
