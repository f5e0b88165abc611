/*
 * Answers HTTP requests from test pages on a local port. After start(), each new connection goes
 * to serve(), which gathers bytes until the head of the request is complete; answer() then turns
 * the path into a file, writes the reply and ends the connection. It all runs on the event loop,
 * so a test has to keep that turning while a page loads.
 */
#ifndef LOCALHTTPSERVER_H
#define LOCALHTTPSERVER_H

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

// Serves the files of one directory on 127.0.0.1, plus Qt's own web channel
// client at /qwebchannel.js so that foreign test pages can try the channel.
// Each request gets one answer and the connection is closed.
class LocalHttpServer : public QTcpServer
{
public:
    explicit LocalHttpServer(const QString &root, QObject *parent = nullptr)
        : QTcpServer(parent)
        , m_root(root)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }

    // No port is given, so the system picks a free one; url() is of use only after this has
    // returned true.
    bool start() { return listen(QHostAddress::LocalHost); }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path));
    }

private:
    void serve(QTcpSocket *socket)
    {
        // A request may arrive in pieces. The handler below owns the buffer, which so lives as
        // long as the socket's connection to it.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            // "GET /a.html?x=1 HTTP/1.1" gives "/a.html": the query is dropped. A line without a
            // space gives an empty path, which ends in a 404.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() > 1
                ? QUrl(QString::fromLatin1(requestLine.at(1))).path()
                : QString();
            answer(socket, path);
        });
    }

    void answer(QTcpSocket *socket, const QString &path)
    {
        const QString file = path == QLatin1String("/qwebchannel.js")
            ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
            : m_root + path;
        QFile source(file);
        QByteArray status = "200 OK";
        QByteArray body;
        if (!path.contains(QLatin1String("..")) && QFileInfo(file).isFile() &&
            source.open(QIODevice::ReadOnly)) {
            body = source.readAll();
        } else {
            status = "404 Not Found";
        }
        const QByteArray type = file.endsWith(QLatin1String(".js")) ? "application/javascript"
                                                                    : "text/html; charset=utf-8";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only once the reply has been written out; the disconnected signal then deletes
        // the socket.
        socket->disconnectFromHost();
    }

    QString m_root;
};

#endif // LOCALHTTPSERVER_H
