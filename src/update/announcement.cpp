// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/announcement.h"

#include "data/notice.h"
#include "update/updatetexts.h"

#include <QStringDecoder>

namespace marqivo {

QString cutField(const QString &page, const QString &startMarker, const QString &endMarker)
{
    // Only the first start marker counts, and the end marker is searched after it. Example: start
    // "<v>", end "</v>", page "x<v>4.1</v>" gives "4.1".
    const qsizetype start = page.indexOf(startMarker);
    if (start < 0) return {};
    const qsizetype from = start + startMarker.size();
    const qsizetype end = page.indexOf(endMarker, from);
    if (end < 0) return {};
    return page.mid(from, end - from);
}

Announcement parseAnnouncement(const QString &page)
{
    return {cutField(page, updatetexts::versionStart, updatetexts::versionEnd),
            cutField(page, updatetexts::announcementStart, updatetexts::announcementEnd)};
}

bool isCurrentVersion(const QString &version)
{
    // Compared exactly with the caption, so a version differing only in case or spaces counts as
    // not current.
    return QStringLiteral("ZemviaMarqivo") + version + QStringLiteral("版") == texts::caption;
}

QString decodePage(const QByteArray &body)
{
    // UTF-8 is tried first; a decoder error means the body is not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (!utf8.hasError()) return text;
    QStringDecoder gbk("GB18030");
    // When no GB18030 codec is available, or the body is not valid there either, the UTF-8 text
    // with replacement characters is returned.
    if (gbk.isValid()) {
        const QString wide = gbk.decode(body);
        if (!gbk.hasError()) return wide;
    }
    return text;
}

QUrl UrlParts::url() const
{
    return QUrl(scheme + QStringLiteral("://") + serverName + QLatin1Char(':') + QString::number(port) +
                    objectName,
                QUrl::TolerantMode);
}

UrlParts splitUrl(const QString &url)
{
    UrlParts parts;
    qsizetype hostStart = 0;
    const qsizetype plain = url.indexOf(QLatin1String("http://"));
    const qsizetype secure = url.indexOf(QLatin1String("https://"));
    // Whichever scheme text comes first wins and anything before it is skipped; with neither, the
    // host starts at 0 and the scheme stays http on port 80.
    if (secure >= 0 && (plain < 0 || secure < plain)) {
        parts.scheme = QStringLiteral("https");
        parts.port = 443;
        hostStart = secure + 8;
    } else if (plain >= 0) {
        hostStart = plain + 7;
    }

    qsizetype hostEnd = url.indexOf(QLatin1Char('/'), hostStart);
    if (hostEnd < 0) hostEnd = url.size();
    const QString hostPart = url.mid(hostStart, hostEnd - hostStart);
    const qsizetype colon = hostPart.indexOf(QLatin1Char(':'));
    // Example: "Example.ORG:8080" gives the server name "example.org" and the port text after the
    // colon.
    parts.serverName = (colon < 0 ? hostPart : hostPart.left(colon)).toLower();

    bool portInRange = true;
    if (colon >= 0) {
        // The leading digits after the colon; none (or 0) leaves the scheme's default port.
        QString digits;
        // Only ASCII digits are taken, up to the first non-digit: "8080x" gives 8080.
        for (qsizetype i = colon + 1;
             i < hostPart.size() && hostPart[i].isDigit() && hostPart[i].unicode() < 128; ++i)
            digits += hostPart[i];
        // At most six digits are read, which keeps toLongLong far from overflow while "123456"
        // still exceeds 65535 and marks the address invalid. No digits convert to 0 and keep the
        // scheme's port.
        const qlonglong number = digits.left(6).toLongLong();
        if (number > 65535)
            portInRange = false;
        else if (number > 0)
            parts.port = int(number);
    }

    // The object starts at the first "/" after the server name. The name is looked for from the
    // host start on, so that a short name cannot be found inside the scheme text.
    const qsizetype serverAt = url.indexOf(parts.serverName, hostStart, Qt::CaseInsensitive);
    const qsizetype slash = url.indexOf(QLatin1Char('/'), serverAt < 0 ? hostStart : serverAt);
    parts.objectName = slash < 0 ? QStringLiteral("/") : url.mid(slash);

    // The rebuilt URL must also parse, so a server name Qt rejects makes the parts invalid.
    parts.valid = !parts.serverName.isEmpty() && portInRange && parts.url().isValid();
    return parts;
}

QString completeHeaders(const QString &headers, const QString &url, const QString &method,
                        const QByteArray &body)
{
    const QString crlf = QStringLiteral("\r\n");
    QString out = headers;
    // Each test looks at the caller's headers only, case-insensitively and with ": " included, so
    // "Accept-Language: " does not count as an Accept header.
    if (!headers.contains(QLatin1String("Accept: "), Qt::CaseInsensitive))
        out += QStringLiteral("Accept: ") + updatetexts::defaultAccept + crlf;
    if (!headers.contains(QLatin1String("Referer: "), Qt::CaseInsensitive))
        out += QStringLiteral("Referer: ") + url + crlf;
    if (!headers.contains(QLatin1String("Accept-Language: "), Qt::CaseInsensitive))
        out += QStringLiteral("Accept-Language: zh-cn") + crlf;
    if (method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0) {
        if (!body.isEmpty() && !headers.contains(QLatin1String("Content-Type: "), Qt::CaseInsensitive))
            out += QStringLiteral("Content-Type: application/x-www-form-urlencoded") + crlf;
        // For POST the length is always added from the body's byte count, "0" for an empty body.
        out += QStringLiteral("Content-Length: ") + QString::number(body.size()) + crlf;
    }
    return out;
}

} // namespace marqivo
