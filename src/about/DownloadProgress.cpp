#include "about/DownloadProgress.h"

#include <algorithm>

namespace orlenta {

namespace {

// The bar counts in steps of a thousandth: lengths beyond an int fit.
constexpr int kSteps = 1000;

}  // namespace

DownloadProgress::DownloadProgress(QWidget* parent, const QString& title,
                                   const QString& cancelCaption, std::function<void()> cancel)
    : dialog_(new QProgressDialog(parent)) {
    dialog_->setObjectName(QStringLiteral("DownloadProgress"));
    dialog_->setWindowTitle(title);
    dialog_->setCancelButtonText(cancelCaption);
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Shown now and kept until the download ends, whatever the bar says.
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setRange(0, 0);
    dialog_->setMinimumWidth(360);
    QObject::connect(dialog_, &QProgressDialog::canceled, dialog_, cancel);
    QObject::connect(dialog_, &QDialog::rejected, dialog_, cancel);
    dialog_->show();
}

DownloadProgress::~DownloadProgress() {
    if (dialog_ == nullptr) return;
    // Nothing it does from now on reaches the finished download.
    dialog_->disconnect();
    dialog_->hide();
    dialog_->deleteLater();
}

void DownloadProgress::show(const QString& text, qint64 received, qint64 total) {
    if (dialog_ == nullptr) return;
    dialog_->setLabelText(text);
    if (total > 0) {
        dialog_->setRange(0, kSteps);
        dialog_->setValue(
            static_cast<int>(std::clamp<qint64>(received, 0, total) * kSteps / total));
    } else {
        dialog_->setRange(0, 0);  // moves without telling how far
    }
}

}  // namespace orlenta
