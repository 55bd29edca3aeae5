// SPDX-License-Identifier: GPL-3.0-or-later
// A small HTTP/1.1 server on 127.0.0.1 with a random port, run inside the test process. Each
// request is recorded and answered by the test's handler.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as sent on the request line (a proxy receives the absolute address)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    int headerCount(const QByteArray &name) const;
};

struct HttpAnswer
{
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool silent = false; // never answer (the client's time-out must end the wait)

    static HttpAnswer page(const QByteArray &body, int status = 200);
};

class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    // With tls, the server speaks HTTPS with the self-signed certificate of the fixtures, which
    // the constructor adds to the process's trusted certificates.
    explicit LocalHttpServer(bool tls = false, QObject *parent = nullptr);

    // "http(s)://127.0.0.1:<port>" + path
    QString url(const QString &path = QStringLiteral("/")) const;
    quint16 serverPort() const;
    void close();

    std::function<HttpAnswer(const HttpRequest &)> handler;
    QList<HttpRequest> requests;

    void answerAlways(const HttpAnswer &answer)
    {
        handler = [answer](const HttpRequest &) { return answer; };
    }

private:
    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    void onConnection();
    void serve(QTcpSocket *socket);
};
