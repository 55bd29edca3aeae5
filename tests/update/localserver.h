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

class LocalHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit LocalHttpServer(QObject *parent = nullptr);

    // "http://127.0.0.1:<port>" + path
    QString url(const QString &path = QStringLiteral("/")) const;

    std::function<HttpAnswer(const HttpRequest &)> handler;
    QList<HttpRequest> requests;

    void answerAlways(const HttpAnswer &answer)
    {
        handler = [answer](const HttpRequest &) { return answer; };
    }

private:
    void onConnection();
    void serve(QTcpSocket *socket);
};
