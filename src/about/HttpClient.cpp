/*
 * Sends a HEAD or GET and holds its caller in a nested event loop until the answer is in. Each
 * public call builds the request, keeps the reply in a Reply and hands it to wait, which judges
 * the outcome for all of them. The GETs pass a receive function that takes bytes as they come and
 * says whether to go on; head passes none. Timeout, cookies and progress handler are shared by the
 * requests.
 */
#include "about/HttpClient.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include "about/ServerVersion.h"

namespace orlenta {

namespace {

// A reply still running when its request ends is stopped, not left to finish.
struct AbortReply {
    void operator()(QNetworkReply* reply) const {
        reply->abort();
        reply->deleteLater();
    }
};
using Reply = std::unique_ptr<QNetworkReply, AbortReply>;

void requireWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme != u"https" && scheme != u"http")
        throw TransferFailed("not a web address: " + url.toString().toStdString());
}

}  // namespace

HttpClient::HttpClient(QString userAgent) : userAgent_(std::move(userAgent)) {
    manager_.setProxy(QNetworkProxy::NoProxy);
    manager_.setCookieJar(new QNetworkCookieJar(&manager_));
}

QNetworkRequest HttpClient::request(const QUrl& url) const {
    requireWebAddress(url);
    QNetworkRequest request(url);
    // A 301 or 302 comes back as the answer itself, and the status check in wait then rejects it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "text/html, */*");
    // The bytes as the server keeps them: lengths compare, and the archive is saved unchanged.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent_);
    request.setTransferTimeout(static_cast<int>(stallTimeout_.count()));
    return request;
}

void HttpClient::wait(QNetworkReply& reply, const std::function<Reading()>& receive) {
    Reading reading = Reading::More;
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!receive) {
        QObject::connect(&reply, &QNetworkReply::downloadProgress, &loop,
                         [this](qint64 received, qint64) {
                             if (progress_) progress_(received);
                         });
    }
    // Qt holds back downloadProgress within 100 ms of the last one; the bytes
    // taken are counted here instead, so each arrival shows.
    qint64 taken = 0;
    const auto onData = [this, &reading, &receive, &loop, &reply, &taken] {
        // After Enough or Failed, receive must not run again, though signals may still arrive
        // before the loop ends.
        if (reading != Reading::More) return;
        const qint64 available = reply.bytesAvailable();
        reading = receive();
        taken += available - reply.bytesAvailable();
        if (progress_) progress_(taken);
        if (reading != Reading::More) loop.quit();
    };
    if (receive) {
        // The headers alone already call receive, so getFile can refuse an announced length before
        // the body comes. With loop as context the connections end with it, and the later abort
        // reaches none of these locals.
        QObject::connect(&reply, &QNetworkReply::metaDataChanged, &loop, onData);
        QObject::connect(&reply, &QNetworkReply::readyRead, &loop, onData);
    }
    // A reply that is already finished sends no further signal, so the loop would never quit.
    if (!reply.isFinished()) loop.exec();

    if (reading == Reading::Failed) throw TransferFailed("refused the body");
    if (reading == Reading::More && !reply.isFinished())
        throw TransferFailed("ended before the answer");  // the program is quitting
    if (reply.error() != QNetworkReply::NoError && reading != Reading::Enough)
        throw TransferFailed(reply.errorString().toStdString());
    // An answer without a status reads as 0 and fails here too.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) throw TransferFailed("HTTP status " + std::to_string(status));
    // head leaves here, since its Content-Length describes a body that is not sent. After Enough
    // the rest of the body stays unread, so the lengths may differ there as well.
    if (reading != Reading::More || !receive) return;
    // What came with the end of the answer.
    onData();
    if (reading == Reading::Failed) throw TransferFailed("refused the body");
    // Qt may report a body cut off by the server's close as complete.
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != taken)
        throw TransferFailed("body shorter than announced");
}

qint64 HttpClient::head(const QUrl& url) {
    const Reply reply(manager_.head(request(url)));
    wait(*reply, {});
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

QString HttpClient::getText(const QUrl& url, qint64 maxBytes) {
    const Reply reply(manager_.get(request(url)));
    QByteArray body;
    wait(*reply, [&reply = *reply, &body, maxBytes] {
        // Reads only what is still missing: with maxBytes 100 and 80 bytes held, at most 20 are
        // added, and reaching 100 ends the transfer.
        body += reply.read(maxBytes - body.size());
        return body.size() < maxBytes ? Reading::More : Reading::Enough;
    });
    return decodeText(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
}

void HttpClient::getFile(const QUrl& url, QIODevice& out, qint64 maxBytes) {
    const Reply reply(manager_.get(request(url)));
    qint64 written = 0;
    wait(*reply, [&reply = *reply, &out, &written, maxBytes] {
        const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes) return Reading::Failed;
        const QByteArray data = reply.readAll();
        // Counted before writing, so out never gets more than maxBytes even when no length was
        // announced. After a failure the earlier pieces remain in out.
        written += data.size();
        if (written > maxBytes) return Reading::Failed;
        if (out.write(data) != data.size()) return Reading::Failed;
        return Reading::More;
    });
}

}  // namespace orlenta
