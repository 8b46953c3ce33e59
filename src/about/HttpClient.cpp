/*
 * Fetches lengths, text, bytes and files over HTTP while the caller waits in a local event loop. A
 * request is first checked for scheme, cancel and deadline, then wait runs the reply and turns its
 * outcome into a plain return or an exception. For a GET, wait is given a receiver that takes data
 * as it arrives and answers whether it wants more, has enough or failed. The reply's smart pointer
 * aborts it on every way out, so stopping early also ends the transfer. A Transfer holds one stop
 * callback, so its requests must run one after another.
 */
#include "about/HttpClient.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>

#include "about/ServerVersion.h"

namespace orlenta {

namespace {

// What Qt may hold of a body before it is read; it stops taking more from the
// connection until this much is read. Without it Qt buffers all it can get.
constexpr qint64 kReadBuffer = 256 * 1024;

// A reply still running when its request ends is stopped, not left to finish.
struct AbortReply {
    void operator()(QNetworkReply* reply) const {
        reply->abort();
        reply->deleteLater();
    }
};
using Reply = std::unique_ptr<QNetworkReply, AbortReply>;

// A deadline that never expires reports -1 and becomes the longest interval a timer takes; an
// expired one reports 0, so the timer fires as soon as the loop runs.
int millisecondsLeft(const QDeadlineTimer& deadline) {
    const qint64 left = deadline.remainingTime();
    constexpr qint64 most = std::numeric_limits<int>::max();
    return static_cast<int>(left < 0 ? most : std::min(left, most));
}

}  // namespace

TransferRefused::TransferRefused(int status)
    : TransferFailed("HTTP status " + std::to_string(status)), status_(status) {}

void Transfer::cancel() {
    // Set even when nothing is running: request reads the flag and refuses whatever comes next on
    // this transfer.
    cancelled_ = true;
    if (stopRunning_) stopRunning_();
}

HttpClient::HttpClient(QString userAgent) : userAgent_(std::move(userAgent)) {
    manager_.setProxy(QNetworkProxy::NoProxy);
    manager_.setCookieJar(new QNetworkCookieJar(&manager_));
}

QNetworkRequest HttpClient::request(const QUrl& url, const Transfer& transfer) const {
    const QString scheme = url.scheme();
    if (scheme != u"https" && !(scheme == u"http" && plainHttpAllowed_))
        throw TransferFailed("not an allowed address: " + url.toString().toStdString());
    if (transfer.cancelled_) throw TransferCancelled();
    if (transfer.deadline_.hasExpired()) throw TransferFailed("time limit spent");
    QNetworkRequest request(url);
    // A redirect is thus an ordinary 3xx answer, which wait turns into TransferRefused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "text/html, */*");
    // The bytes as the server keeps them: lengths compare, and the archive is saved unchanged.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent_);
    // Limits silence, not length: it starts anew with each progress, while the transfer's deadline
    // bounds the total time.
    request.setTransferTimeout(static_cast<int>(stallTimeout_.count()));
    return request;
}

QNetworkReply* HttpClient::startGet(const QUrl& url, const Transfer& transfer) {
    QNetworkReply* reply = manager_.get(request(url, transfer));
    // Before any data comes: the request starts when the event loop runs.
    reply->setReadBufferSize(kReadBuffer);
    largestBacklog_ = 0;
    return reply;
}

// Nothing is thrown inside the slots: they record why the loop should end and quit it, and the
// checks after the loop throw from here.
void HttpClient::wait(QNetworkReply& reply, Transfer& transfer, Progress progress,
                      const std::function<Reading()>& receive) {
    enum class Stop { None, Cancelled, TimeLimit };
    Stop stop = Stop::None;
    Reading reading = Reading::More;
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer limit;
    limit.setSingleShot(true);
    // A coarse timer may fire before the deadline has passed.
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&stop, &loop] {
        stop = Stop::TimeLimit;
        loop.quit();
    });
    // The deadline began with the Transfer, so later requests get the remainder: with a limit of
    // 10 s and 4 s spent, this one has 6 s.
    limit.start(millisecondsLeft(transfer.deadline_));
    // The transfer's cancel reaches this request while it runs, and no further.
    transfer.stopRunning_ = [&stop, &loop] {
        stop = Stop::Cancelled;
        loop.quit();
    };
    // The callback refers to locals of this call, so it must be gone on every exit, exceptions
    // included.
    const auto ended = qScopeGuard([&transfer] { transfer.stopRunning_ = nullptr; });
    const auto stopped = [&stop] {
        if (stop == Stop::Cancelled) throw TransferCancelled();
        if (stop == Stop::TimeLimit) throw TransferFailed("took longer than its time limit");
    };

    const bool report = progress == Progress::Reported && progress_;
    if (!receive && report) {
        QObject::connect(&reply, &QNetworkReply::downloadProgress, &loop,
                         [this](qint64 received, qint64) { progress_(received); });
    }
    // Qt holds back downloadProgress within 100 ms of the last one; the bytes
    // taken are counted here instead, so each arrival shows.
    qint64 taken = 0;
    const auto onData = [this, &reading, &receive, &loop, &reply, &taken, report] {
        // quit does not stop signals already on their way, and a receiver that has said Enough or
        // Failed must not be called again.
        if (reading != Reading::More) return;
        const qint64 available = reply.bytesAvailable();
        largestBacklog_ = std::max(largestBacklog_, available);
        reading = receive();
        // The receiver returns only a verdict, so its share is the drop in what is available: 5000
        // bytes before and 2000 after count as 3000.
        taken += available - reply.bytesAvailable();
        if (report) progress_(taken);
        if (reading != Reading::More) loop.quit();
    };
    if (receive) {
        // The headers alone also call the receiver, so getFile can refuse an announced length
        // before any of the body comes.
        QObject::connect(&reply, &QNetworkReply::metaDataChanged, &loop, onData);
        QObject::connect(&reply, &QNetworkReply::readyRead, &loop, onData);
    }
    // A reply that is already finished will not signal again, and the loop would run on until the
    // time limit.
    if (!reply.isFinished()) loop.exec();

    // Comes first because a cancelled or timed-out reply is usually unfinished too and would
    // otherwise be reported as ended early.
    stopped();
    if (reading == Reading::Failed) throw TransferFailed("refused the body");
    if (reading == Reading::More && !reply.isFinished())
        throw TransferFailed("ended before the answer");  // the program is quitting
    // Once the receiver has enough, a later connection error no longer matters. A status of 0
    // means that no HTTP answer came, so the error text is reported instead.
    if (reply.error() != QNetworkReply::NoError && reading != Reading::Enough) {
        const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && (status < 200 || status > 299)) throw TransferRefused(status);
        throw TransferFailed(reply.errorString().toStdString());
    }
    // Still needed after Enough, which skips the check above: the body of an error page can fill
    // the limit too.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) throw TransferRefused(status);
    // The length check below suits only bodies read to their end; a HEAD announces a length
    // without sending a body.
    if (reading != Reading::More || !receive) return;
    // What came with the end of the answer.
    onData();
    stopped();
    if (reading == Reading::Failed) throw TransferFailed("refused the body");
    // Qt may report a body cut off by the server's close as complete.
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    // With 1000 bytes announced and 600 taken the transfer fails; without a Content-Length there
    // is nothing to compare.
    if (announced.isValid() && announced.toLongLong() != taken)
        throw TransferFailed("body shorter than announced");
}

