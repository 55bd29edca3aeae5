// SPDX-License-Identifier: GPL-3.0-or-later
// The update check without a window: page rules, address splitting, the request a server sees,
// and the check's outcomes against a server on 127.0.0.1.
#include "localserver.h"

#include "data/config.h"
#include "data/inifile.h"
#include "update/announcement.h"
#include "update/pagefetcher.h"
#include "update/updatecheck.h"
#include "update/updatetexts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QStringEncoder>
#include <QTimer>
#include <QtTest>

using namespace marqivo;

// Registering both enums as metatypes lets them be used as QTest data columns and compared with
// QTEST.
Q_DECLARE_METATYPE(FetchResult::Status)
Q_DECLARE_METATYPE(UpdateAction::Kind)

namespace {

// Places the version between the first marker pair and the announcement between the second, as
// UTF-8. The default "Hello" is what the expected texts in checkOutcomes end with.
QByteArray page(const QString &version, const QString &announcement = QStringLiteral("Hello"))
{
    return (QStringLiteral("<html><body>===文件头首===") + version + QStringLiteral("===文件末尾===<p>") +
            QStringLiteral("===公告头首===") + announcement + QStringLiteral("===公告末尾===</body></html>"))
        .toUtf8();
}

// Turns the asynchronous fetch into a blocking call by running a local event loop until the
// callback fires. A 30-second guard timer quits the loop if the callback never comes, and qFatal
// then stops the run.
FetchResult fetchNow(PageFetcher &fetcher, const FetchRequest &request)
{
    FetchResult result;
    bool done = false;
    QEventLoop loop;
    fetcher.fetch(request, [&](const FetchResult &r) {
        result = r;
        done = true;
        loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(30000);
    // The done check covers a callback that already ran inside fetch(), for example a rejected
    // method. In that case loop.quit() came before exec() and would not end it.
    if (!done) loop.exec();
    if (!done) qFatal("fetch never reported");
    return result;
}

// Works like fetchNow but has no guard timer, so it relies on the checker always calling back.
// Tests that expect a silent server set a short time-out first.
UpdateReport checkNow(UpdateChecker &checker, const QString &url)
{
    UpdateReport report;
    bool done = false;
    QEventLoop loop;
    checker.check(url, [&](const UpdateReport &r) {
        report = r;
        done = true;
        loop.quit();
    });
    if (!done) loop.exec();
    return report;
}

} // namespace

class UpdateTest : public QObject
{
    Q_OBJECT
private slots:
    void splitsAddresses_data();
    void splitsAddresses();
    void cutsMarkedFields_data();
    void cutsMarkedFields();
    void comparesVersionExactly_data();
    void comparesVersionExactly();
    void completesHeaders_data();
    void completesHeaders();
    void decodesGbkPages();

    void getCarriesTheRequestProperties();
    void callerHeadersAreNotDuplicated();
    void postSendsFormBody();
    void otherMethodsSendNothing();
    void cookiesAreKeptForTheServer();
    void proxyReceivesTheRequest();
    void credentialsAnswerAChallenge();
    void failuresGiveNoBody_data();
    void failuresGiveNoBody();
    void windowStaysResponsiveDuringFetch();

    void checkOutcomes_data();
    void checkOutcomes();
    void noConnectionStaysSilentAndSendsNothing();
    void endValueFromAnotherPlainAddressIsIgnored();
    void httpsPagesAreFetchedAndTrusted();
    void commandLineCheck_data();
    void commandLineCheck();
};

// A missing or empty port falls back to the scheme default (80 or 443). An empty server name or a
// port above 65535 makes the address invalid.
void UpdateTest::splitsAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "http://www.example.com/gg/index.html"
                           << "http"
                           << "www.example.com" << 80 << "/gg/index.html" << true;
    QTest::newRow("no scheme: host from the first character") << "www.example.com/a.txt"
                                                              << "http"
                                                              << "www.example.com" << 80 << "/a.txt" << true;
    QTest::newRow("port and query, server lower-cased") << "http://Host.Example.COM:8080/p?q=1&r=2"
                                                        << "http"
                                                        << "host.example.com" << 8080 << "/p?q=1&r=2" << true;
    QTest::newRow("no slash after host: object /") << "http://host:8080"
                                                   << "http"
                                                   << "host" << 8080 << "/" << true;
    QTest::newRow("host only") << "http://host"
                               << "http"
                               << "host" << 80 << "/" << true;
    QTest::newRow("colon without digits: default port") << "http://host:/x"
                                                        << "http"
                                                        << "host" << 80 << "/x" << true;
    QTest::newRow("https default port") << "https://secure.example.com/a"
                                        << "https"
                                        << "secure.example.com" << 443 << "/a" << true;
    QTest::newRow("https with port") << "https://h:8443/n"
                                     << "https"
                                     << "h" << 8443 << "/n" << true;
    // The host "t" also occurs inside "http", so the server name must be searched for after "://",
    // not from the start.
    QTest::newRow("server name found in the scheme text is skipped") << "http://t/x"
                                                                     << "http"
                                                                     << "t" << 80 << "/x" << true;
    // "HTTP:" is not taken as a scheme. The host becomes "HTTP", lower-cased to "http". The colon
    // is followed by no digits, so the port is 80, and the rest "//h/x" is the object.
    QTest::newRow("scheme is case-sensitive") << "HTTP://h/x"
                                              << "http"
                                              << "http" << 80 << "//h/x" << true;
    QTest::newRow("empty server") << "http:///x"
                                  << "http"
                                  << "" << 80 << "/x" << false;
    // 99999 exceeds 65535, so the address is invalid and the port reported is the default 80.
    QTest::newRow("port out of range") << "http://h:99999/"
                                       << "http"
                                       << "h" << 80 << "/" << false;
    QTest::newRow("empty address") << ""
                                   << "http"
                                   << "" << 80 << "/" << false;
}

void UpdateTest::splitsAddresses()
{
    QFETCH(QString, url);
    const UrlParts parts = splitUrl(url);
    QTEST(parts.scheme, "scheme");
    QTEST(parts.serverName, "server");
    QTEST(parts.port, "port");
    QTEST(parts.objectName, "object");
    QTEST(parts.valid, "valid");
}

// Fields are cut as found, without trimming. Each field needs its start marker and an end marker
// after it. The two fields are cut independently, so a broken version field does not hide the
// announcement.
void UpdateTest::cutsMarkedFields_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("announcement");

