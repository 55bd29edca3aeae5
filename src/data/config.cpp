// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/config.h"

#include "data/inifile.h"
#include "data/rules.h"

namespace marqivo {

namespace {
// The 总分 and 主总 full marks are sums of a sheet's subjects (at most 16,384 columns) of at most
// 10,000 each; the largest is still a whole number an int holds.
constexpr double maxStoredFullMark = 10000.0 * 16384;
} // namespace

QString configPath(const QString &programDirectory) { return programDirectory + QStringLiteral("Lssj.ini"); }
QString fullMarkSection(const QString &d) { return d + QStringLiteral("满分值"); }
QString mainSubjectSection(const QString &d) { return d + QStringLiteral("主总科目"); }

QList<double> loadFullMarkTable(const QString &programDirectory, const QString &databaseFileName, int count)
{
    const IniFile ini(configPath(programDirectory));
    const QString section = fullMarkSection(databaseFileName);
    QList<double> out;
    for (int k = 1; k <= count; ++k) {
        // A value the editors would refuse (put there by hand, or before they checked) counts as
        // not configured: the three rates and the score bands then agree, and the conversion to
        // a whole number below stays defined.
        const double v = textToNumber(ini.value(section, QString::number(k)));
        out.append(v >= 0 && v <= maxStoredFullMark ? v : 0);
    }
    return out;
}

QList<int> loadFullMarkTableTruncated(const QString &programDirectory, const QString &databaseFileName, int count)
{
    QList<int> out;
    for (double v : loadFullMarkTable(programDirectory, databaseFileName, count))
        out.append(static_cast<int>(v));
    return out;
}

QString loadServerSetting(const QString &programDirectory)
{
    return IniFile(configPath(programDirectory)).value(serverSection, serverKey).trimmed();
}

SystemSettings loadSystemSettings(const QString &programDirectory)
{
    const IniFile ini(configPath(programDirectory));
    SystemSettings s;
    const QString password = ini.value(systemSection, QStringLiteral("默认管理员密码"));
    if (!password.isEmpty())
        s.defaultAdminPassword = password;
    s.announcementUrl = ini.value(systemSection, QStringLiteral("公告页地址"));
    s.websiteUrl = ini.value(systemSection, QStringLiteral("官网地址"));
    return s;
}

} // namespace marqivo
