// SPDX-License-Identifier: GPL-3.0-or-later
// The update check's own words and the markers of the announcement page.
#pragma once

#include <QString>

namespace marqivo::updatetexts {

inline const QString versionStart = QStringLiteral("===文件头首===");
inline const QString versionEnd = QStringLiteral("===文件末尾===");
inline const QString announcementStart = QStringLiteral("===公告头首===");
inline const QString announcementEnd = QStringLiteral("===公告末尾===");

// The version value that tells every running copy to end.
inline const QString endVersion = QStringLiteral("结束");

inline const QString failed = QStringLiteral("检测失败,请重新检测");
inline const QString upToDate = QStringLiteral("您正在使用的是ZemviaMarqivoV4.0版,已经是最新版本了.\r\n");
inline const QString newerTitle = QStringLiteral("升级提示");
inline QString newer(const QString &version, const QString &announcement)
{
    return QStringLiteral("您使用的ZemviaMarqivoV4.0版,最新版为") + version +
           QStringLiteral(
               "版,软件需要下载更新.\r\n非最新版本会影响正常使用.是否需要到官方网站下载最新版本使用?\r\n") +
           announcement;
}

inline const QString agent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
inline const QString defaultAccept =
    QStringLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
                   "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*");

} // namespace marqivo::updatetexts
