// The single running copy with real processes of the built program. This
// process serves under the program's name in the temporary folder it shares
// with its children, so it sees what a second start hands over.

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "app/FilePath.h"
#include "app/InstanceMessage.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SamePixels.h"
#include "app/SingleInstance.h"
#include "codecs/Writers.h"
#include "env/Environment.h"

#ifndef ORLENTA_PROGRAM
#error "ORLENTA_PROGRAM must name the built program"
#endif

using namespace orlenta;

namespace {

// The program serves under its own file name, as the copy named orlenta-kopie below shows. This
// key therefore has to equal the file name of the built program, or the children would not find
// the socket of this process.
const QString kKey = QStringLiteral("orlenta-bildverbesserer");
constexpr int kChildTimeout = 8000;  // below the program's own wait of 10 s
// Waits of the copies this process makes; the children keep the program's own.
const InstanceWaits kShortWaits{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};

// Each pixel gets the value x * 7 + y, so neighbours differ and a moved pixel shows. In the 5 x 4
// picture the largest is 4 * 7 + 3 = 31. Values repeat between columns once the height exceeds 7,
// and wrap above 255.
Bitmap ramp(int width, int height) {
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(x * 7 + y)));
    }
    return bmp;
}

// Copies the bytes, so the result stays valid after the encoder's temporary vector is gone.
QByteArray asBytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// Most tests let an instance in this process and real child processes meet at one socket in
// temporaryFolder_. Children come from startChild, and the event loop has to run while they hand
// over, because the instance here answers from it. initTestCase lays out the folders once; cleanup
// ends the children and clears the socket and their settings after each test or data row, so every
// row starts with nobody serving.
class SingleInstanceTest : public QObject {
    Q_OBJECT

  private:
    // Declared before children_ and so destroyed after it: the folder outlives the processes that
    // use it.
    QTemporaryDir root_;
    QString pictures_;
    QString bild_;
    // Ends with a slash, like pictures_, because names are appended to it directly.
    QString temporaryFolder_;
    // Kept for the children alone, so that a settings folder appearing in it can only come from
    // one of them.
    QString childConfig_;
    // Held by pointer so that the references startChild returns stay valid when a later child
    // makes the vector grow.
    std::vector<std::unique_ptr<QProcess>> children_;