    QTest::newRow("both") << QString::fromUtf8(page("V4.1", "明天放假")) << "V4.1"
                          << "明天放假";
    QTest::newRow("not trimmed") << "===文件头首=== V4.1\r\n===文件末尾==="
                                 << " V4.1\r\n"
                                 << "";
    QTest::newRow("no start marker") << "V4.1===文件末尾======公告头首===A===公告末尾==="
                                     << ""
                                     << "A";
    QTest::newRow("no end marker") << "===文件头首===V4.1 ===公告头首===A"
                                   << ""
                                   << "";
    QTest::newRow("end only before start") << "===文件末尾======文件头首===V4.1"
                                           << ""
                                           << "";
    // Only the first start marker is used, together with the first end marker after it. The second
    // version "V9" is ignored.
    QTest::newRow("first start, first end after it")
        << "===文件头首===V4.1===文件末尾======文件头首===V9===文件末尾==="
        << "V4.1"
        << "";
    QTest::newRow("empty field") << "===文件头首======文件末尾==="
                                 << ""
                                 << "";
}

void UpdateTest::cutsMarkedFields()
{
    QFETCH(QString, page);
    const Announcement a = parseAnnouncement(page);
    QTEST(a.version, "version");
    QTEST(a.text, "announcement");
}

// isCurrentVersion compares exactly with the program's own version "V4.0". Case, surrounding
// blanks and an empty value all count as different.
void UpdateTest::comparesVersionExactly_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("current");
    QTest::newRow("own") << "V4.0" << true;
    QTest::newRow("letter case differs") << "v4.0" << false;
    QTest::newRow("newer") << "V4.1" << false;
    QTest::newRow("blank around") << " V4.0" << false;
    QTest::newRow("empty") << "" << false;
}

void UpdateTest::comparesVersionExactly()
{
    QFETCH(QString, version);
    QTEST(isCurrentVersion(version), "current");
}

