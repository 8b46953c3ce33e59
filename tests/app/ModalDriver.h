#pragma once

// Answers the modal dialogs a command opens, so tests can drive the real window:
// message boxes are recorded and closed, file dialogs get the queued names,
// other dialogs are handed to the queued callbacks (or rejected).

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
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

    // Queued as a name: Enter on the name the dialog proposes.
    static inline const QString kAsProposed = QStringLiteral("<as proposed>");
    // The next file dialog accepts this name, of the file type whose caption
    // starts with `type` when one is given; an empty name cancels it.
    void queueFileName(const QString& name, const QString& type = {}) {
        fileNames_.append(name);
        types_.append(type);
    }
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
    // The folder each file dialog showed when it was answered.
    QStringList fileDialogFolders;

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
            fileDialogFolders.append(dialog->directory().absolutePath());
            const QString name = fileNames_.isEmpty() ? QString() : fileNames_.takeFirst();
            const QString type = types_.isEmpty() ? QString() : types_.takeFirst();
            if (!type.isEmpty()) {
                // As the user picks it from the list of types.
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                const int index = types->findText(type, Qt::MatchStartsWith);
                types->setCurrentIndex(index);
                emit types->activated(index);
            }
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            if (name != kAsProposed) {
                // A selection in the file views would win over the typed name.
                for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
                    if (view->selectionModel() != nullptr) view->selectionModel()->clear();
                }
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            }
            // A refused name opens a message box over the dialog, answered meanwhile.
            handling_.append(dialog);
            answerMeanwhile([dialog] {
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it, but it is virtual
            });
            handling_.removeOne(dialog);
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            if (dialogs_.isEmpty()) {
                rejectedDialogs.append(other->objectName());
                other->reject();
                return;
            }
            const DialogAnswer callback = dialogs_.takeFirst();
            handling_.append(other);
            answerMeanwhile([&callback, other] { callback(*other); });
            // OK may wait for the command to be ready (a count still being
            // worked out) before it closes the dialog.
            const QPointer<QDialog> answered(other);
            QDeadlineTimer closing(kClosingTime);
            while (answered && answered->isVisible() && !closing.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            handling_.removeOne(other);
        }
    }

    // A timer is not fired again while its own timeout runs, so the dialogs
    // that work opens need a timer of their own.
    void answerMeanwhile(const std::function<void()>& work) {
        QTimer nested;
        connect(&nested, &QTimer::timeout, this, [this] { answer(); });
        nested.start(5);
        work();
    }

    QTimer timer_;
    QStringList fileNames_;
    QStringList types_;
    QList<QMessageBox::StandardButton> buttons_;
    QList<DialogAnswer> dialogs_;
    QList<QWidget*> handling_;  // dialogs whose callback runs; not answered twice
};

}  // namespace orlenta::testing
