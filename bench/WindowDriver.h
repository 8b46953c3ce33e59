#pragma once

// Stands in for the user at the window while it is timed: answers every modal
// dialog and message box with its start values (its default button) as soon
// as it has been painted, and waits until the picture is painted and the
// event loop has nothing left to do.

#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>

namespace orlenta::bench {

class WindowDriver : public QObject {
  public:
    // Answers dialogs from now on, also those of a window being built.
    WindowDriver();
    ~WindowDriver() override;
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // A paint of the window's central widget, or of any widget inside it,
    // counts as the picture painted.
    void watchPictureOf(const QMainWindow& window) { window_ = &window; }
    // Forgets earlier paints: call right before what is timed.
    void startWatching() { painted_ = false; }
    // Runs the event loop until the picture area has been painted since
    // startWatching and one whole pass of the loop delivers no event.
    // Throws std::runtime_error when that takes longer than a minute.
    void waitUntilPaintedAndIdle();
    // The same without waiting for a paint: for commands that need not change the picture.
    void waitUntilIdle() {
        painted_ = true;
        waitUntilPaintedAndIdle();
    }

    // The texts of error message boxes answered since the last call; a
    // command that shows one has failed.
    QStringList takeErrors();

    // The next file dialog accepts this name; without one queued, a file
    // dialog is rejected and counts as an error.
    void queueFileName(const QString& name) { fileNames_.append(name); }

    // From now on a message box whose text starts so is answered with that
    // button instead of its default one.
    void answerBoxes(const QString& textStart, QMessageBox::StandardButton button) {
        boxAnswers_.append({textStart, button});
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void answer(const QPointer<QWidget>& modal);

    QPointer<const QMainWindow> window_;
    bool painted_ = false;
    std::uint64_t events_ = 0;
    QPointer<QWidget> answering_;  // the dialog whose answer is queued
    QStringList errors_;
    QStringList fileNames_;
    QList<QPair<QString, QMessageBox::StandardButton>> boxAnswers_;
};

}  // namespace orlenta::bench
