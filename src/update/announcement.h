// SPDX-License-Identifier: GPL-3.0-or-later
// The announcement page and the request rules of the update check: cutting the marked fields out
// of a page, comparing versions, splitting an address and completing the request headers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace marqivo {

// The text between the first start marker and the first end marker after it; empty when either
// is missing. Not trimmed.
QString cutField(const QString &page, const QString &startMarker, const QString &endMarker);

struct Announcement
{
    QString version; // e.g. V4.1; empty when the page lacks the version markers
    QString text;    // the announcement shown under every answer
};
Announcement parseAnnouncement(const QString &page);

// True when "ZemviaMarqivo" + version + "版" is this program's caption (exact, case-sensitive).
bool isCurrentVersion(const QString &version);

// The page body as text: UTF-8 when it is valid UTF-8, otherwise GBK (the code page the pages of
// Chinese school offices are usually written in).
QString decodePage(const QByteArray &body);

// An address split into what the connection needs. Without "http://" or "https://" the host
// starts at the first character; the object keeps the query; "/" when there is none.
struct UrlParts
{
    QString scheme = QStringLiteral("http");
    QString serverName; // lower-cased, without the port
    int port = 80;
    QString objectName = QStringLiteral("/");
    bool valid = false; // a server name and a port in range

    // The address actually requested.
    QUrl url() const;
};
UrlParts splitUrl(const QString &url);

// Completes the caller's extra request headers (CR LF separated): Accept, Referer and
// Accept-Language when absent and, for POST, Content-Type and Content-Length.
QString completeHeaders(const QString &headers, const QString &url, const QString &method,
                        const QByteArray &body);

} // namespace marqivo
