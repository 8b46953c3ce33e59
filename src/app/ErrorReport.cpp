/*
 * Shows errors as modal message boxes and, as the net under event delivery, turns an exception
 * that escapes a handler into such a box.
 */
#include "app/ErrorReport.h"

#include <new>

#include "dialogs/MessageBoxes.h"

namespace orlenta {

void showErrorReport(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), text);
}

void showSettingsStoreError(QWidget* parent, const QString& text) {
    // One flag serves runHandler and Application::notify alike, so a failure shown through either
    // silences the other.
    static bool shown = false;
    if (shown) return;
    shown = true;
    showErrorReport(parent, text);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        showErrorReport(activeWindow(), QStringLiteral("Zu wenig Arbeitsspeicher"));
    } catch (const env::SettingsStoreError& e) {
        showSettingsStoreError(activeWindow(), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        showErrorReport(activeWindow(), QString::fromUtf8(e.what()));
    }
    // Reached only after a caught exception: Qt learns that the event was not handled.
    return false;
}

}  // namespace orlenta