    // temporaryBase: without it the child shares this process's runtime folder;
    // with it, it has no XDG_RUNTIME_DIR and TMPDIR is that folder, and its
    // standard error is kept.
    QProcess& startChild(const QStringList& arguments, const QString& program = ORLENTA_PROGRAM,
                         const QString& workingFolder = {}, const QString& temporaryBase = {}) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The same runtime folder this process uses. The child works out its temporary folder from
        // it and so arrives at the same socket name.
        environment.insert("XDG_RUNTIME_DIR", root_.path() + "/run");
        if (!temporaryBase.isEmpty()) {
            environment.remove("XDG_RUNTIME_DIR");
            environment.insert("TMPDIR", temporaryBase);
        }
        environment.insert("HOME", root_.path() + "/home");
        environment.insert("XDG_CONFIG_HOME", childConfig_);
        // Qt's offscreen platform lets the children create windows without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child->setProcessEnvironment(environment);
        child->setWorkingDirectory(workingFolder.isEmpty() ? root_.path() : workingFolder);
        // Forwarded, a child's messages appear in the test's own output; separate, they stay in
        // the QProcess until readAllStandardError fetches them.
        child->setProcessChannelMode(temporaryBase.isEmpty() ? QProcess::ForwardedErrorChannel
                                                             : QProcess::SeparateChannels);
        // Returns before the child has got anywhere, so callers wait for a sign of it: its end,
        // its socket or its settings folder.
        child->start(program, arguments);
        children_.push_back(std::move(child));
        return *children_.back();
    }
    // Ends by itself with status 0, this process answering meanwhile.
    static bool endsWithZero(QProcess& child) {
        // Polls with qWait instead of calling waitForFinished, which would block this thread's
        // event loop: the instance here could then not answer, and the child would wait in vain.
        QElapsedTimer elapsed;
        elapsed.start();
        while (child.state() != QProcess::NotRunning && elapsed.elapsed() < kChildTimeout)
            QTest::qWait(10);
        // A child still running at the timeout counts as a failure, and so does one ended by a
        // signal, whatever its exit code.
        return child.state() == QProcess::NotRunning &&
               child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    // Whether a copy serves under key.
    bool serves(const QString& key) const {
        // Connects and sends nothing, so the serving copy sees a peer that leaves without a
        // message. A socket file without a listener refuses the connection and gives false.
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketFileName(temporaryFolder_, key));
        return socket.waitForConnected(100);
    }
    // The window's creation moves the settings into a folder named after the title.
    bool childMadeAWindow() const {
        // Stays true until cleanup empties the folder, so within a test it tells of the first
        // window only.
        return QFileInfo::exists(childConfig_ + "/Quendra/Orlenta Ruzaruvazovizadud");
    }

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        pictures_ = root_.path() + "/pictures/";
        childConfig_ = root_.path() + "/childconfig";
        for (const QString& folder : {pictures_, root_.path() + "/home/Documents", childConfig_})
            QDir().mkpath(folder);
        testing::initialiseTestEnvironment(root_);
        // The children's runtime folder, private as a real one is.
        QFile::setPermissions(root_.path() + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Read only after the test environment is set up, since the path depends on it.
        temporaryFolder_ = env::environment().temporaryDirectory();
        // The children build this path on their own from XDG_RUNTIME_DIR and the user id. If the
        // two differed, no child would meet this process, and the tests would fail for a reason
        // hard to see.
        QCOMPARE(temporaryFolder_, root_.path() + "/run/orlenta-bildverbesserer-" +
                                       QString::number(::geteuid()) + "/");
        bild_ = pictures_ + "bild.bmp";
        writeFileAtomically(toFilePath(bild_), encodeBmp24(ramp(5, 4)));
    }

    void cleanup() {
        // Waiting after the kill matters: a child still alive could write settings again or hold
        // its socket while the folders are being cleared.
        for (auto& child : children_) {
            child->kill();
            child->waitForFinished();
        }
        children_.clear();
        QDir(childConfig_).removeRecursively();
        QDir().mkpath(childConfig_);
        // A killed copy leaves its socket behind, as a crash would.
        QLocalServer::removeServer(SingleInstance::socketFileName(temporaryFolder_, kKey));
    }

    // An empty workingFolder means root_. received is the list the signal must carry, loaded the
    // file the window must show afterwards, empty for none.
    void secondStartHandsOverAndEnds_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QString>("loaded");

        // Only bild_ exists; the names 2.bmp to 12.bmp are there to be counted. Of the twelve, the
        // first ten arrive, bild_ and 2.bmp to 10.bmp, and the first of them is loaded.
        QStringList twelve = {bild_};
        for (int i = 2; i <= 12; ++i)
            twelve.append(pictures_ + QString::number(i) + ".bmp");
        // A slash and 399 letters make 400 characters; the expected left(300) keeps the slash and
        // 299 letters.
        const QString long400 = "/" + QString(399, QChar('x'));

        QTest::newRow("file name")
            << QStringList{bild_} << QString() << QStringList{bild_} << bild_;
        QTest::newRow("twelve parameters") << twelve << QString() << twelve.mid(0, 10) << bild_;
        QTest::newRow("400 characters")
            << QStringList{long400} << QString() << QStringList{long400.left(300)} << QString();
        // An empty list is still handed over: the signal comes once, and the minimised window
        // returns.
        QTest::newRow("no parameters") << QStringList() << QString() << QStringList() << QString();
        // The name is resolved against the folder of the second start, not that of the running
        // copy, which has a different one.
        QTest::newRow("relative name")
            << QStringList{"bild.bmp"} << pictures_ << QStringList{pictures_ + "bild.bmp"}
            << pictures_ + "bild.bmp";
    }
    void secondStartHandsOverAndEnds() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, workingFolder);
        QFETCH(QStringList, received);
        QFETCH(QString, loaded);

        // Declared before the window, which holds a pointer to it, so that it is destroyed after
        // the window.
        SingleInstance instance(kKey, temporaryFolder_, nullptr, kShortWaits);
        instance.setShowonnewinstance(true);
        QCOMPARE(instance.start({}, QDir::currentPath()), SingleInstance::Start::Serving);
        TOrlentaRuzaruVazovizadud window({}, &instance);
        window.show();
        window.showMinimized();
        QVERIFY(window.isMinimized());
        QSignalSpy spy(&instance, &SingleInstance::Oninstancestarted);
        // Stands for a paste file the running copy still needs. The child must leave it alone
        // although it runs the same program with the same temporary folder.
        const QString pasted = window.pasteFileName();
        QFile pasteFile(pasted);
        QVERIFY(pasteFile.open(QIODevice::WriteOnly));
        pasteFile.close();

        QProcess& child = startChild(arguments, ORLENTA_PROGRAM, workingFolder);
        QVERIFY(endsWithZero(child));

        // No further wait is needed: the child ends only after the handler here has returned.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), received);
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.currentFileName(), loaded);
        QCOMPARE(window.statusText(), loaded.isEmpty() ? QString() : loaded + " wurde geladen");
        QVERIFY(!childMadeAWindow());
        QVERIFY(QFileInfo::exists(pasted));
    }

    // The box's own event loop takes the hand-over; the load goes under the box.
    void handsOverWhileAMessageBoxIsOpen() {
        SingleInstance instance(kKey, temporaryFolder_, nullptr, kShortWaits);
        QCOMPARE(instance.start({}, QDir::currentPath()), SingleInstance::Start::Serving);
        TOrlentaRuzaruVazovizadud window({}, &instance);
        window.show();
        QMessageBox box(QMessageBox::Information, "Test", "offen", QMessageBox::Ok, &window);

        QProcess& child = startChild({bild_});
        // The child's end closes the box as accepted. If the hand-over got stuck behind the box,
        // the timer below would reject it, so the test fails instead of hanging in exec().
        connect(&child, &QProcess::finished, &box, &QDialog::accept);
        QTimer::singleShot(kChildTimeout, &box, &QDialog::reject);
        QCOMPARE(box.exec(), int(QDialog::Accepted));
        QVERIFY(endsWithZero(child));
        QCOMPARE(window.currentFileName(), bild_);
    }

    // The second start ends only after the running copy's handler has
    // returned, including the error box of a file that cannot be read.
    void secondStartWaitsForTheErrorBox() {
        const QString broken = pictures_ + "kaputt.bmp";
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Begins with the two letters that open a BMP file, but no header follows.
        file.write("BM kein Bild");
        file.close();

        SingleInstance instance(kKey, temporaryFolder_, nullptr, kShortWaits);
        QCOMPARE(instance.start({}, QDir::currentPath()), SingleInstance::Start::Serving);
        TOrlentaRuzaruVazovizadud window({}, &instance);
        window.show();

        // The box opens inside endsWithZero, whose qWait runs the event loop; the timer set up
        // next has to answer it from there, as this function is blocked meanwhile.
        QProcess& child = startChild({broken});
        QString shown;
        bool runningWhileShown = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Once shown holds the text, later ticks do nothing, so only the first box is
            // answered.
            if (box == nullptr || !shown.isEmpty()) return;
            shown = box->text();
            // Leaves the child time to end too early. Had it not waited for the handler, it would
            // be gone after these 300 ms and runningWhileShown would stay false.
            QTest::qWait(300);
            runningWhileShown = child.state() == QProcess::Running;
            box->accept();
        });
        poll.start(10);
        QVERIFY(endsWithZero(child));
        QCOMPARE(shown, broken + " kann nicht geladen werden !");
        QVERIFY(runningWhileShown);
    }

    // The question about unsaved changes may outlast the start's wait; a start
    // that went on meanwhile shows the picture itself, and this copy keeps its own.
    void aStartThatGaveUpDuringTheQuestionIsNotLoaded_data() {
        QTest::addColumn<bool>("startGivesUp");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("loads");
        QTest::newRow("start waits, Nein") << false << int(QMessageBox::No) << true;
        QTest::newRow("start gave up, Nein") << true << int(QMessageBox::No) << false;
        QTest::newRow("start waits, Abbrechen") << false << int(QMessageBox::Cancel) << false;
    }
    // Plays the second start with a plain socket, because the test must choose the moment at which
    // it gives up; a real child would keep to its own wait.
    void aStartThatGaveUpDuringTheQuestionIsNotLoaded() {
        QFETCH(bool, startGivesUp);
        QFETCH(int, answer);
        QFETCH(bool, loads);
        const QString opened = pictures_ + "offen.bmp";
        writeFileAtomically(toFilePath(opened), encodeBmp24(ramp(6, 3)));

        SingleInstance instance(kKey, temporaryFolder_, nullptr, kShortWaits);
        QCOMPARE(instance.start({}, QDir::currentPath()), SingleInstance::Start::Serving);
        TOrlentaRuzaruVazovizadud window({opened}, &instance);
        window.show();
        // Leaves the picture modified, which is what brings up the question when the next file
        // arrives.
        window.action("Rotierenum90Grad1")->trigger();
        QVERIFY(window.isWindowModified());
        const Bitmap rotated = window.workingImage();

        QLocalSocket peer;
        peer.connectToServer(SingleInstance::socketFileName(temporaryFolder_, kKey));
        QVERIFY(peer.waitForConnected(1000));
        // bild_ is an absolute path, so the folder "/" sent with it has no effect on the name.
        peer.write(asBytes(encodeInstanceMessage({"/", {bild_.toStdString()}})));
        QVERIFY(peer.waitForBytesWritten(1000));

        QString asked;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !asked.isEmpty()) return;
            asked = box->text();
            if (startGivesUp) {
                peer.abort();
                // Runs the event loop so that the instance can notice the lost connection before
                // the question is answered.
                QTest::qWait(50);
            }
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        poll.start(10);
        QTRY_VERIFY(!asked.isEmpty());
        QCOMPARE(asked, QString("Die Änderungen an offen.bmp wurden nicht gespeichert. "
                                "Jetzt speichern?"));
        // A waiting start is finished with when a reply arrives or the connection closes. One that
        // gave up has aborted its socket and gets neither, so the condition holds at once.
        QTRY_VERIFY(startGivesUp || peer.bytesAvailable() > 0 ||
                    peer.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(window.currentFileName(), loads ? bild_ : opened);
        QCOMPARE(window.isWindowModified(), !loads);
        // After a refusal the same file name is not enough: the unsaved rotation must still be
        // there, pixel for pixel.
        if (!loads) QVERIFY(testing::samePixels(window.workingImage(), rotated));
    }

    void aCopyUnderAnotherNameRunsOnItsOwn() {
        SingleInstance instance(kKey, temporaryFolder_, nullptr, kShortWaits);
        QCOMPARE(instance.start({}, QDir::currentPath()), SingleInstance::Start::Serving);
        QSignalSpy spy(&instance, &SingleInstance::Oninstancestarted);
        const QString copy = root_.path() + "/bin/orlenta-kopie";
        // QFile::copy does not overwrite, so an older copy has to go first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(ORLENTA_PROGRAM, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));

        QProcess& child = startChild({bild_}, copy);
        // The copy opens a socket under its own file name, so the instance here, serving under
        // kKey, must hear nothing from it.
        QTRY_VERIFY_WITH_TIMEOUT(serves("orlenta-kopie"), kChildTimeout);
        QCOMPARE(child.state(), QProcess::Running);
        QCOMPARE(spy.count(), 0);
    }

    // Past a file size limit (ulimit -f) a save fails with its message; the
    // kernel's SIGXFSZ would end the program without one.
    void theProgramIgnoresTheFileSizeSignal() {
        ::signal(SIGXFSZ, SIG_DFL);  // what the child starts with
        // An ignored signal stays ignored across exec. Without the reset above, a setting
        // inherited from this process could pass for the program's own.
        QProcess& child = startChild({});
        // Serving is the sign that the child has come through its startup; read earlier, its
        // status might not yet show the ignored signal.
        QTRY_VERIFY_WITH_TIMEOUT(serves(kKey), kChildTimeout);
        QFile status(QStringLiteral("/proc/%1/status").arg(child.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(status.readAll());
        const qsizetype at = text.indexOf(QLatin1String("SigIgn:"));
        QVERIFY(at >= 0);
        bool ok = false;
        // Skips the seven characters of "SigIgn:" and reads the rest of that line as a hexadecimal
        // mask. Signal n has bit n - 1: where SIGXFSZ is 25, the test below looks at bit 24,
        // 0x1000000.
        const qulonglong ignored =
            text.mid(at + 7).section(u'\n', 0, 0).trimmed().toULongLong(&ok, 16);
        QVERIFY(ok);
        QVERIFY((ignored & (1ULL << (SIGXFSZ - 1))) != 0);
    }

    void aStaleSocketFileIsReplaced() {
        // What a crashed copy leaves: a socket file nobody listens on.
        const QString socketFile = SingleInstance::socketFileName(temporaryFolder_, kKey);
        {
            // The server listens under another name and the file is then renamed. Its destructor
            // removes only the name it knows, so the renamed file stays behind with no listener.
            QLocalServer crashed;
            QVERIFY(crashed.listen(socketFile + ".abgestuerzt"));
            QVERIFY(QFile::rename(socketFile + ".abgestuerzt", socketFile));
        }
        QVERIFY(QFileInfo::exists(socketFile));
        QVERIFY(!serves(kKey));

        QProcess& child = startChild({});
        QTRY_VERIFY_WITH_TIMEOUT(serves(kKey), kChildTimeout);
        QCOMPARE(child.state(), QProcess::Running);
        // and it takes the next start's list
        QVERIFY(endsWithZero(startChild({bild_})));
    }

    void twoSimultaneousStartsLeaveOneRunning() {
        QVERIFY(!serves(kKey));
        // Held here, the lock beside the socket makes both wait and then race for it.
        QLockFile lock(SingleInstance::socketFileName(temporaryFolder_, kKey) + ".lock");
        QVERIFY(lock.tryLock(0));
        QProcess& first = startChild({});
        QProcess& second = startChild({});
        // Gives both children time to reach the lock. That nobody serves afterwards, though both
        // run, shows that a start opens its socket only with the lock held.
        QTest::qWait(500);
        QVERIFY(!serves(kKey));
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(second.state(), QProcess::Running);
        lock.unlock();

        QTRY_VERIFY_WITH_TIMEOUT(
            first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning,
            kChildTimeout);
        // Should both have ended, first is taken as the ended one and the check that second still
        // runs fails.
        QProcess& ended = first.state() == QProcess::NotRunning ? first : second;
        QProcess& running = &ended == &first ? second : first;
        QVERIFY(endsWithZero(ended));
        QVERIFY(serves(kKey));
        QCOMPARE(running.state(), QProcess::Running);
    }

    // Its hand-over not taken in time, a start serves in place of the copy that
    // hung; that copy, back, neither loads the abandoned list nor removes the
    // new socket when it closes.
    void aHungCopyIsTakenOver() {
        // Held by pointer so that it can be destroyed in the middle of the test, while its
        // successor serves.
        auto hung = std::make_unique<SingleInstance>(kKey, temporaryFolder_, nullptr, kShortWaits);
        QCOMPARE(hung->start({}, QDir::currentPath()), SingleInstance::Start::Serving);
        QSignalSpy hungSpy(hung.get(), &SingleInstance::Oninstancestarted);
        // This thread waits inside start(), so the first copy cannot answer.
        SingleInstance next(kKey, temporaryFolder_, nullptr, kShortWaits);
        // The connection to the hung copy may well succeed, but no answer comes within the short
        // waits, so this start serves itself instead of ending.
        QCOMPARE(next.start({bild_}, QDir::currentPath()), SingleInstance::Start::Serving);
        QSignalSpy nextSpy(&next, &SingleInstance::Oninstancestarted);

        // Now the hung copy gets its events, with the abandoned message among them, and must not
        // pass it on.
        QTest::qWait(100);
        QCOMPARE(hungSpy.count(), 0);
        // Closing would normally remove the socket file, but under that name there is now the
        // successor's. The child started next proves that it is still reachable.
        hung.reset();

        QVERIFY(endsWithZero(startChild({bild_})));
        QCOMPARE(nextSpy.count(), 1);
        QCOMPARE(nextSpy.at(0).at(0).toStringList(), QStringList{bild_});
    }

    // Another user of the machine holds the usual temporary folder in a shared
    // /tmp: each start goes on in a fresh folder of its own, alone, and says so once.
    void startsAloneBesideAnotherUsersTemporaryFolder() {
        if (::geteuid() != 0) QSKIP("only root can give a folder to another user");
        const QString shared = root_.path() + "/shared";
        QVERIFY(QDir().mkpath(shared));
        // Mode 01777 is that of /tmp: everyone may create entries, but the sticky bit keeps users
        // from removing those of others.
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        // The name a child would choose under TMPDIR, built like the one initTestCase checks in
        // the runtime folder.
        const QString usual = shared + "/orlenta-bildverbesserer-" + QString::number(::geteuid());
        QVERIFY(QDir().mkdir(usual));
        QVERIFY(::chown(QFile::encodeName(usual).constData(), 65534, 65534) == 0);
        // A copy that serves in the usual runtime folder is not found either.
        SingleInstance instance(kKey, temporaryFolder_, nullptr, kShortWaits);
        QCOMPARE(instance.start({}, QDir::currentPath()), SingleInstance::Start::Serving);
        QSignalSpy spy(&instance, &SingleInstance::Oninstancestarted);

        QProcess& first = startChild({bild_}, ORLENTA_PROGRAM, {}, shared);
        // The first child must be fully up before the second starts; otherwise the second could
        // run alone simply because there was nobody to find.
        QTRY_VERIFY_WITH_TIMEOUT(childMadeAWindow(), kChildTimeout);
        QProcess& second = startChild({bild_}, ORLENTA_PROGRAM, {}, shared);
        // The pattern asks for a further dash after the user id. The usual folder,
        // orlenta-bildverbesserer-0 for root, does not match, so the two counted are the fresh
        // ones.
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(shared).entryList({"orlenta-bildverbesserer-*-*"}, QDir::Dirs).size(), 2,
            kChildTimeout);
        QTest::qWait(500);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(spy.count(), 0);
        for (QProcess* child : {&first, &second}) {
            // Ended before its output is read, so that the count covers all it wrote and a
            // repeated message would show.
            child->kill();
            child->waitForFinished();
            const QString said = QString::fromLocal8Bit(child->readAllStandardError());
            QCOMPARE(said.count(usual + "\" gehört einem anderen Benutzer"), 1);
            QCOMPARE(said.count("Dieser Start läuft deshalb für sich"), 1);
        }
    }

    // Such a start's folder holds nothing of the single running copy after it.
    void aCopyInAFolderOfItsOwnServesAloneAndLeavesItEmpty() {
        QTemporaryDir fresh;
        {
            SingleInstance running(kKey, temporaryFolder_, nullptr, kShortWaits);
            QCOMPARE(running.start({}, QDir::currentPath()), SingleInstance::Start::Serving);
            SingleInstance alone(kKey, fresh.path() + "/", nullptr, kShortWaits);
            // Both use the same key, but the folder is part of the socket's name, so this start
            // finds nobody and serves although the other copy is running.
            QCOMPARE(alone.start({bild_}, QDir::currentPath()), SingleInstance::Start::Serving);
        }
        // Checked after the inner block has destroyed both instances. QDir::System is needed to
        // list a socket file and QDir::Hidden to list dot files; without them a leftover could go
        // unnoticed.
        QCOMPARE(
            QDir(fresh.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList());
    }

    void dropsBadPeersAndStillServes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hangsUp");

        const QByteArray valid = asBytes(encodeInstanceMessage({"/", {"/bilder/a.png"}}));
        QByteArray tooMany = asBytes(encodeInstanceMessage({"/", {}}));
        // Byte 5 holds the number of parameters; 11 is one more than a message may carry.
        tooMany[5] = 11;
        // Starts from the longest parameter allowed, 300 bytes, and adds one. The length is stored
        // low byte first: 0x2D + 0x01 * 256 = 45 + 256 = 301. It begins at offset 11, as the
        // folder "/" takes one byte.
        QByteArray overLong = asBytes(encodeInstanceMessage({"/", {std::string(300, 'a')}}));
        overLong.append('a');
        overLong[10 + 1] = 0x2D;  // the parameter's length: 301
        overLong[10 + 2] = 0x01;

        QTest::newRow("garbage") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
        QTest::newRow("nothing, then hangs") << QByteArray() << false;
        QTest::newRow("half a message, then hangs") << valid.left(valid.size() / 2) << false;
        QTest::newRow("eleven parameters") << tooMany << false;
        QTest::newRow("over-long parameter") << overLong << false;
        // The message is valid, but its sender is gone before it is read. It must not be passed
        // on, since a start that gave up shows the picture itself.
        QTest::newRow("whole message, gave up waiting") << valid << true;
    }
    void dropsBadPeersAndStillServes() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hangsUp);

        SingleInstance instance(kKey, temporaryFolder_, nullptr, kShortWaits);
        QCOMPARE(instance.start({}, QDir::currentPath()), SingleInstance::Start::Serving);
        QSignalSpy spy(&instance, &SingleInstance::Oninstancestarted);

        QLocalSocket peer;
        peer.connectToServer(SingleInstance::socketFileName(temporaryFolder_, kKey));
        QVERIFY(peer.waitForConnected(1000));
        if (!bytes.isEmpty()) {
            peer.write(bytes);
            QVERIFY(peer.waitForBytesWritten(1000));
        }
        // Comes before the event loop runs again, so the instance meets the message and the closed
        // connection together.
        if (hangsUp) peer.abort();

        // The next start is served while that peer waits or after it was dropped.
        QVERIFY(endsWithZero(startChild({bild_})));
        // Exactly one signal, the child's: nothing of the bad peer's message got through.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{bild_});
        // Peers that sent too little and stay connected are dropped by the instance once its short
        // wait is over.
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
    }
};

// With Qt Widgets in use, this main creates a QApplication, which the windows and message boxes
// need. The include after it brings in the moc output for the class, as Q_OBJECT stands in a
// source file here.
QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