// Accept, Referer (the address itself) and Accept-Language are added only when no header of that
// name is given, ignoring case. For POST, the form Content-Type is added unless one is given, and
// Content-Length is always added. An empty method adds no body headers.
void UpdateTest::completesHeaders_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QString url = QStringLiteral("http://h/p");
    const QString accept = QStringLiteral("Accept: ") + updatetexts::defaultAccept + QStringLiteral("\r\n");
    const QString rest = QStringLiteral("Referer: http://h/p\r\nAccept-Language: zh-cn\r\n");

    QTest::newRow("nothing given") << ""
                                   << "GET" << QByteArray() << accept + rest;
    QTest::newRow("given headers kept, tests ignore case")
        << "accept: text/html\r\nREFERER: x\r\n"
        << "" << QByteArray() << "accept: text/html\r\nREFERER: x\r\nAccept-Language: zh-cn\r\n";
    // The length 7 is the size of "a=1&b=2".
    QTest::newRow("post with body")
        << ""
        << "POST" << QByteArray("a=1&b=2")
        << accept + rest + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n";
    // The method is matched regardless of case, so "post" counts as POST. The caller's headers
    // stay first and the added ones follow, here Content-Length 3 for "xyz".
    QTest::newRow("post keeps its content type")
        << "Content-Type: text/plain\r\n"
        << "post" << QByteArray("xyz")
        << "Content-Type: text/plain\r\n" + accept + rest + "Content-Length: 3\r\n";
    QTest::newRow("empty post: length only")
        << ""
        << "POST" << QByteArray() << accept + rest + "Content-Length: 0\r\n";
}

void UpdateTest::completesHeaders()
{
    QFETCH(QString, given);
    QFETCH(QString, method);
    QFETCH(QByteArray, body);
    QTEST(completeHeaders(given, QStringLiteral("http://h/p"), method, body), "expected");
}

// The GB18030 bytes must differ from UTF-8 for the test to mean anything. decodePage must
// recognise them, and it must return UTF-8 input unchanged.
void UpdateTest::decodesGbkPages()
{
    const QString text = QString::fromUtf8(page("V4.1", "期末考试成绩已发布"));
    QStringEncoder gbk("GB18030");
    QVERIFY(gbk.isValid());
    const QByteArray bytes = gbk.encode(text);
    QVERIFY(bytes != text.toUtf8());
    QCOMPARE(parseAnnouncement(decodePage(bytes)).text, QStringLiteral("期末考试成绩已发布"));
    QCOMPARE(decodePage(text.toUtf8()), text);
}

