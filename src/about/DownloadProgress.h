#pragma once

// The archive download's own small window: the progress text, a bar, and a
// button that cancels. The update check also runs with the info dialog
// hidden (from the main window's menu), where its status line is not seen.
// Not modal: what the user may do meanwhile stays as it was.

#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <functional>

class QWidget;

namespace orlenta {

class DownloadProgress {
  public:
    // Shown at once. cancel: called when the user presses the button, closes
    // the window or presses Escape.
    DownloadProgress(QWidget* parent, const QString& title, const QString& cancelCaption,
                     std::function<void()> cancel);
    ~DownloadProgress();
    DownloadProgress(const DownloadProgress&) = delete;
    DownloadProgress& operator=(const DownloadProgress&) = delete;

    // total: the announced length, or -1 (or 0) when none is known.
    void show(const QString& text, qint64 received, qint64 total);

  private:
    // Owned by its parent as well: whichever goes first.
    QPointer<QProgressDialog> dialog_;
};

}  // namespace orlenta
