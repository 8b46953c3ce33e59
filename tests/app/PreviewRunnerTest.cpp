// The preview worker as the dialogs use it: the newest request alone comes
// back, a failed job says why, and a dialog that closes never waits for the
// job still running.

#include <QtTest>
#include <future>
#include <new>
#include <optional>

#include "app/PreviewRunner.h"
#include "app/PreviewWorker.h"
#include "image/Errors.h"

using namespace orlenta;

namespace {

Repaired counted(int count) {
    return {Bitmap(1, 1), count};
}

}  // namespace

class PreviewRunnerTest : public QObject {
    Q_OBJECT

  private slots:
    void onlyTheNewestRequestComesBack() {
        PreviewWorker worker;
        std::vector<int> delivered;
        PreviewRunner runner(
            worker, [&](std::uint64_t, Repaired result) { delivered.push_back(result.count); },
            [](const QString&) { QFAIL("no job fails"); });
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        runner.request([released] {
            released.wait();
            return counted(1);
        });
        runner.request([] { return counted(2); });  // waits, then is replaced
        runner.request([] { return counted(3); });
        release.set_value();
        QTRY_COMPARE(delivered, std::vector<int>{3});
        QTest::qWait(50);
        QCOMPARE(delivered, std::vector<int>{3});
    }

    void aFailedJobSaysWhy_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("out of memory") << 0 << "Zu wenig Arbeitsspeicher für die Vorschau";
        QTest::newRow("the user's text") << 1 << "Gleitkommadivision durch Null";
        QTest::newRow("anything else") << 2 << "Die Vorschau ist nicht möglich: kaputt";
    }
    void aFailedJobSaysWhy() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        PreviewWorker worker;
        std::optional<QString> said;
        PreviewRunner runner(
            worker, [](std::uint64_t, Repaired) { QFAIL("the job fails"); },
            [&](const QString& problem) { said = problem; });
        runner.request([kind]() -> Repaired {
            if (kind == 0) throw std::bad_alloc();
            if (kind == 1) throw UserError("Gleitkommadivision durch Null");
            throw std::runtime_error("kaputt");
        });
        QTRY_VERIFY(said.has_value());
        QCOMPARE(*said, text);
    }

    // Were the runner to wait for its job, this would never end: the job is
    // released only after the runner is gone.
    void aClosingDialogLeavesItsRunningJobBehind() {
        PreviewWorker worker;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> started;
        bool delivered = false;
        {
            PreviewRunner runner(
                worker, [&](std::uint64_t, Repaired) { delivered = true; },
                [&](const QString&) { delivered = true; });
            runner.request([&started, released] {
                started.set_value();
                released.wait();
                return counted(7);
            });
            started.get_future().wait();
        }
        release.set_value();
        // The worker is free again for the next dialog, and nothing came back.
        std::optional<int> next;
        PreviewRunner again(
            worker, [&](std::uint64_t, Repaired result) { next = result.count; },
            [](const QString&) {});
        again.request([] { return counted(8); });
        QTRY_COMPARE(next, std::optional<int>(8));
        QVERIFY(!delivered);
    }
};

QTEST_GUILESS_MAIN(PreviewRunnerTest)
#include "PreviewRunnerTest.moc"