// Checks what the server actually receives from a default GET. The target keeps its query string,
// Referer repeats the full address, and the User-Agent is fixed.
void UpdateTest::getCarriesTheRequestProperties()
{
    LocalHttpServer server;
    server.answerAlways(HttpAnswer::page(page("V4.0")));
    PageFetcher fetcher;
    FetchRequest request;
    request.url = server.url(QStringLiteral("/notice/index.html?from=app"));
    const FetchResult result = fetchNow(fetcher, request);

    QCOMPARE(result.status, FetchResult::Status::Ok);
    QCOMPARE(result.body, page("V4.0"));
    QVERIFY(result.headers.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")));
    QCOMPARE(server.requests.size(), 1);
    const HttpRequest &seen = server.requests.first();
    QCOMPARE(seen.method, QByteArray("GET"));
    QCOMPARE(seen.target, QByteArray("/notice/index.html?from=app"));
    QCOMPARE(seen.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
    QCOMPARE(seen.header("Accept"), updatetexts::defaultAccept.toLatin1());
    QCOMPARE(seen.header("Referer"), request.url.toLatin1());
    QCOMPARE(seen.header("Accept-Language"), QByteArray("zh-cn"));
    QVERIFY(seen.body.isEmpty());
}

// A caller's Accept replaces the default instead of being sent alongside it, and extra caller
// headers pass through.
void UpdateTest::callerHeadersAreNotDuplicated()
{
    LocalHttpServer server;
    PageFetcher fetcher;
    FetchRequest request;
    request.url = server.url();
    request.headers = QStringLiteral("Accept: text/plain\r\nX-School: 3\r\n");
    QCOMPARE(fetchNow(fetcher, request).status, FetchResult::Status::Ok);
    const HttpRequest &seen = server.requests.first();
    QCOMPARE(seen.headerCount("Accept"), 1);
    QCOMPARE(seen.header("Accept"), QByteArray("text/plain"));
    QCOMPARE(seen.header("X-School"), QByteArray("3"));
}

// A lower-case "post" is sent as POST with exactly one Content-Length. The value 15 is the length
// of "grade=7&class=2".
void UpdateTest::postSendsFormBody()
{
    LocalHttpServer server;
    PageFetcher fetcher;
    FetchRequest request;
    request.url = server.url(QStringLiteral("/form"));
    request.method = QStringLiteral("post");
    request.body = "grade=7&class=2";
    QCOMPARE(fetchNow(fetcher, request).status, FetchResult::Status::Ok);
    const HttpRequest &seen = server.requests.first();
    QCOMPARE(seen.method, QByteArray("POST"));
    QCOMPARE(seen.body, QByteArray("grade=7&class=2"));
    QCOMPARE(seen.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(seen.headerCount("Content-Length"), 1);
    QCOMPARE(seen.header("Content-Length"), QByteArray("15"));
}

// An unsupported method is refused before any connection is made. The 50 ms wait gives a stray
// connection time to reach the server before the check that none came.
void UpdateTest::otherMethodsSendNothing()
{
    LocalHttpServer server;
    PageFetcher fetcher;
    FetchRequest request;
    request.url = server.url();
    request.method = QStringLiteral("DELETE");
    const FetchResult result = fetchNow(fetcher, request);
    QCOMPARE(result.status, FetchResult::Status::BadRequest);
    QVERIFY(result.body.isEmpty());
    QTest::qWait(50);
    QVERIFY(server.requests.isEmpty());
}

// The same fetcher keeps the cookie set by the first answer and sends it back with the second
// request to the same server.
void UpdateTest::cookiesAreKeptForTheServer()
{
    LocalHttpServer server;
    server.handler = [](const HttpRequest &r) {
        HttpAnswer a = HttpAnswer::page("ok");
        if (r.target == "/login")
            a.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("sid=abc123; Path=/")));
        return a;
    };
    PageFetcher fetcher;
    FetchRequest request;
    request.url = server.url(QStringLiteral("/login"));
    QVERIFY(fetchNow(fetcher, request).ok());
    request.url = server.url(QStringLiteral("/notice"));
    QVERIFY(fetchNow(fetcher, request).ok());
    QCOMPARE(server.requests.size(), 2);
    QVERIFY(server.requests[0].header("Cookie").isEmpty());
    QCOMPARE(server.requests[1].header("Cookie"), QByteArray("sid=abc123"));
}

void UpdateTest::proxyReceivesTheRequest()
{
    LocalHttpServer proxy;
    proxy.answerAlways(HttpAnswer::page(page("V4.0")));
    PageFetcher fetcher;
    FetchRequest request;
    // The name is never resolved: the proxy on 127.0.0.1 gets the whole address.
    request.url = QStringLiteral("http://announce.invalid/notice.html");
    request.proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.serverPort());
    const FetchResult result = fetchNow(fetcher, request);
    QCOMPARE(result.status, FetchResult::Status::Ok);
    QCOMPARE(proxy.requests.size(), 1);
    // Through a proxy the request line carries the absolute address, with the default port 80
    // written out.
    QCOMPARE(proxy.requests.first().target, QByteArray("http://announce.invalid:80/notice.html"));
}

// The first request gets a 401 with a Basic challenge. The fetcher must retry with "Basic " plus
// base64 of "office:60917". A wrong password leaves the 401 in place, which gives HttpError.
void UpdateTest::credentialsAnswerAChallenge()
{
    LocalHttpServer server;
    const QByteArray expected = "Basic " + QByteArray("office:60917").toBase64();
    server.handler = [expected](const HttpRequest &r) {
        if (r.header("Authorization") == expected) return HttpAnswer::page("inside");
        HttpAnswer a = HttpAnswer::page("", 401);
        a.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"school\"")));
        return a;
    };
    PageFetcher fetcher;
    FetchRequest request;
    request.url = server.url(QStringLiteral("/private"));
    request.user = QStringLiteral("office");
    request.password = QStringLiteral("60917");
    const FetchResult result = fetchNow(fetcher, request);
    QCOMPARE(result.status, FetchResult::Status::Ok);
    QCOMPARE(result.body, QByteArray("inside"));

    request.password = QStringLiteral("wrong");
    QCOMPARE(fetchNow(fetcher, request).status, FetchResult::Status::HttpError);
}

