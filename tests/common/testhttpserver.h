#ifndef TESTHTTPSERVER_H
#define TESTHTTPSERVER_H

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace TestHttp {

// Serves the files of one directory on 127.0.0.1, plus Qt's own web channel
// client at /qwebchannel.js so that foreign test pages can try the channel.
// Each request gets one answer, held back for delayMs, and the connection is
// closed; the target of every request (path and query) is kept in requests.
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

    // On a free port, or again on the port of an earlier run (a server that
    // was stopped with close() and comes back).
    bool start(quint16 port = 0) { return listen(QHostAddress::LocalHost, port); }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path));
    }

    // The requests made for path so far.
    QList<QUrl> requestsFor(const QString &path) const
    {
        QList<QUrl> found;
        for (const QUrl &target : requests) {
            if (target.path() == QLatin1Char('/') + path)
                found << target;
        }
        return found;
    }

    int delayMs = 0;
    // A HEAD request is held back this much longer: a server slow to tell a
    // file's status.
    int headDelayMs = 0;
    // Above 0: every answer may be cached for that long (Cache-Control).
    int cacheSeconds = 0;
    // Each file's time as Last-Modified, with no Cache-Control, and "304 Not
    // Modified" for a request that asks with that time, as simple file
    // servers do: an engine may then keep the file for a while.
    bool lastModified = false;
    // HEAD requests get "405 Method Not Allowed", as some servers answer.
    bool refuseHead = false;
    QList<QUrl> requests;
    // The head (request line and headers) of each request, beside requests.
    QList<QByteArray> heads;

    // The value of header name (lower case) in the head of each request for
    // path so far; empty where a request had none.
    QList<QByteArray> headerFor(const QString &path, const QByteArray &name) const
    {
        QList<QByteArray> found;
        for (int i = 0; i < requests.size() && i < heads.size(); ++i) {
            if (requests.at(i).path() == QLatin1Char('/') + path)
                found << headerValue(heads.at(i), name);
        }
        return found;
    }

private:
    void serve(QTcpSocket *socket)
    {
        struct Request
        {
            QByteArray head;
            bool taken = false;
        };
        auto request = std::make_shared<Request>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            if (request->taken)
                return;
            request->head.append(socket->readAll());
            if (!request->head.contains("\r\n\r\n"))
                return;
            request->taken = true;
            const QList<QByteArray> requestLine =
                request->head.left(request->head.indexOf("\r\n")).split(' ');
            const QUrl target(QString::fromLatin1(requestLine.value(1)));
            requests << target;
            heads << request->head.left(request->head.indexOf("\r\n\r\n"));
            const QString path = target.path();
            if (refuseHead && requestLine.value(0) == "HEAD") {
                socket->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const QByteArray since = headerValue(request->head, "if-modified-since");
            const int delay = delayMs + (requestLine.value(0) == "HEAD" ? headDelayMs : 0);
            QTimer::singleShot(delay, socket, [this, socket, path, target, since] {
                answer(socket, path, target, since);
            });
        });
    }

    static QByteArray headerValue(const QByteArray &head, const QByteArray &name)
    {
        for (const QByteArray &line : head.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }

    void answer(QTcpSocket *socket, const QString &path, const QUrl &target,
                const QByteArray &modifiedSince = QByteArray())
    {
        // /redirect?to=ADDRESS answers with a redirect there.
        if (path == QLatin1String("/redirect")) {
            const QByteArray to =
                QUrlQuery(target).queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded).toUtf8();
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + to +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        // /status/CODE answers with that status and a small page of its own;
        // /status/CODE/empty with that status and nothing.
        static const QRegularExpression statusPath(
            QStringLiteral("^/status/([1-5][0-9][0-9])(/empty)?"));
        const QRegularExpressionMatch asked = statusPath.match(path);
        if (asked.hasMatch()) {
            const QByteArray body = asked.captured(2).isEmpty() ? "<!DOCTYPE html><title>error " +
                    asked.captured(1).toLatin1() + "</title><p>The server's own error page.</p>"
                                                                : QByteArray();
            socket->write("HTTP/1.1 " + asked.captured(1).toLatin1() +
                          " Error\r\nContent-Type: text/html\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
            return;
        }
        const QString file = path == QLatin1String("/qwebchannel.js")
            ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
            : m_root + path;
        if (lastModified && !modifiedSince.isEmpty() && QFileInfo(file).isFile() &&
            modifiedSince == httpDate(QFileInfo(file).lastModified().toUTC())) {
            socket->write("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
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
        QByteArray caching = cacheSeconds > 0
            ? "Cache-Control: max-age=" + QByteArray::number(cacheSeconds) + "\r\n"
            : QByteArray();
        if (lastModified && !body.isEmpty())
            caching += "Date: " + httpDate(QDateTime::currentDateTimeUtc()) +
                "\r\nLast-Modified: " + httpDate(QFileInfo(file).lastModified().toUTC()) + "\r\n";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + caching +
                      "Connection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    static QByteArray httpDate(const QDateTime &time)
    {
        return QLocale::c()
            .toString(time, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
            .toLatin1();
    }

    QString m_root;
};

} // namespace TestHttp

#endif // TESTHTTPSERVER_H
