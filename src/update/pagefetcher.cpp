// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/pagefetcher.h"

#include "update/announcement.h"
#include "update/updatetexts.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace marqivo {

namespace {

// "host:port" or "http://host:port"; port 80 when none is given.
bool parseProxy(const QString &text, QNetworkProxy *proxy)
{
    QString spec = text.trimmed();
    if (spec.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) spec = spec.mid(7);
    if (spec.endsWith(QLatin1Char('/'))) spec.chop(1);
    // The last colon is taken, so the port is whatever follows it.
    const qsizetype colon = spec.lastIndexOf(QLatin1Char(':'));
    QString host = spec;
    int port = 80;
    if (colon >= 0) {
        bool ok = false;
        port = spec.mid(colon + 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535) return false;
        host = spec.left(colon);
    }
    if (host.isEmpty()) return false;
    *proxy = QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port));
    return true;
}

QString rawHeaderText(QNetworkReply *reply)
{
    // The status line is rebuilt from reply attributes as "HTTP/1.1" whatever version was used;
    // without an HTTP answer the code is 0 and the phrase empty.
    QString text = QStringLiteral("HTTP/1.1 %1 %2\r\n")
                       .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                       .arg(QString::fromLatin1(
                           reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
    for (const auto &[name, value] : reply->rawHeaderPairs())
        text += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) +
                QStringLiteral("\r\n");
    // The closing empty line ends the block as in a raw response.
    return text + QStringLiteral("\r\n");
}

void applyHeaders(QNetworkRequest &request, const QString &headers)
{
    // Splitting on LF and dropping a trailing CR accepts both CR LF and bare LF lines.
    const QStringList lines = headers.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Lines without a colon, or starting with one, are skipped; a later line with the same
        // name replaces the earlier value.
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLatin1();
        const QByteArray value = line.mid(colon + 1).trimmed().toUtf8();
        request.setRawHeader(name, value);
    }
}

// One transfer's state, shared by the fetch's lambdas through a shared_ptr so it lives as long as
// the longest of them.
struct Transfer
{
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
    bool authTried = false;
};

} // namespace

PageFetcher::PageFetcher(QObject *parent) : QObject(parent)
{
    m_cookies = new QNetworkCookieJar(this);
    m_direct = new QNetworkAccessManager(this);
    m_direct->setProxy(QNetworkProxy::NoProxy);
    m_direct->setCookieJar(m_cookies);
    // setCookieJar takes ownership of the jar, so parenting it back to the fetcher keeps it alive
    // when a per-fetch manager is deleted.
    m_cookies->setParent(this); // shared with the managers made for proxied fetches
}

PageFetcher::~PageFetcher()
{
    // A fetch still under way is dropped: its callback must not run on a half-destroyed owner.
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_pending)) {
        if (reply) {
            // Disconnecting first matters because abort emits finished, whose handler would
            // otherwise call done.
            reply->disconnect();
            reply->abort();
        }
    }
}

Result<QNetworkAccessManager *> PageFetcher::managerFor(const FetchRequest &request)
{
    const bool proxied = !request.proxy.trimmed().isEmpty();
    // Neither proxy nor user: the shared direct manager is used.
    if (!proxied && request.user.trimmed().isEmpty()) return m_direct;
    // A proxy or credentials get a manager of their own, so that neither the proxy nor the
    // manager's cache of accepted credentials carries over to another fetch.
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (proxied && !parseProxy(request.proxy, &proxy))
        return fail(QStringLiteral("代理服务器地址无效: ") + request.proxy);
    // A per-fetch manager is a child of the fetcher and is deleted once its reply has finished.
    auto *manager = new QNetworkAccessManager(this);
    manager->setProxy(proxy);
    manager->setCookieJar(m_cookies);
    m_cookies->setParent(this);
    return manager;
}

