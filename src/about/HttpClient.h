#pragma once

// HEAD and GET requests that wait for their answer in a local event loop, so
// the windows repaint and stay usable while a request runs. No proxy, no
// authentication, redirects not followed, cookies kept for the client's life.
// Anything but a 2xx answer, a transfer that makes no progress for the stall
// timeout, or a body over its limit fails with TransferFailed.

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <stdexcept>

class QIODevice;
class QNetworkReply;
class QNetworkRequest;

namespace orlenta {

class TransferFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HttpClient {
  public:
    explicit HttpClient(QString userAgent);

    void setStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }
    // Told the bytes received so far, again and again during every request.
    void setProgressHandler(std::function<void(qint64 received)> handler) {
        progress_ = std::move(handler);
    }

    // The length the answer announces (Content-Length), or -1 without one.
    qint64 head(const QUrl& url);
    // The body as text, as far as its first maxBytes bytes; the rest is not read.
    QString getText(const QUrl& url, qint64 maxBytes);
    // Writes the body to out; a body longer than maxBytes fails.
    void getFile(const QUrl& url, QIODevice& out, qint64 maxBytes);

  private:
    enum class Reading { More, Enough, Failed };

    QNetworkRequest request(const QUrl& url) const;
    // Runs the local event loop until the reply is finished or receive, called
    // as data arrives, says Enough; throws TransferFailed on every failure.
    void wait(QNetworkReply& reply, const std::function<Reading()>& receive);

    QString userAgent_;
    std::chrono::milliseconds stallTimeout_{std::chrono::seconds(30)};
    std::function<void(qint64)> progress_;
    QNetworkAccessManager manager_;
};

}  // namespace orlenta