// The kind numbers select the server setup in the switch of failuresGiveNoBody.
void UpdateTest::failuresGiveNoBody_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<FetchResult::Status>("status");
    QTest::newRow("not found") << 0 << FetchResult::Status::HttpError;
    QTest::newRow("server error") << 1 << FetchResult::Status::HttpError;
    QTest::newRow("body over 1 MB") << 2 << FetchResult::Status::TooLarge;
    QTest::newRow("no answer within the time-out") << 3 << FetchResult::Status::TimedOut;
    QTest::newRow("nobody listening") << 4 << FetchResult::Status::NetworkError;
}

void UpdateTest::failuresGiveNoBody()
{
    QFETCH(int, kind);
    LocalHttpServer server;
    switch (kind) {
    case 0:
        server.answerAlways(HttpAnswer::page(page("V4.1"), 404));
        break;
    case 1:
        server.answerAlways(HttpAnswer::page(page("V4.1"), 500));
        break;
    case 2:
        // Adding 1 MiB of filler pushes the body past the size limit, whatever the page adds.
        server.answerAlways(HttpAnswer::page(page("V4.1") + QByteArray(1024 * 1024, 'x')));
        break;
    case 3: {
        HttpAnswer a;
        a.silent = true;
        server.answerAlways(a);
        break;
    }
    default:
        break;
    }
    QString url = server.url(QStringLiteral("/notice"));
    // Closing the server frees the port, so nothing listens there and the connection is refused.
    if (kind == 4) {
        const quint16 port = server.serverPort();
        server.close();
        url = QStringLiteral("http://127.0.0.1:%1/notice").arg(port);
    }
    PageFetcher fetcher;
    FetchRequest request;
    request.url = url;
    request.timeoutSeconds = 1;
    QElapsedTimer clock;
    clock.start();
    const FetchResult result = fetchNow(fetcher, request);
    QTEST(result.status, "status");
    QVERIFY(result.body.isEmpty());
    // With a 1-second time-out, at least about 900 ms must pass, allowing timer slack. The upper
    // bound only catches a fetch that ignores the time-out.
    if (kind == 3) QVERIFY(clock.elapsed() >= 900 && clock.elapsed() < 10000);
    // No request may stay pending after any failure.
    QCOMPARE(fetcher.pending(), 0);
}

void UpdateTest::windowStaysResponsiveDuringFetch()
{
    // While the server keeps the answer back, the caller's event loop keeps running.
    LocalHttpServer server;
    HttpAnswer silent;
    silent.silent = true;
    server.answerAlways(silent);
    PageFetcher fetcher;
    FetchRequest request;
    request.url = server.url();
    request.timeoutSeconds = 2;
    bool done = false;
    fetcher.fetch(request, [&](const FetchResult &) { done = true; });
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(50);
    // Ten 50 ms ticks take about half a second, well before the 2-second time-out. Ticks arriving
    // while the fetch is open show the caller's loop is not blocked.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 10, 5000);
    QVERIFY(!done);
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
}

// A status of -1 stands for a server that never answers. checkOutcomes turns it into a silent
// answer.
void UpdateTest::checkOutcomes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<UpdateAction::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    const QString upToDate = QStringLiteral("您正在使用的是ZemviaMarqivoV4.0版,已经是最新版本了.\r\nHello");
    const QString newer =
        QStringLiteral("您使用的ZemviaMarqivoV4.0版,最新版为V4.1版,软件需要下载更新.\r\n"
                       "非最新版本会影响正常使用.是否需要到官方网站下载最新版本使用?\r\nHello");
    const QString failed = QStringLiteral("检测失败,请重新检测");
    using K = UpdateAction::Kind;

    // Both expected texts end with "\r\n" followed by the page's announcement, "Hello" by default.
    QTest::newRow("current, manual") << page("V4.0") << 200 << false << K::Message << upToDate << "信息：";
    QTest::newRow("current, automatic: silent") << page("V4.0") << 200 << true << K::Nothing << ""
                                                << "";
    QTest::newRow("newer, manual") << page("V4.1") << 200 << false << K::AskUpgrade << newer << "升级提示";
    QTest::newRow("newer, automatic: still asked")
        << page("V4.1") << 200 << true << K::AskUpgrade << newer << "升级提示";
    // "v4.0" is not equal to "V4.0", so it is treated as a newer version. The empty announcement
    // leaves the text ending in "\r\n".
    QTest::newRow("letter case differs: newer")
        << page("v4.0", "") << 200 << false << K::AskUpgrade
        << QStringLiteral("您使用的ZemviaMarqivoV4.0版,最新版为v4.0版,软件需要下载更新.\r\n"
                          "非最新版本会影响正常使用.是否需要到官方网站下载最新版本使用?\r\n")
        << "升级提示";
    QTest::newRow("no markers, manual")
        << QByteArray("<html>maintenance</html>") << 200 << false << K::Message << failed << "信息：";
    QTest::newRow("no markers, automatic: silent")
        << QByteArray("<html></html>") << 200 << true << K::Nothing << ""
        << "";
    // A 404 counts as a failure even though the body carries valid markers.
    QTest::newRow("not found, though the body has markers")
        << page("V4.1") << 404 << false << K::Message << failed << "信息：";
    QTest::newRow("body over 1 MB") << page("V4.1") + QByteArray(1024 * 1024, ' ') << 200 << false
                                    << K::Message << failed << "信息：";
    // The end value gives EndProgram with no notice in both modes. It is trusted here because
    // checkOutcomes sets the configured address to the fetched one.
    QTest::newRow("end value, manual") << page("结束") << 200 << false << K::EndProgram << ""
                                       << "";
    QTest::newRow("end value, automatic") << page("结束") << 200 << true << K::EndProgram << ""
                                          << "";
    QTest::newRow("no answer within the time-out")
        << QByteArray() << -1 << false << K::Message << failed << "信息：";
}

