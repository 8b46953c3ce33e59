#include "app/SingleInstance.h"

#include <sys/stat.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/InstanceMessage.h"

namespace orlenta {

namespace {

// The running copy's answer once its handler has returned.
constexpr char kTaken = 0x06;
// After this the taskbar entry asks for attention if the desktop kept the focus elsewhere.
constexpr std::chrono::milliseconds kAlertDelay{500};
// How long a closing copy waits to remove its socket file in peace.
constexpr std::chrono::milliseconds kCloseWait{1000};

int millisecondsLeft(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

bool sameFile(const QString& name, std::uint64_t device, std::uint64_t inode) {
    struct stat status {};
    return ::stat(QFile::encodeName(name).constData(), &status) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

// One start on the other end of a connection. Its bytes are gathered until they
// make a whole message; garbage, or a sender too slow, and it is dropped.
class PeerConnection : public QObject {
  public:
    // The second argument tells, while the message is handled, whether its
    // start has stopped waiting.
    using Deliver = std::function<void(const InstanceMessage&, const std::function<bool()>&)>;

    PeerConnection(QLocalSocket* socket, std::chrono::milliseconds timeout, Deliver deliver,
                   QObject* owner)
        : QObject(owner), socket_(socket), deliver_(std::move(deliver)) {
        socket_->setParent(this);
        socket_->setReadBufferSize(static_cast<qint64>(kMaxInstanceMessageBytes) + 1);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { drop(); });
        connect(socket_, &QLocalSocket::readyRead, this, [this] { read(); });
        connect(socket_, &QLocalSocket::disconnected, this, [this] {
            if (state_ == State::Reading) drop();
        });
        timer_.start(timeout);
    }

  private:
    enum class State : std::uint8_t { Reading, Handling, Finished };

    void read() {
        if (state_ != State::Reading) return;
        buffer_ +=
            socket_->read(static_cast<qint64>(kMaxInstanceMessageBytes) + 1 - buffer_.size());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer_.constData());
        ParseResult result =
            parseInstanceMessage({bytes, static_cast<std::size_t>(buffer_.size())});
        if (result.status == ParseStatus::Invalid) drop();
        if (result.status == ParseStatus::Complete) handle(result.message);
    }

    void handle(const InstanceMessage& message) {
        state_ = State::Handling;
        timer_.stop();
        // A start that gave up waiting has opened its own window with the file;
        // loading it here too would replace this copy's work for nothing.
        if (peerWaits()) deliver_(message, [this] { return !peerWaits(); });
        if (socket_->state() == QLocalSocket::ConnectedState) {
            socket_->write(&kTaken, 1);
            socket_->flush();
            socket_->disconnectFromServer();
        }
        state_ = State::Finished;
        deleteLater();
    }

    // A start that went on has closed its end, or sent more than it may.
    bool peerWaits() {
        socket_->waitForReadyRead(0);
        return socket_->state() == QLocalSocket::ConnectedState && socket_->bytesAvailable() == 0;
    }

    void drop() {
        if (state_ != State::Reading) return;
        state_ = State::Finished;
        timer_.stop();
        socket_->abort();
        deleteLater();
    }

    QLocalSocket* socket_;
    Deliver deliver_;
    QTimer timer_;
    QByteArray buffer_;
    State state_ = State::Reading;
};

}  // namespace

SingleInstance::SingleInstance(const QString& key, const QString& folder, QObject* owner,
                               InstanceWaits waits)
    : QObject(owner),
      socketFile_(socketFileName(folder, key)),
      lockFile_(socketFile_ + QStringLiteral(".lock")),
      waits_(waits) {}

SingleInstance::~SingleInstance() {
    if (server_ == nullptr) return;
    server_->close();
    // A copy that took over after this one hung owns the name now.
    QLockFile lock(lockFile_);
    lock.setStaleLockTime(0);
    if (lock.tryLock(static_cast<int>(kCloseWait.count())) &&
        sameFile(socketFile_, servedDevice_, servedInode_)) {
        QFile::remove(socketFile_);
    }
}

QString SingleInstance::socketFileName(const QString& folder, const QString& key) {
    // A hash keeps the path within the 107 bytes of a socket address, whatever the name.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return folder + QStringLiteral("instanz-") + QString::fromLatin1(hash.toHex().left(16));
}

SingleInstance::Start SingleInstance::start(const QStringList& parameters,
                                            const QString& workingFolder) {
    QLockFile lock(lockFile_);
    lock.setStaleLockTime(0);  // a lock of a dead process is still recognised as stale
    const QDeadlineTimer deadline(waits_.start);
    if (lock.tryLock(millisecondsLeft(deadline))) {
        QLocalSocket peer;
        peer.connectToServer(socketFile_);
        if (peer.waitForConnected(millisecondsLeft(deadline))) {
            lock.unlock();
            if (handOver(peer, parameters, workingFolder)) return Start::HandedOver;
        }
    }
    serve();
    return Start::Serving;
}

bool SingleInstance::handOver(QLocalSocket& peer, const QStringList& parameters,
                              const QString& workingFolder) {
    std::vector<std::string> given;
    for (const QString& parameter : parameters.mid(0, kMaxHandedParameters))
        given.push_back(parameter.toStdString());
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodeInstanceMessage({workingFolder.toStdString(), handedOverParameters(given)});
    } catch (const std::invalid_argument&) {
        return false;  // a folder the message cannot carry: this start opens the file itself
    }

