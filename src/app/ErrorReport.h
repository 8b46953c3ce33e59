#pragma once

// The application's default error report: an error that a command does not
// handle itself ends the command and is shown in a modal message box with its
// text; the program goes on.

#include <QApplication>
#include <QString>
#include <exception>
#include <new>
#include <utility>

#include "env/SettingsFile.h"

class QWidget;

namespace orlenta {

inline constexpr char kApplicationTitle[] = "Orlenta Ruzaruvazovizadud";
inline constexpr char kOutOfMemoryText[] =
    "Zu wenig Arbeitsspeicher für diesen Befehl. Das Bild bleibt, wie es war.";

void showErrorReport(QWidget* parent, const QString& text);

// Settings that cannot be stored are reported the first time only: the
// program goes on with what it has, and every later write would fail alike.
void showSettingsStoreError(QWidget* parent, const QString& text);

// Runs a handler; whatever it throws becomes the error report.
template <class Handler>
void runHandler(QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::bad_alloc&) {
        showErrorReport(parent, QString::fromUtf8(kOutOfMemoryText));
    } catch (const env::SettingsStoreError& e) {
        showSettingsStoreError(parent, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        showErrorReport(parent, QString::fromUtf8(e.what()));
    }
}

// Catches what escapes an event handler anywhere, as a last resort.
class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace orlenta
