/*
 * Watches the application's events to know when the picture was painted, when a modal dialog needs
 * answering and when the event loop has run dry. The event filter counts events, marks paints of
 * the picture area and queues one answer for a dialog that paints. The wait pumps the loop and
 * compares that count before and after each pass. An application object must exist before a driver
 * is built, since the filter is installed on it.
 */
#include "WindowDriver.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

namespace orlenta::bench {

namespace {

// The exception text in waitUntilPaintedAndIdle says "a minute", so change both together.
constexpr int kPatienceMs = 60'000;

// isAncestorOf is false for the widget itself, hence the comparison, and also across windows, so a
// dialog parented to the area does not count as inside it.
bool isInside(const QWidget& widget, const QWidget& area) {
    return &widget == &area || area.isAncestorOf(&widget);
}

}  // namespace

WindowDriver::WindowDriver() {
    qApp->installEventFilter(this);
}

WindowDriver::~WindowDriver() {
    qApp->removeEventFilter(this);
}

QStringList WindowDriver::takeErrors() {
    QStringList errors;
    errors.swap(errors_);
    return errors;
}

bool WindowDriver::eventFilter(QObject* watched, QEvent* event) {
    // Counted before any return, as the idle test needs other events than paints too.
    ++events_;
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    const auto& widget = static_cast<const QWidget&>(*watched);
    const QWidget* pictureArea = window_ != nullptr ? window_->centralWidget() : nullptr;
    if (pictureArea != nullptr && isInside(widget, *pictureArea)) {
        painted_ = true;
        return false;
    }
    // A user answers a dialog only once it shows; the answer goes through the
    // dialog's own event loop, after this paint has reached the screen.
    QWidget* modal = QApplication::activeModalWidget();
    // Further paints of the same dialog queue no second answer while one is pending.
    if (modal != nullptr && modal != answering_ && isInside(widget, *modal)) {
        answering_ = modal;
        QMetaObject::invokeMethod(
            this, [this, dialog = QPointer<QWidget>(modal)] { answer(dialog); },
            Qt::QueuedConnection);
    }
    return false;
}

void WindowDriver::answer(const QPointer<QWidget>& modal) {
    // Cleared before answering: a click or accept may open another dialog and block in its loop,
    // and that one must get its own answer.
    answering_ = nullptr;
    if (modal == nullptr || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (box->icon() == QMessageBox::Critical) errors_.append(box->text());
        // The first matching entry whose button the box has wins; otherwise the default button is
        // used.
        for (const auto& [textStart, answer] : boxAnswers_) {
            if (QAbstractButton* button = box->button(answer);
                button != nullptr && box->text().startsWith(textStart)) {
                button->click();
                return;
            }
        }
        if (QPushButton* button = box->defaultButton()) {
            button->click();
        } else {
            box->done(0);
        }
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        if (fileNames_.isEmpty()) {
            errors_.append(QStringLiteral("unexpected file dialog: ") + files->windowTitle());
            files->reject();
        } else {
            // Typed, as a selection in the file views would win over it.
            for (auto* view : files->findChildren<QAbstractItemView*>()) {
                if (view->selectionModel() != nullptr) view->selectionModel()->clear();
            }
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(fileNames_.takeFirst());
            static_cast<QDialog*>(files)->accept();  // QFileDialog hides it, but it is virtual
        }
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        // Enter: the default button, which is OK in every dialog of the menu.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // The search is recursive, so buttons belonging to a child window are passed over.
            if (button->isDefault() && button->window() == dialog) {
                button->click();
                return;
            }
        }
        dialog->accept();
    }
}

void WindowDriver::waitUntilPaintedAndIdle() {
    bool late = false;
    QTimer patience;
    patience.setSingleShot(true);
    connect(&patience, &QTimer::timeout, this, [&late] { late = true; });
    patience.start(kPatienceMs);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (;;) {
        const std::uint64_t before = events_;
        dispatcher->processEvents(QEventLoop::AllEvents);
        if (late) throw std::runtime_error("the picture was not painted within a minute");
        // With 40 events before and 43 after, another pass follows; 43 and 43 means idle.
        if (events_ != before) continue;
        if (painted_) return;
        // Nothing to do yet; sleep until something arrives (a timer, say).
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace orlenta::bench
