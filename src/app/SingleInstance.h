#pragma once

// The single running copy: copies whose program files have the same file name
// belong together, for one user. The first start serves on a local socket in
// the user's private temporary folder; a later start hands its parameters to
// it and ends. A lock file beside the socket decides between starts that come
// at the same moment.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace orlenta {

struct InstanceMessage;

// How long the copies wait for each other.
struct InstanceWaits {
    // For the lock and the connection, then again for the running copy to take
    // the list.
    std::chrono::milliseconds start{10'000};
    // For a connected start to send its whole list before it is dropped.
    std::chrono::milliseconds peer{10'000};
};

class SingleInstance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Showonnewinstance READ Showonnewinstance WRITE setShowonnewinstance)

  public:
    // key: the program file's name; folder: the private temporary folder,
    // ending in '/'.
    SingleInstance(const QString& key, const QString& folder, QObject* owner,
                   InstanceWaits waits = {});
    ~SingleInstance() override;

    // True: a minimised window is restored and the window brought to the front
    // before Oninstancestarted.
    bool Showonnewinstance() const { return showOnNewInstance_; }
    void setShowonnewinstance(bool show) { showOnNewInstance_ = show; }
    // The window to bring to the front.
    void setMainWindow(QWidget* window) { window_ = window; }

    enum class Start : std::uint8_t { Serving, HandedOver };
    // Hands parameters (without the program's own name) to a running copy and
    // reports HandedOver once it has handled them. Otherwise, also when a wait
    // runs out, this copy goes on and serves later starts (unless its socket
    // cannot be made; then it runs alone). Relative names are resolved in the
    // running copy against workingFolder.
    Start start(const QStringList& parameters, const QString& workingFolder);

    // While Oninstancestarted is handled: whether the start that handed the
    // parameters over has stopped waiting (its wait ran out, say while the
    // handler asked the user) and shows them in a window of its own.
    bool startGaveUp() const;

    // Where copies of the program file named key meet.
    static QString socketFileName(const QString& folder, const QString& key);

  signals:
    // In the running copy, on the user interface thread: the parameters of a
    // second start, at most ten, relative names made absolute.
    void Oninstancestarted(const QStringList& parameters);

  private:
    bool handOver(QLocalSocket& peer, const QStringList& parameters, const QString& workingFolder);
    void serve();
    void acceptConnections();
    void deliver(const InstanceMessage& message, const std::function<bool()>& gaveUp);
    void bringWindowToFront();

    QString socketFile_;
    QString lockFile_;
    InstanceWaits waits_;
    bool showOnNewInstance_ = false;
    QPointer<QWidget> window_;
    std::function<bool()> startGaveUp_;
    QLocalServer* server_ = nullptr;
    // The served socket file, to leave one alone that a later copy has put there.
    std::uint64_t servedDevice_ = 0;
    std::uint64_t servedInode_ = 0;
};

}  // namespace orlenta
