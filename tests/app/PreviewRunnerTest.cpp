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
#include "image/PixelErrorElimination.h"

using namespace orlenta;

namespace {

Repaired counted(int count) {
    return {Bitmap(1, 1), count};
}

Bitmap noise(int width, int height) {
    Bitmap bitmap(width, height);
    std::uint32_t state = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            bitmap.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(state >> 24)));
        }
    }
    return bitmap;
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

    // Dialogs closing while their requests pile up: each request reads the
    // working image on the worker while the user interface changes it after
    // the close; nothing of a closed dialog comes back, and the next one
    // gets its own result.
    void manyRequestsWhileDialogsClose() {
        PreviewWorker worker;
        Bitmap working = noise(96, 64);
        bool delivered = false;
        for (int round = 0; round < 20; ++round) {
            {
                PreviewRunner runner(
                    worker, [&](std::uint64_t, Repaired) { delivered = true; },
                    [&](const QString&) { delivered = true; });
                for (int i = 0; i < 30; ++i) {
                    // The request's own copy shares the pixels, as a dialog's does.
                    runner.request([input = working, i] {
                        return eliminatePixelErrors(input, {.abweichung = 10 + i});
                    });
                }
            }
            // A commit writes a row: in place, or into a copy while a job still reads.
            for (int x = 0; x < working.width(); ++x)
                working.setPixel(x, round, Graufarbe(255));
            QCoreApplication::processEvents();
        }
        const Repaired expected = eliminatePixelErrors(working, {.abweichung = 20});
        std::optional<Repaired> next;
        PreviewRunner again(
            worker, [&](std::uint64_t, Repaired result) { next = std::move(result); },
            [](const QString&) {});
        again.request(
            [input = working] { return eliminatePixelErrors(input, {.abweichung = 20}); });
        QTRY_VERIFY(next.has_value());
        QCOMPARE(next->count, expected.count);
        QVERIFY(next->image == expected.image);
        QVERIFY(!delivered);
    }
};

QTEST_GUILESS_MAIN(PreviewRunnerTest)
#include "PreviewRunnerTest.moc"