qint64 HttpClient::head(const QUrl& url, Transfer& transfer) {
    const Reply reply(manager_.head(request(url, transfer)));
    wait(*reply, transfer, Progress::Reported, {});
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

QByteArray HttpClient::readBody(const QUrl& url, qint64 maxBytes, Transfer& transfer,
                                Progress progress, QByteArray* contentType) {
    const Reply reply(startGet(url, transfer));
    QByteArray body;
    wait(*reply, transfer, progress, [&reply = *reply, &body, maxBytes] {
        // Asks only for the room left: with a limit of 10 and 7 bytes held, at most 3 are read.
        // Reaching the limit is success here, unlike in getFile.
        body += reply.read(maxBytes - body.size());
        return body.size() < maxBytes ? Reading::More : Reading::Enough;
    });
    if (contentType != nullptr)
        *contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    return body;
}

QString HttpClient::getText(const QUrl& url, qint64 maxBytes, Transfer& transfer) {
    QByteArray contentType;
    const QByteArray body = readBody(url, maxBytes, transfer, Progress::Reported, &contentType);
    return decodeText(body, contentType);
}

QByteArray HttpClient::getBytes(const QUrl& url, qint64 maxBytes, Transfer& transfer) {
    return readBody(url, maxBytes, transfer, Progress::Quiet, nullptr);
}

void HttpClient::getFile(const QUrl& url, QIODevice& out, qint64 maxBytes, Transfer& transfer) {
    const Reply reply(startGet(url, transfer));
    qint64 written = 0;
    wait(*reply, transfer, Progress::Reported, [&reply = *reply, &out, &written, maxBytes] {
        const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes) return Reading::Failed;
        while (reply.bytesAvailable() > 0) {
            const QByteArray data = reply.read(kReadBuffer);
            written += data.size();
            // Counted before writing, so out never gets more than maxBytes, though it keeps the
            // blocks written before a failure. An empty read while bytes are reported available
            // would otherwise repeat forever.
            if (data.isEmpty() || written > maxBytes) return Reading::Failed;
            if (out.write(data) != data.size()) return Reading::Failed;
        }
        return Reading::More;
    });
}

}  // namespace orlenta
