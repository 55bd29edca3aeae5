// SPDX-License-Identifier: GPL-3.0-or-later
#include "localserver.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>

// Returns the value of the first header whose name matches regardless of case. An absent header
// gives an empty array, so a missing header and an empty one look the same to the caller.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// Counts every header line with this name, ignoring case. A test can use it to see a header sent
// twice, which header() cannot show because it returns only the first.
int HttpRequest::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) ++count;
    return count;
}

// Any status other than 200 gets the reason "Error". For example, page("", 401) is sent as
// "HTTP/1.1 401 Error".
HttpAnswer HttpAnswer::page(const QByteArray &body, int status)
{
    HttpAnswer a;
    a.status = status;
    a.reason = status == 200 ? "OK" : "Error";
    a.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    a.body = body;
    return a;
}

LocalHttpServer::LocalHttpServer(bool tls, QObject *parent) : QObject(parent), m_tls(tls)
{
    if (tls) {
        QFile certFile(QStringLiteral(MARQIVO_TEST_DATA "/update/localhost.crt"));
        QFile keyFile(QStringLiteral(MARQIVO_TEST_DATA "/update/localhost.key"));
        // A missing fixture file aborts the whole test process rather than leaving an HTTPS server
        // without a certificate.
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            qFatal("test certificate missing");
        const QSslCertificate cert(&certFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(cert);
        config.setPrivateKey(key);
        auto *server = new QSslServer(this);
        server->setSslConfiguration(config);
        m_server = server;

        // This replaces the process-wide default SSL configuration, so clients created later in
        // this process accept the self-signed certificate. The change stays in place after this
        // server is destroyed.
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(trusted);
    } else {
        m_server = new QTcpServer(this);
    }
    // Port 0 lets the system pick a free port, which url() and serverPort() read back later.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::onConnection);
}

QString LocalHttpServer::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_server->serverPort())
        .arg(path);
}

quint16 LocalHttpServer::serverPort() const
{
    return m_server->serverPort();
}
void LocalHttpServer::close()
{
    m_server->close();
}

void LocalHttpServer::onConnection()
{
    // Drains every queued connection, since one signal may stand for several of them.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    }
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    // Bytes that do not yet form a complete request are kept on the socket as the dynamic property
    // "buffer". A request split across several readyRead calls is joined here before parsing.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        // No blank line yet means the header block is incomplete, so the code waits for more data.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) break;
        HttpRequest request;
        // Splitting on '\n' and then trimming each line also drops the '\r' of CRLF line ends.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // colon > 0 skips lines that have no name. The value keeps any later colons, so "Host:
            // h:80" gives "h:80".
            if (colon > 0)
                request.headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
        }
        // A missing or non-numeric Content-Length gives 0, which means no body.
        const qsizetype length = request.header("Content-Length").toLongLong();
        // If the body is incomplete, the whole buffer, headers included, is kept and parsed again
        // on the next read. For example, headEnd 100 and length 15 need 119 bytes.
        if (buffer.size() < headEnd + 4 + length) break;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        // The request is recorded before the handler runs, so requests that get a silent answer
        // are still counted.
        requests.append(request);

        const HttpAnswer answer = handler ? handler(request) : HttpAnswer::page("");
        // A silent answer writes nothing and leaves the socket open, so only the client's time-out
        // ends its wait.
        if (answer.silent) continue;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
        for (const auto &[n, v] : answer.headers)
            out += n + ": " + v + "\r\n";
        // Content-Length is always derived from the body here, after the handler's own headers.
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += answer.body;
        socket->write(out);
        // Each answered request closes the connection. The break stops parsing, and any later
        // bytes stay in the buffer.
        socket->disconnectFromHost();
        break;
    }
    socket->setProperty("buffer", buffer);
}
