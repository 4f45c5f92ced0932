#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

// A small HTTP server on the loopback interface for tests: every GET gets the answer set last
// (status, content type, body), or, while holding, no answer at all until the client gives up.
class LocalHttpServer : public QObject
{
public:
    LocalHttpServer();

    quint16 port() const { return m_server.serverPort(); }
    QString hostAndPort() const; // "127.0.0.1:<port>"

    void answer(const QByteArray &body, int status = 200,
        const QByteArray &contentType = "application/x-plist");
    void setHolding(bool holding) { m_holding = holding; }

    QStringList requestedPaths() const { return m_paths; }
    int openConnections() const; // connections the clients have not closed

    // A loopback port where nothing listens: connecting to it is refused.
    static quint16 closedPort();

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_body;
    int m_status = 200;
    QByteArray m_contentType;
    bool m_holding = false;
    QStringList m_paths;
    QList<QPointer<QTcpSocket>> m_sockets;
};

} // namespace testsupport