    const QDeadlineTimer deadline(waits_.start);
    peer.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    while (peer.bytesToWrite() > 0) {
        if (!peer.waitForBytesWritten(millisecondsLeft(deadline))) return false;
    }
    while (peer.bytesAvailable() < 1) {
        if (!peer.waitForReadyRead(millisecondsLeft(deadline))) return false;
    }
    char answer = 0;
    return peer.getChar(&answer) && answer == kTaken;
}

void SingleInstance::serve() {
    // Qt removes the file a server listened on when it closes. Listening under
    // a name of this process and renaming that into place keeps it from
    // removing the shared name after a later copy has taken it over; the
    // rename also replaces the socket of a crashed or hung copy in one step.
    const QString own =
        socketFile_ + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid());
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(own);
    struct stat status {};
    if (!server->listen(own) ||
        std::rename(QFile::encodeName(own).constData(),
                    QFile::encodeName(socketFile_).constData()) != 0 ||
        ::stat(QFile::encodeName(socketFile_).constData(), &status) != 0) {
        return;  // this copy goes on alone
    }
    servedDevice_ = status.st_dev;
    servedInode_ = status.st_ino;
    server_ = server.release();
    server_->setParent(this);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        new PeerConnection(
            socket, waits_.peer,
            [this](const InstanceMessage& message, const std::function<bool()>& gaveUp) {
                deliver(message, gaveUp);
            },
            this);
    }
}

bool SingleInstance::startGaveUp() const {
    return startGaveUp_ && startGaveUp_();
}

void SingleInstance::deliver(const InstanceMessage& message, const std::function<bool()>& gaveUp) {
    const QString folder = QString::fromStdString(message.workingFolder);
    const bool resolve = QDir::isAbsolutePath(folder);
    QStringList parameters;
    for (const std::string& text : message.parameters) {
        QString parameter = QString::fromStdString(text);
        if (resolve && !parameter.isEmpty() && QDir::isRelativePath(parameter))
            parameter = QDir(folder).absoluteFilePath(parameter);
        parameters.append(parameter);
    }
    if (showOnNewInstance_) bringWindowToFront();
    // A start handed over while the handler waits for the user brings its own.
    std::function<bool()> outer = std::exchange(startGaveUp_, gaveUp);
    emit Oninstancestarted(parameters);
    startGaveUp_ = std::move(outer);
}

void SingleInstance::bringWindowToFront() {
    QWidget* window = window_;
    if (window == nullptr || !window->isVisible()) return;
    if (window->isMinimized()) {
        if (window->windowState() & Qt::WindowMaximized) {
            window->showMaximized();
        } else {
            window->showNormal();
        }
    }
    window->raise();
    window->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    // Does nothing if the window has the focus by then.
    QTimer::singleShot(kAlertDelay, window, [window] { QApplication::alert(window); });
}

}  // namespace orlenta
