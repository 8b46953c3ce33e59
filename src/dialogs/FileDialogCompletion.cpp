/*
 * Waits for the dialog's finished signal, then searches its children at any depth for completers
 * and hides each popup it gets.
 */
#include "dialogs/FileDialogCompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace orlenta {

void closeCompletionWithDialog(QFileDialog& dialog) {
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] {
        for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            if (completer->popup() != nullptr) completer->popup()->hide();
        }
    });
}

}  // namespace orlenta
