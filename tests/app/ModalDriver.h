#pragma once

// Answers the modal dialogs a command opens, so tests can drive the real window:
// message boxes are recorded and closed, file dialogs get the queued names,
// other dialogs are handed to the queued callbacks (or rejected).

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <utility>

namespace orlenta::testing {

class ModalDriver : public QObject {
    static constexpr int kClosingTime = 10000;  // ms

  public:
    ModalDriver() {
        connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
        timer_.start(5);
    }

    // The next file dialog accepts this name; an empty name cancels it.
    void queueFileName(const QString& name) { fileNames_.append(name); }
    // The next message box is answered with this button instead of its default;
    // NoButton closes it as its close box does.
    void queueButton(QMessageBox::StandardButton button) { buttons_.append(button); }
    // The next other dialog is given to this callback, which sets its controls
    // and closes it; a dialog with no callback waiting is rejected. Dialogs the
    // callback opens in turn are answered meanwhile.
    using DialogAnswer = std::function<void(QDialog&)>;
    void queueDialog(DialogAnswer answer) { dialogs_.append(std::move(answer)); }

    QStringList messages;
    // The captions of each message box's buttons, in the box's order.
    QList<QStringList> captions;
    QStringList rejectedDialogs;

  private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || handling_.contains(modal)) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.append(box->text());
            QStringList shown;
            for (QAbstractButton* button : box->buttons())
                shown.append(button->text());
            captions.append(shown);
            if (!buttons_.isEmpty()) {
                const QMessageBox::StandardButton button = buttons_.takeFirst();
                if (button == QMessageBox::NoButton) {
                    box->close();
                } else {
                    box->button(button)->click();
                }
            } else if (box->defaultButton() != nullptr) {
                box->defaultButton()->click();
            } else {
                box->accept();
            }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            const QString name = fileNames_.isEmpty() ? QString() : fileNames_.takeFirst();
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            // A selection in the file views would win over the typed name.
            for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
                if (view->selectionModel() != nullptr) view->selectionModel()->clear();
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it, but it is virtual
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            if (dialogs_.isEmpty()) {
                rejectedDialogs.append(other->objectName());
                other->reject();
                return;
            }
            const DialogAnswer callback = dialogs_.takeFirst();
            handling_.append(other);
            // A timer is not fired again while its own timeout runs, so the
            // dialogs the callback opens need a timer of their own.
            QTimer nested;
            connect(&nested, &QTimer::timeout, this, [this] { answer(); });
            nested.start(5);
            callback(*other);
            // OK may wait for the command to be ready (a count still being
            // worked out) before it closes the dialog.
            const QPointer<QDialog> answered(other);
            QDeadlineTimer closing(kClosingTime);
            while (answered && answered->isVisible() && !closing.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            handling_.removeOne(other);
        }
    }

    QTimer timer_;
    QStringList fileNames_;
    QList<QMessageBox::StandardButton> buttons_;
    QList<DialogAnswer> dialogs_;
    QList<QWidget*> handling_;  // dialogs whose callback runs; not answered twice
};

}  // namespace orlenta::testing
