// The HTTP client against a hostile server on 127.0.0.1: endless and
// dripping bodies, the time limit, the user's cancel, plain http.

#include <QElapsedTimer>
#include <QIODevice>
#include <QThread>
#include <QtTest>
#include <chrono>

#include "about/HttpClient.h"
#include "about/TestHttpServer.h"

using namespace orlenta;
using orlenta::testing::Route;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orlenta::testing::Route)

namespace {

// Has to equal the path part of address(): the server looks routes up by exact path and answers
// 404 for a path without a route.
const QByteArray kPath = "/download/orlenta-bildverbesserer.zip";
// Far more than any limit here takes, so a test never waits for it.
constexpr std::chrono::milliseconds kGenerous = 60s;

// Writes nowhere, slowly, as a busy disk does; counts what it was given.
class SlowSink : public QIODevice {
  public:
    // QIODevice::write refuses a device that is not open, so the sink opens itself before a
    // transfer can use it.
    SlowSink() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        // The pause makes the sink slower than the local server, so unread data would pile up in a
        // client that reads without waiting for its sink.
        QThread::msleep(2);
        written += size;
        return size;
    }
};

// Byte i is (i * 131 + 7) mod 256, so it starts 7, 138, 13. The loop sets each byte, which the
// uninitialised array needs.
QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 131 + 7);
    return bytes;
}

}  // namespace

// Client and server share the test's thread, so the server can answer only while a client call
// keeps the event loop running. Tests usually set a route, allow plain http, then make requests
// under one Transfer, which carries time limit and cancel from request to request.
class HttpClientTest : public QObject {
    Q_OBJECT

  private:
    testing::TestHttpServer server_;

    QUrl address() const { return QUrl(server_.folder() + "orlenta-bildverbesserer.zip"); }
    // Allowed to speak to this server.
    static void allowTestServer(HttpClient& http) {
        // The server speaks plain http, which the client refuses until this is set.
        http.setPlainHttpAllowed(true);
        http.setStallTimeout(300ms);
    }

  private slots:
    // Qt Test runs this before each test function and data row, so request counts start at zero
    // and no route is left over.
    void init() { server_.clear(); }

    // Reported: 5.1 GB held before the 2 GiB limit ended such a body.
    void anEndlessBodyIsReadWithLittleMemory() {
        server_.setRoute(
            kPath,
            {.body = pattern(64 * 1024), .contentLength = false, .ending = Route::Ending::Endless});
        HttpClient http("test");
        allowTestServer(http);
        SlowSink sink;
        Transfer transfer(kGenerous);
        // 50331648 bytes, or 768 rounds of the 64 KiB body. With no Content-Length announced, the
        // client can notice the excess only by counting what arrives.
        constexpr qint64 limit = 48 << 20;
        QVERIFY_THROWS_EXCEPTION(TransferFailed, http.getFile(address(), sink, limit, transfer));
        // Nearly the whole limit must reach the sink before the failure, but not one byte beyond
        // it.
        QVERIFY2(sink.written > limit - (1 << 20), qPrintable(QString::number(sink.written)));
        QVERIFY2(sink.written <= limit, qPrintable(QString::number(sink.written)));
        QVERIFY2(http.largestBacklog() <= 1 << 20,
                 qPrintable(QString::number(http.largestBacklog())));
    }

    void aDrippingAnswerEndsAtTheTimeLimit_data() {
        QTest::addColumn<bool>("asFile");
        QTest::newRow("version file") << false;
        QTest::newRow("archive") << true;
    }
    // Each byte comes well within the stall limit; only the time limit ends it.
    void aDrippingAnswerEndsAtTheTimeLimit() {
        QFETCH(bool, asFile);
        // One byte each 20 ms makes about 50 bytes in the one second allowed, far below both size
        // limits, so size cannot be what ends the request.
        server_.setRoute(kPath, {.body = "1,04\r\n",
                                 .contentLength = false,
                                 .ending = Route::Ending::Drip,
                                 .dripInterval = 20ms});
        HttpClient http("test");
        allowTestServer(http);
        QElapsedTimer elapsed;
        elapsed.start();
        Transfer transfer(1s);
        try {
            if (asFile) {
                SlowSink sink;
                http.getFile(address(), sink, 1 << 20, transfer);
            } else {
                http.getText(address(), 64 * 1024, transfer);
            }
            QFAIL("a dripping answer was taken as complete");
        } catch (const TransferCancelled&) {
            QFAIL("taken as the user's cancel");
        } catch (const TransferFailed&) {
        }
        QVERIFY(elapsed.elapsed() < kGenerous.count());
        // The limit is spent for the step's later requests too.
        server_.requests.clear();
        // The same Transfer is used again: with its time spent, head() must fail before anything
        // reaches the server.
        QVERIFY_THROWS_EXCEPTION(TransferFailed, http.head(address(), transfer));
        QVERIFY(server_.requests.isEmpty());
    }

    void cancelEndsTheRunningRequestAndRefusesLaterOnes() {
        server_.setRoute(
            kPath,
            {.body = pattern(64 * 1024), .contentLength = false, .ending = Route::Ending::Endless});
        HttpClient http("test");
        allowTestServer(http);
        Transfer transfer(kGenerous);
        // The cancel comes from inside the running request, once more than 1 MiB has arrived, as a
        // user's click would during a download.
        http.setProgressHandler([&transfer](qint64 received) {
            if (received > 1 << 20) transfer.cancel();
        });
        SlowSink sink;
        // The limit of 2^40 bytes and the generous time leave the cancel as the expected end. The
        // shift needs qint64, since 1 << 40 overflows an int.
        QVERIFY_THROWS_EXCEPTION(TransferCancelled,
                                 http.getFile(address(), sink, qint64{1} << 40, transfer));
        QVERIFY(transfer.cancelled());
        const qsizetype requests = server_.requests.size();
        QVERIFY_THROWS_EXCEPTION(TransferCancelled, http.head(address(), transfer));
        QCOMPARE(server_.requests.size(), requests);
    }

    void onlyHttpsUnlessPlainHttpIsAllowed() {
        server_.setRoute(kPath, {.body = "zip"});
        HttpClient http("test");
        Transfer transfer(kGenerous);
        QVERIFY_THROWS_EXCEPTION(TransferFailed, http.head(address(), transfer));
        QVERIFY_THROWS_EXCEPTION(TransferFailed, http.getBytes(address(), 100, transfer));
        QVERIFY(server_.requests.isEmpty());

        http.setPlainHttpAllowed(true);
        QCOMPARE(http.getBytes(address(), 100, transfer), QByteArray("zip"));
        // The permission covers plain http only; a file address is still refused.
        QVERIFY_THROWS_EXCEPTION(TransferFailed,
                                 http.getBytes(QUrl("file:///etc/passwd"), 100, transfer));
    }

    void aRefusalNamesItsStatus() {
        HttpClient http("test");
        allowTestServer(http);
        Transfer transfer(kGenerous);
        try {
            // No route is set, so the server answers 404, and the exception must carry that
            // number.
            http.getBytes(address(), 100, transfer);
            QFAIL("a missing file was read");
        } catch (const TransferRefused& refused) {
            QCOMPARE(refused.status(), 404);
        }
    }
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "HttpClientTest.moc"
