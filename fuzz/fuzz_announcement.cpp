// SPDX-License-Identifier: GPL-3.0-or-later
// The update check's announcement page: any bytes as the page body, and as an address.
#include "update/announcement.h"

#include <cstdlib>

using namespace marqivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString page = decodePage(body);
    const Announcement a = parseAnnouncement(page);
    isCurrentVersion(a.version);
    const UrlParts parts = splitUrl(page.left(2048));
    if (parts.valid && (parts.port < 1 || parts.port > 65535)) std::abort();
    parts.url();
    completeHeaders(page.left(4096), page.left(256), QStringLiteral("POST"), body.left(64));
    return 0;
}
