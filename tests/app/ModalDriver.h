#pragma once

// Answers the modal dialogs a command opens, so tests can drive the real window:
// message boxes are recorded and closed, file dialogs get the queued names.

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace orlenta::testing {

class ModalDriver : public QObject {
public:
    ModalDriver() {
        connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
        timer_.start(5);
    }

    // The next file dialog accepts this name; an empty name cancels it.
    void queueFileName(const QString& name) { fileNames_.append(name); }
    // The next message box is answered with this button instead of its default.
    void queueButton(QMessageBox::StandardButton button) { buttons_.append(button); }

    QStringList messages;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.append(box->text());
            if (!buttons_.isEmpty()) {
                box->button(buttons_.takeFirst())->click();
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
        }
    }

    QTimer timer_;
    QStringList fileNames_;
    QList<QMessageBox::StandardButton> buttons_;
};

}  // namespace orlenta::testing
