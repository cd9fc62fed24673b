#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: each path answers with a scripted response (or a
// list of them, one per request, the last repeated). Every request's path is recorded.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Response
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        // Extra header lines, such as "Location: ...".
        QList<QByteArray> headers;
        // Without Content-Length the body ends when the connection closes.
        bool sendLength = true;
        // The request is read but never answered.
        bool silent = false;
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:port": an address as a user would type it.
    QString hostAndPort() const;
    QUrl url(const QString &path) const;

    void serve(const QString &path, const Response &response) { m_routes[path] = {response}; }
    void serveSequence(const QString &path, const QList<Response> &responses) { m_routes[path] = responses; }
    static Response redirect(const QByteArray &location, int status = 302);

    // The paths asked for, in order.
    QStringList requests;

private:
    void accept();
    void readRequest(QTcpSocket *socket);
    // False when the connection takes no further requests.
    bool answer(QTcpSocket *socket, const QString &path);

    QTcpServer m_server;
    QHash<QString, QList<Response>> m_routes;
    QHash<QString, int> m_served;
    QHash<QTcpSocket *, QByteArray> m_pending;
};
