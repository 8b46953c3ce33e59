#include "dialogs/DialogOpening.h"

#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <optional>
#include <utility>

#include "env/Formpos.h"

namespace orlenta {

namespace {

class Opening : public QObject {
  public:
    Opening(QDialog& dialog, std::function<QWidget*()> firstField, QPushButton& ok)
        : QObject(&dialog), dialog_(dialog), firstField_(std::move(firstField)), ok_(ok) {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window system's own shows and hides (minimising) are no opening or closing.
        if (watched == &dialog_ && !event->spontaneous()) {
            if (event->type() == QEvent::Show) opened();
            if (event->type() == QEvent::Hide) closed();
        }
        return false;
    }

  private:
    QWidget* owner() const {
        QWidget* parent = dialog_.parentWidget();
        return parent != nullptr ? parent->window() : nullptr;
    }

    // Runs before QDialog's own showEvent, which centres a dialog that was
    // never moved on purpose; a move here counts as one.
    void opened() {
        QWidget* main = owner();
        if (offset_ || dialog_.testAttribute(Qt::WA_Moved)) {
            QRect frame = dialog_.frameGeometry();
            if (offset_ && main != nullptr) {
                frame.moveTopLeft(main->frameGeometry().topLeft() + *offset_);
            }
            const QScreen* screen = main != nullptr ? main->screen() : dialog_.screen();
            if (screen != nullptr)
                frame.moveTopLeft(env::keptInside(frame, screen->availableGeometry()));
            dialog_.move(frame.topLeft());
        }
        if (QWidget* field = firstField_()) field->setFocus(Qt::TabFocusReason);
        ok_.setDefault(true);
    }

    void closed() {
        if (const QWidget* main = owner()) {
            offset_ = dialog_.frameGeometry().topLeft() - main->frameGeometry().topLeft();
        }
    }

    QDialog& dialog_;
    std::function<QWidget*()> firstField_;
    QPushButton& ok_;
    std::optional<QPoint> offset_;  // from the main window's corner, when last closed
};

}  // namespace

void openFresh(QDialog& dialog, std::function<QWidget*()> firstField, QPushButton& ok) {
    new Opening(dialog, std::move(firstField), ok);  // the dialog owns it
}

}  // namespace orlenta
