// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updatecheck.h"

#include "update/updatetexts.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QTimer>

namespace marqivo {

bool endValueTrusted(const FetchResult &fetch, const QString &requestedUrl, const QString &configuredUrl)
{
    // An HTTPS final address, after redirections, is trusted; otherwise only when the requested
    // address equals a non-blank configured one, both trimmed.
    if (fetch.finalUrl.scheme() == QLatin1String("https")) return true;
    return !configuredUrl.trimmed().isEmpty() && requestedUrl.trimmed() == configuredUrl.trimmed();
}

UpdateReport evaluateFetch(const FetchResult &fetch, bool endTrusted)
{
    UpdateReport report;
    report.fetch = fetch;
    // The fetch result stays in the report, so a failure keeps its status and error.
    if (!fetch.ok()) {
        report.outcome = UpdateReport::Outcome::Failed;
        return report;
    }
    report.page = parseAnnouncement(decodePage(fetch.body));
    // A page without version markers fails; the end value takes effect only from a trusted
    // address, and from any other it counts as a failure.
    if (report.page.version.isEmpty())
        report.outcome = UpdateReport::Outcome::Failed;
    else if (report.page.version == updatetexts::endVersion)
        report.outcome = endTrusted ? UpdateReport::Outcome::EndProgram : UpdateReport::Outcome::Failed;
    else if (isCurrentVersion(report.page.version))
        report.outcome = UpdateReport::Outcome::Current;
    else
        report.outcome = UpdateReport::Outcome::Newer;
    return report;
}

UpdateAction decideAction(const UpdateReport &report, bool automatic)
{
    UpdateAction action;
    switch (report.outcome) {
    case UpdateReport::Outcome::NoConnection:
        break;
    case UpdateReport::Outcome::Failed:
        // Timer checks stay silent on failure and when the version is current; a newer version is
        // offered in both cases.
        if (!automatic) {
            action.kind = UpdateAction::Kind::Message;
            action.notice = Notice::info(updatetexts::failed);
        }
        break;
    case UpdateReport::Outcome::EndProgram:
        action.kind = UpdateAction::Kind::EndProgram;
        break;
    case UpdateReport::Outcome::Current:
        if (!automatic) {
            action.kind = UpdateAction::Kind::Message;
            action.notice = Notice::info(updatetexts::upToDate + report.page.text);
        }
        break;
    case UpdateReport::Outcome::Newer:
        action.kind = UpdateAction::Kind::AskUpgrade;
        action.notice =
            Notice::info(updatetexts::newer(report.page.version, report.page.text), updatetexts::newerTitle);
        break;
    }
    return action;
}

UpdateChecker::UpdateChecker(QObject *parent) : QObject(parent), m_fetcher(new PageFetcher(this)) {}

bool UpdateChecker::systemConnected(const QUrl &url)
{
    const QString host = url.host();
    // Loopback addresses need no network, so the system's state is not consulted for them.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
        return true;
    // The static means the backend is loaded at most once per process; later calls reuse the
    // result.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    // Without a backend the state is unknown: try the fetch rather than stay silent.
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void UpdateChecker::check(const QString &url, Done done)
{
    const UrlParts parts = splitUrl(url);
    // An invalid address skips this test and reaches the fetch, which reports BadRequest; an empty
    // m_connected skips it too.
    if (parts.valid && m_connected && !m_connected(parts.url())) {
        UpdateReport report;
        report.outcome = UpdateReport::Outcome::NoConnection;
        // Deferred like the fetch's own answers, so done never runs inside check.
        QTimer::singleShot(0, this, [done, report] { done(report); });
        return;
    }
    FetchRequest request;
    request.url = url;
    request.timeoutSeconds = m_timeoutSeconds;
    // The configured address is copied now, so a later setConfiguredUrl does not change this
    // check's trust decision.
    const QString configured = m_configuredUrl;
    m_fetcher->fetch(request, [done, url, configured](const FetchResult &fetch) {
        done(evaluateFetch(fetch, endValueTrusted(fetch, url, configured)));
    });
}

} // namespace marqivo
