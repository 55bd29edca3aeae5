// SPDX-License-Identifier: GPL-3.0-or-later
// The update check: fetch the announcement page, cut out the version and the announcement, and
// decide what the user is told. The window and the command line only carry out the decision.
#pragma once

#include "data/notice.h"
#include "update/announcement.h"
#include "update/pagefetcher.h"

#include <QObject>
#include <QString>
#include <functional>

namespace marqivo {

struct UpdateReport
{
    enum class Outcome {
        NoConnection, // the system reports no network: nothing is said
        Failed,       // fetch failed, timed out, too large, or no version markers
        EndProgram,   // the version field reads "结束" from a trusted page
        Current,      // the version is this program's
        Newer,        // any other version
    };
    Outcome outcome = Outcome::Failed;
    Announcement page;
    FetchResult fetch;
};

// The "结束" value is obeyed only from a page that came over HTTPS or from the configured
// announcement address; from anywhere else it counts as a failed check.
UpdateReport evaluateFetch(const FetchResult &fetch, bool endTrusted);
bool endValueTrusted(const FetchResult &fetch, const QString &requestedUrl, const QString &configuredUrl);

// What the user sees for a report: nothing, a message, the upgrade question, or the end of the
// program. The automatic check stays silent except for a newer version.
struct UpdateAction
{
    enum class Kind { Nothing, Message, AskUpgrade, EndProgram };
    Kind kind = Kind::Nothing;
    Notice notice; // the message, or the question's text and title
};
UpdateAction decideAction(const UpdateReport &report, bool automatic);

class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    explicit UpdateChecker(QObject *parent = nullptr);

    // Whether the system has a connection for the address; by default the platform's network
    // information (loopback addresses always count as reachable).
    using ConnectionTest = std::function<bool(const QUrl &)>;
    void setConnectionTest(ConnectionTest test) { m_connected = std::move(test); }
    static bool systemConnected(const QUrl &url);

    // The address from the settings; it decides whether "结束" is obeyed.
    void setConfiguredUrl(const QString &url) { m_configuredUrl = url; }
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }

    using Done = std::function<void(const UpdateReport &)>;
    // Fetches the page (GET) and reports asynchronously; checks may overlap.
    void check(const QString &url, Done done);

    PageFetcher &fetcher() { return *m_fetcher; }

private:
    PageFetcher *m_fetcher = nullptr;
    ConnectionTest m_connected = &UpdateChecker::systemConnected;
    QString m_configuredUrl;
    int m_timeoutSeconds = 90;
};

} // namespace marqivo
