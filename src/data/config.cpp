// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/config.h"

#include "data/gradesettings.h"
#include "data/inifile.h"
#include "data/rules.h"

#include <QHash>

namespace marqivo {

namespace {
// The 总分 and 主总 full marks are sums of a sheet's subjects (at most 16,384 columns) of at most
// 10,000 each; the largest is still a whole number an int holds.
constexpr double maxStoredFullMark = 10000.0 * 16384;
} // namespace

QString configPath(const QString &programDirectory)
{
    return programDirectory + QStringLiteral("Lssj.ini");
}
QString fullMarkSection(const QString &d)
{
    return d + settingsection::fullMarks;
}

Result<QList<double>> loadFullMarkTable(const GradeSettings &grade, int count)
{
    const auto stored = grade.read(settingsection::fullMarks);
    if (!stored) return stored.failure();
    QHash<QString, QString> byKey;
    for (const auto &[key, value] : *stored)
        byKey.insert(key, value);
    QList<double> out;
    for (int k = 1; k <= count; ++k) {
        // A value the editors would refuse (put there by hand, or before they checked) counts as
        // not configured: the three rates and the score bands then agree, and the conversion to
        // a whole number below stays defined.
        const double v = textToNumber(byKey.value(QString::number(k)));
        out.append(v >= 0 && v <= maxStoredFullMark ? v : 0);
    }
    return out;
}

Result<QList<int>> loadFullMarkTableTruncated(const GradeSettings &grade, int count)
{
    const auto marks = loadFullMarkTable(grade, count);
    if (!marks) return marks.failure();
    QList<int> out;
    for (double v : *marks)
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
    if (!password.isEmpty()) s.defaultAdminPassword = password;
    s.announcementUrl = ini.value(systemSection, QStringLiteral("公告页地址"));
    s.websiteUrl = ini.value(systemSection, QStringLiteral("官网地址"));
    return s;
}

} // namespace marqivo