void UpdateTest::checkOutcomes()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, automatic);
    LocalHttpServer server;
    // A negative status becomes a silent 200 answer, so the checker's 1-second time-out decides
    // the outcome.
    HttpAnswer answer = HttpAnswer::page(body, status < 0 ? 200 : status);
    answer.silent = status < 0;
    server.answerAlways(answer);

    UpdateChecker checker;
    const QString url = server.url(QStringLiteral("/notice.html"));
    checker.setConfiguredUrl(url);
    checker.setTimeoutSeconds(1);
    const UpdateAction action = decideAction(checkNow(checker, url), automatic);
    QTEST(action.kind, "kind");
    QTEST(action.notice.text, "text");
    QTEST(action.notice.title, "title");
    // Exactly one request reaches the server in every row, so no outcome triggers a retry.
    QCOMPARE(server.requests.size(), 1);
}

// When the connection test reports no network, the check ends as NoConnection and shows nothing
// even in manual mode. No request reaches the server.
void UpdateTest::noConnectionStaysSilentAndSendsNothing()
{
    LocalHttpServer server;
    server.answerAlways(HttpAnswer::page(page("V4.1")));
    UpdateChecker checker;
    checker.setConnectionTest([](const QUrl &) { return false; });
    const UpdateReport report = checkNow(checker, server.url());
    QCOMPARE(report.outcome, UpdateReport::Outcome::NoConnection);
    QCOMPARE(decideAction(report, false).kind, UpdateAction::Kind::Nothing);
    QTest::qWait(50);
    QVERIFY(server.requests.isEmpty());
}

void UpdateTest::endValueFromAnotherPlainAddressIsIgnored()
{
    // A plain-HTTP page at an address other than the configured one may not end the program.
    LocalHttpServer server;
    server.answerAlways(HttpAnswer::page(page("结束")));
    UpdateChecker checker;
    checker.setConfiguredUrl(server.url(QStringLiteral("/configured.html")));
    const UpdateReport report = checkNow(checker, server.url(QStringLiteral("/other.html")));
    QCOMPARE(report.outcome, UpdateReport::Outcome::Failed);
    const UpdateAction action = decideAction(report, false);
    QCOMPARE(action.kind, UpdateAction::Kind::Message);
    QCOMPARE(action.notice.text, QStringLiteral("检测失败,请重新检测"));

    // endValueTrusted trusts a final HTTPS address on its own. A plain HTTP address is not trusted
    // when the configured address is empty, even if it is the fetched one.
    FetchResult overHttps;
    overHttps.status = FetchResult::Status::Ok;
    overHttps.finalUrl = QUrl(QStringLiteral("https://example.org/n.html"));
    QVERIFY(endValueTrusted(overHttps, QStringLiteral("https://example.org/n.html"), QString()));
    overHttps.finalUrl = QUrl(QStringLiteral("http://example.org/n.html"));
    QVERIFY(!endValueTrusted(overHttps, QStringLiteral("http://example.org/n.html"), QString()));
}

