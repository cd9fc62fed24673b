#include "localhttpserver.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
    m_server.listen(QHostAddress::LocalHost);
}

LocalHttpServer::~LocalHttpServer()
{
    // The server deletes its open sockets after this object's members are gone.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

QString LocalHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QUrl LocalHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://") + hostAndPort() + path);
}

LocalHttpServer::Response LocalHttpServer::redirect(const QByteArray &location, int status)
{
    Response r;
    r.status = status;
    r.headers.append("Location: " + location);
    return r;
}

void LocalHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::readRequest(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    // Requests without bodies, possibly several on one kept-alive connection.
    qsizetype end;
    while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
        // "GET /path HTTP/1.1"
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.remove(0, end + 4);
        const QString path = QString::fromLatin1(requestLine.value(1));
        requests.append(path);
        if (!answer(socket, path))
            return;
    }
}

bool LocalHttpServer::answer(QTcpSocket *socket, const QString &path)
{
    Response r;
    if (m_routes.contains(path)) {
        const QList<Response> &list = m_routes[path];
        r = list.at(qMin(m_served[path]++, int(list.size()) - 1));
    } else {
        r.status = 404;
        r.contentType = "text/html";
        r.body = "<html><body>not here</body></html>";
    }
    if (r.silent)
        return false;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " Answer\r\n";
    if (!r.contentType.isEmpty())
        head += "Content-Type: " + r.contentType + "\r\n";
    if (r.sendLength)
        head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    else
        head += "Connection: close\r\n";
    for (const QByteArray &h : r.headers)
        head += h + "\r\n";
    // One write: a head sent apart from its body waits for the peer's delayed acknowledgement.
    socket->write(head + "\r\n" + r.body);
    if (r.sendLength)
        return true;
    // Without a length, the end of the connection ends the body.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->disconnectFromHost();
    return false;
}
