// SPDX-License-Identifier: GPL-3.0-or-later
// One HTTP(S) fetch at a time per call, asynchronous on the caller's event loop: the window stays
// responsive and several fetches may be under way together. Cookies a server sets are kept for
// the fetcher's lifetime and sent back to that server.
#pragma once

#include "data/result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;

namespace marqivo {

struct FetchRequest
{
    QString url;
    QString method; // empty or GET (any case), or POST
    QString proxy;  // host:port of an HTTP proxy; blank for a direct connection
    QString user;   // credentials for a server that asks for them; blank for none
    QString password;
    QString headers; // extra request headers, CR LF separated
    QByteArray body; // POST only
    int timeoutSeconds = 90;
    qint64 maxBytes = 1024 * 1024; // a larger body fails the fetch
};

struct FetchResult
{
    enum class Status { Ok, BadRequest, NetworkError, HttpError, TimedOut, TooLarge };
    Status status = Status::BadRequest;
    int httpStatus = 0;
    QString headers; // status line and response headers, CR LF separated
    QByteArray body; // empty unless status is Ok
    QUrl finalUrl;   // where the body came from, after redirections
    QString error;   // the network layer's reason, for logs and the command line

    bool ok() const { return status == Status::Ok; }
};

class PageFetcher : public QObject
{
    Q_OBJECT
public:
    explicit PageFetcher(QObject *parent = nullptr);
    ~PageFetcher() override;

    using Done = std::function<void(const FetchResult &)>;
    // Starts the fetch and returns at once; done runs later on this object's thread, exactly
    // once, unless the fetcher is destroyed first.
    void fetch(const FetchRequest &request, Done done);

    int pending() const { return m_pending.size(); }

private:
    Result<QNetworkAccessManager *> managerFor(const FetchRequest &request);

    QNetworkAccessManager *m_direct = nullptr;
    QNetworkCookieJar *m_cookies = nullptr;
    QList<QPointer<QNetworkReply>> m_pending;
};

} // namespace marqivo
