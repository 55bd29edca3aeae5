// SPDX-License-Identifier: GPL-3.0-or-later
// Lssj.ini: the program's own settings, and the sections of the file grades' own settings
// (gradesettings.h) named after each grade's file.
#pragma once

#include "data/gradelocation.h"
#include "data/result.h"

#include <QList>
#include <QString>

namespace marqivo {

class GradeSettings;

QString configPath(const QString &programDirectory);      // programDirectory + "Lssj.ini"
QString fullMarkSection(const QString &databaseFileName); // D + "满分值"

// The grade's full marks (gradesettings.h): entry k (0-based here, key k+1 in the settings) is the
// numeric value of the stored full mark.
Result<QList<double>> loadFullMarkTable(const GradeSettings &grade, int count);
// The same, truncated toward zero, as the three-rate statistics use it.
Result<QList<int>> loadFullMarkTableTruncated(const GradeSettings &grade, int count);

// Settings of the program itself, section "系统设置" of Lssj.ini. Missing keys give the defaults.
struct SystemSettings
{
    QString defaultAdminPassword = QStringLiteral("60917"); // password of "admin" in a new grade database
    QString announcementUrl; // update announcement page; empty disables the automatic check
    QString websiteUrl;      // the maker's web site
};

inline const QString systemSection = QStringLiteral("系统设置");
SystemSettings loadSystemSettings(const QString &programDirectory);

// The database server whose grades are listed beside the files: key "连接" of section
// "数据库服务器", a libpq connection string or service name (never a password: libpq's password
// file or service file keeps that). Empty: files only.
inline const QString serverSection = QStringLiteral("数据库服务器");
inline const QString serverKey = QStringLiteral("连接");
QString loadServerSetting(const QString &programDirectory);

} // namespace marqivo
