#pragma once

class QFileDialog;

namespace orlenta {

// A name typed quickly and taken with Enter can leave the dialog's list of
// completions open after the dialog has closed, where it takes the keys and
// the mouse until Escape. The list closes with the dialog.
void closeCompletionWithDialog(QFileDialog& dialog);

}  // namespace orlenta