namespace {

// What a finished transfer gives: its body, or why there is none.
FetchResult outcomeOf(QNetworkReply *reply, Transfer &transfer, qint64 maxBytes)
{
    FetchResult result;
    // Data not yet taken by readyRead is read here; nothing is added after an error or once the
    // body was dropped for size.
    if (!transfer.tooLarge && reply->error() == QNetworkReply::NoError) transfer.body += reply->readAll();
    // Checked again because this last read may push the body over the limit.
    if (transfer.body.size() > maxBytes) transfer.tooLarge = true;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.finalUrl = reply->url();
    result.headers = rawHeaderText(reply);
    // Timeout is tested first because the timer's abort also sets a network error; the size limit
    // likewise aborts, so it comes next.
    if (transfer.timedOut) {
        result.status = FetchResult::Status::TimedOut;
        result.error = QStringLiteral("连接超时");
    } else if (transfer.tooLarge) {
        result.status = FetchResult::Status::TooLarge;
        result.error = QStringLiteral("应答超过 %1 字节").arg(maxBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
        // Qt reports 4xx and 5xx answers as errors; a status of 300 or more then counts as an HTTP
        // error, anything else as a network error.
        result.status =
            result.httpStatus >= 300 ? FetchResult::Status::HttpError : FetchResult::Status::NetworkError;
        result.error = reply->errorString();
    } else if (result.httpStatus < 200 || result.httpStatus > 299) {
        result.status = FetchResult::Status::HttpError;
        result.error = QStringLiteral("HTTP %1").arg(result.httpStatus);
    } else {
        result.status = FetchResult::Status::Ok;
        result.body = transfer.body;
    }
    return result;
}

} // namespace

void PageFetcher::fetch(const FetchRequest &request, Done done)
{
    // Early failures carry only status and error; httpStatus stays 0.
    auto fail = [this, done](FetchResult::Status status, const QString &error) {
        FetchResult result;
        result.status = status;
        result.error = error;
        // Reported on the next turn of the event loop, like every other outcome.
        QTimer::singleShot(0, this, [done, result] { done(result); });
    };

    const UrlParts parts = splitUrl(request.url);
    if (!parts.valid) {
        fail(FetchResult::Status::BadRequest, QStringLiteral("地址无效: ") + request.url);
        return;
    }
    // Method case and surrounding spaces do not matter: " get " counts as GET.
    const QString method = request.method.trimmed().toUpper();
    const bool isGet = method.isEmpty() || method == QLatin1String("GET");
    if (!isGet && method != QLatin1String("POST")) {
        fail(FetchResult::Status::BadRequest, QStringLiteral("不支持的请求方法: ") + request.method);
        return;
    }
    const auto chosen = managerFor(request);
    if (!chosen) {
        fail(FetchResult::Status::BadRequest, chosen.error());
        return;
    }
    QNetworkAccessManager *manager = *chosen;

    QNetworkRequest req(parts.url());
    req.setHeader(QNetworkRequest::UserAgentHeader, updatetexts::agent);
    // The cache is neither read nor written, so every check sees the server's current page.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    applyHeaders(req, completeHeaders(request.headers, request.url, method, request.body));

    QNetworkReply *reply = isGet ? manager->get(req) : manager->post(req, request.body);
    // QPointer lets the destructor skip replies already deleted.
    m_pending.append(reply);

    auto transfer = std::make_shared<Transfer>();
    const qint64 maxBytes = request.maxBytes;

    // The timer is a child of the reply, so it is deleted with the reply and cannot fire after it.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, transfer] {
        transfer->timedOut = true;
        reply->abort();
    });
    // Zero or negative timeouts become one second; the default 90 gives 90000 ms.
    timer->start(std::max(1, request.timeoutSeconds) * 1000);

    connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, maxBytes] {
        if (transfer->tooLarge) return;
        transfer->body += reply->readAll();
        if (transfer->body.size() > maxBytes) {
            transfer->tooLarge = true;
            // The body is cleared to free memory; abort then leads to finished, where outcomeOf
            // reports TooLarge.
            transfer->body.clear();
            reply->abort();
        }
    });

    const QString user = request.user.trimmed().isEmpty() ? QString() : request.user;
    const QString password = request.password;
    // The signal comes from the manager, which the direct one shares across fetches, so only the
    // challenge for this reply is answered; the reply as context ends the connection when it is
    // deleted.
    connect(manager, &QNetworkAccessManager::authenticationRequired, reply,
            [reply, transfer, user, password](QNetworkReply *asking, QAuthenticator *auth) {
                // Credentials are offered once; a second challenge means they were refused.
                if (asking != reply || user.isEmpty() || transfer->authTried) return;
                transfer->authTried = true;
                auth->setUser(user);
                auth->setPassword(password);
            });

    connect(reply, &QNetworkReply::finished, this, [this, reply, transfer, maxBytes, manager, done] {
        m_pending.removeAll(reply);
        const FetchResult result = outcomeOf(reply, *transfer, maxBytes);
        reply->deleteLater();
        // The shared direct manager is kept; a per-fetch one goes with its reply.
        if (manager != m_direct) manager->deleteLater();
        done(result);
    });
}

} // namespace marqivo