void UpdateTest::httpsPagesAreFetchedAndTrusted()
{
    // The TLS server is built before the checker, so its certificate is already in the default
    // configuration when the checker fetches.
    LocalHttpServer server(true);
    server.answerAlways(HttpAnswer::page(page("V4.0", "加密")));
    UpdateChecker checker;
    const UpdateReport current = checkNow(checker, server.url(QStringLiteral("/n.html")));
    QCOMPARE(current.fetch.status, FetchResult::Status::Ok);
    QCOMPARE(current.outcome, UpdateReport::Outcome::Current);
    QCOMPARE(current.page.text, QStringLiteral("加密"));
    // The checker sends its own agent string from updatetexts.
    QCOMPARE(server.requests.first().header("User-Agent"), updatetexts::agent.toLatin1());

    // Over HTTPS the end value is obeyed from any address.
    server.answerAlways(HttpAnswer::page(page("结束")));
    QCOMPARE(checkNow(checker, server.url(QStringLiteral("/other.html"))).outcome,
             UpdateReport::Outcome::EndProgram);
}

// Rows give the page body, the expected exit code and the exact stderr text. The command-line
// texts join message and announcement without "\r\n" and end with "\n".
void UpdateTest::commandLineCheck_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrText");
    QTest::addColumn<bool>("configured"); // the address is also the one in Lssj.ini
    QTest::newRow("current") << page("V4.0", "周五停电") << 0
                             << QStringLiteral(
                                    "您正在使用的是ZemviaMarqivoV4.0版,已经是最新版本了.周五停电\n")
                             << false;
    QTest::newRow("newer") << page("V4.2", "") << 0
                           << QStringLiteral("您使用的ZemviaMarqivoV4.0版,最新版为V4.2版,软件需要下载更新."
                                             "非最新版本会影响正常使用.是否需要到官方网站下载最新版本使用?\n")
                           << false;
    QTest::newRow("no markers") << QByteArray("nothing") << 1 << QStringLiteral("检测失败,请重新检测\n")
                                << false;
    // An end value from an address given only with --url is not trusted, so it is reported as a
    // failure.
    QTest::newRow("end value from an address given on the command line")
        << page("结束") << 1 << QStringLiteral("检测失败,请重新检测\n") << false;
    QTest::newRow("end value from the configured address: ends silently")
        << page("结束") << 1 << QString() << true;
}

// The CLI runs against a temporary directory as its data folder, so each row starts from an empty
// configuration.
void UpdateTest::commandLineCheck()
{
    QFETCH(QByteArray, body);
    LocalHttpServer server;
    server.answerAlways(HttpAnswer::page(body));
    const QString program = QStringLiteral(MARQIVO_BUILD_DIR "/src/cli/marqivo-cli");
    if (!QFile::exists(program)) QSKIP("marqivo-cli is not built");
    QTemporaryDir dir;
    QFETCH(bool, configured);
    // Writes the same address that --url passes, so the end value comes from the configured
    // address.
    if (configured)
        QVERIFY(IniFile(configPath(dir.path() + QLatin1Char('/')))
                    .setValue(systemSection, QStringLiteral("公告页地址"),
                              server.url(QStringLiteral("/n.html"))));
    QProcess cli;
    QEventLoop loop;
    // The finished signal is connected before start() so a quick exit cannot be missed. The
    // 30-second single shot keeps a hung process from blocking the run.
    connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    cli.start(program, {QStringLiteral("--dir"), dir.path(), QStringLiteral("check-update"),
                        QStringLiteral("--url"), server.url(QStringLiteral("/n.html"))});
    QVERIFY(cli.waitForStarted());
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // Still running after the loop ends means the 30-second limit quit the loop, so the process
    // failed to finish.
    QCOMPARE(cli.state(), QProcess::NotRunning);
    QTEST(cli.exitCode(), "exitCode");
    QTEST(QString::fromUtf8(cli.readAllStandardError()), "stderrText");
    // All output goes to stderr, and stdout must stay empty.
    QVERIFY(cli.readAllStandardOutput().isEmpty());
}

// The tests run under a QCoreApplication with no GUI, and its event loop drives the servers,
// fetches and child process.
QTEST_GUILESS_MAIN(UpdateTest)
#include "test_update.moc"
