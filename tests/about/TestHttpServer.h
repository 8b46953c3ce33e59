#pragma once

// A small HTTP server on 127.0.0.1 for the update check's tests: each path is
// answered as its Route says, every request is recorded, and every answer
// closes its connection.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace orlenta::testing {

struct Route {
    enum class Ending {
        Complete,  // the whole body
        Close,     // `after` bytes of the body, then the connection closes
        Stall,     // `after` bytes of the body, then nothing more
        Pause,     // `after` bytes, then onPause is called, then the rest
        Silent,    // not even the status line
        Endless,   // the body again and again, as fast as the client takes it
        Drip,      // the body byte by byte, one every `dripInterval`, again and again
    };

    int status = 200;
    QByteArray body{};
    QByteArray contentType = "application/octet-stream";
    bool contentLength = true;  // else the end of the connection ends the body
    bool rejectHead = false;    // HEAD is answered 405
    // What HEAD announces instead of the body's size, also for a body without a length.
    std::optional<qint64> headLength{};
    QByteArray extraHeaders{};  // complete lines, each ending in "\r\n"
    Ending ending = Ending::Complete;
    qsizetype after = 0;
    std::function<void()> onPause{};
    std::chrono::milliseconds dripInterval{50};
};

struct Request {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
};

class TestHttpServer : public QObject {
  public:
    TestHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(*socket); });
            }
        });
    }

    QString folder() const {
        return QStringLiteral("http://127.0.0.1:%1/download/").arg(server_.serverPort());
    }
    void setRoute(const QByteArray& path, Route route) { routes_[path] = std::move(route); }
    void clear() {
        routes_.clear();
        requests.clear();
    }

    QList<Request> requests;

  private:
    void serve(QTcpSocket& socket) {
        QByteArray& received = buffers_[&socket];
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = received.left(end).split('\n');
        received.clear();
        Request request;
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] =
                    lines[i].mid(colon + 1).trimmed();
        }
        requests.append(request);
        answer(socket, request);
    }

    void answer(QTcpSocket& socket, const Request& request) {
        const auto found = routes_.constFind(request.path);
        Route route =
            found != routes_.constEnd() ? *found : Route{.status = 404, .body = "missing"};
        if (route.ending == Route::Ending::Silent) return;
        const bool head = request.method == "HEAD";
        if (head && route.rejectHead) route = Route{.status = 405, .body = {}};

        QByteArray header = "HTTP/1.1 " + QByteArray::number(route.status) + " Answer\r\n";
        header += "Content-Type: " + route.contentType + "\r\n";
        if (route.contentLength || (head && route.headLength)) {
            const qint64 length = head && route.headLength ? *route.headLength : route.body.size();
            header += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        header += route.extraHeaders + "Connection: close\r\n\r\n";
        socket.write(header);
        if (head) {
            socket.disconnectFromHost();
            return;
        }
        switch (route.ending) {
            case Route::Ending::Complete:
                socket.write(route.body);
                socket.disconnectFromHost();
                break;
            case Route::Ending::Close:
                socket.write(route.body.left(route.after));
                socket.disconnectFromHost();
                break;
            case Route::Ending::Stall:
                socket.write(route.body.left(route.after));
                break;
            case Route::Ending::Pause:
                socket.write(route.body.left(route.after));
                QTimer::singleShot(100, &socket, [&socket, route] {
                    if (route.onPause) route.onPause();
                    socket.write(route.body.mid(route.after));
                    socket.disconnectFromHost();
                });
                break;
            case Route::Ending::Silent:
                break;
            case Route::Ending::Endless: {
                const auto more = [&socket, body = route.body] {
                    while (socket.state() == QAbstractSocket::ConnectedState &&
                           socket.bytesToWrite() < kEndlessAhead)
                        socket.write(body);
                };
                connect(&socket, &QTcpSocket::bytesWritten, &socket, more);
                more();
                break;
            }
            case Route::Ending::Drip: {
                auto* timer = new QTimer(&socket);
                connect(timer, &QTimer::timeout, &socket,
                        [&socket, body = route.body, next = 0]() mutable {
                            socket.write(body.mid(next, 1));
                            next = (next + 1) % body.size();
                        });
                connect(&socket, &QTcpSocket::disconnected, timer, &QTimer::stop);
                timer->start(route.dripInterval);
                break;
            }
        }
    }

    // What an endless answer keeps queued for the connection.
    static constexpr qint64 kEndlessAhead = 1 << 20;

    QTcpServer server_;
    QMap<QByteArray, Route> routes_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace orlenta::testing
