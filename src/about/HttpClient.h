#pragma once

// HEAD and GET requests that wait for their answer in a local event loop, so
// the windows repaint and stay usable while a request runs. No proxy, no
// authentication, redirects not followed, cookies kept for the client's life,
// https only unless plain http is allowed. Anything but a 2xx answer, a
// transfer that makes no progress for the stall timeout, one that outlasts
// its Transfer's time limit, or a body over its limit fails with
// TransferFailed. Bodies are taken as they arrive through a small read
// buffer, so an endless one costs no memory.

#include <QByteArray>
#include <QDeadlineTimer>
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

// The server answered with a status other than 2xx.
class TransferRefused : public TransferFailed {
  public:
    explicit TransferRefused(int status);
    int status() const { return status_; }

  private:
    int status_;
};

// The user ended the transfer.
class TransferCancelled : public TransferFailed {
  public:
    TransferCancelled() : TransferFailed("cancelled") {}
};

// What the requests of one step share: one time limit for all of them
// together, and the user's cancel.
class Transfer {
  public:
    explicit Transfer(std::chrono::milliseconds timeLimit)
        : deadline_(timeLimit, Qt::PreciseTimer) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Ends the running request, and refuses every later one, with
    // TransferCancelled. May be called from inside a request's event loop.
    void cancel();
    bool cancelled() const { return cancelled_; }

  private:
    friend class HttpClient;
    QDeadlineTimer deadline_;
    bool cancelled_ = false;
    std::function<void()> stopRunning_;
};

class HttpClient {
  public:
    explicit HttpClient(QString userAgent);

    void setStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }
    void setPlainHttpAllowed(bool allowed) { plainHttpAllowed_ = allowed; }
    // Told the bytes received so far, again and again during every request
    // but those of getBytes.
    void setProgressHandler(std::function<void(qint64 received)> handler) {
        progress_ = std::move(handler);
    }

    // The length the answer announces (Content-Length), or -1 without one.
    qint64 head(const QUrl& url, Transfer& transfer);
    // The body as text, as far as its first maxBytes bytes; the rest is not read.
    QString getText(const QUrl& url, qint64 maxBytes, Transfer& transfer);
    // The body's first maxBytes bytes, without progress reports.
    QByteArray getBytes(const QUrl& url, qint64 maxBytes, Transfer& transfer);
    // Writes the body to out; a body longer than maxBytes fails.
    void getFile(const QUrl& url, QIODevice& out, qint64 maxBytes, Transfer& transfer);

    // The most bytes of a body that waited in memory to be read at one time,
    // during the last GET: what its reading costs, whatever the body's size.
    qint64 largestBacklog() const { return largestBacklog_; }

  private:
    enum class Reading { More, Enough, Failed };
    enum class Progress { Reported, Quiet };

    QNetworkRequest request(const QUrl& url, const Transfer& transfer) const;
    QNetworkReply* startGet(const QUrl& url, const Transfer& transfer);
    QByteArray readBody(const QUrl& url, qint64 maxBytes, Transfer& transfer, Progress progress,
                        QByteArray* contentType);
    // Runs the local event loop until the reply is finished or receive, called
    // as data arrives, says Enough; throws TransferFailed on every failure.
    void wait(QNetworkReply& reply, Transfer& transfer, Progress progress,
              const std::function<Reading()>& receive);

    QString userAgent_;
    std::chrono::milliseconds stallTimeout_{std::chrono::seconds(30)};
    bool plainHttpAllowed_ = false;
    std::function<void(qint64)> progress_;
    qint64 largestBacklog_ = 0;
    QNetworkAccessManager manager_;
};

}  // namespace orlenta
