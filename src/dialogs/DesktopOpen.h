#pragma once

// Every web page, new mail and local file the program opens goes to the
// desktop's programs through here. When none takes it, the user is told
// where it is, so that it can be opened by hand.

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace orlenta {

// When no program takes the address: a message over parent (or over no
// window once parent is gone) that names the web address, the mail address
// or the local file.
void openInDesktop(QWidget* parent, const QUrl& url);

// The same, but the caller tells the user in its own words.
using NoProgram = std::function<void()>;
void openInDesktop(const QUrl& url, NoProgram noProgram);

// The text of that message.
QString noProgramText(const QUrl& url);

// By default an address goes to QDesktopServices, which knows only whether
// xdg-open could be started. The program itself calls this once at start:
// from then on xdg-open is run directly and its answer waited for without
// blocking, so that a desktop without a browser or mail program is noticed
// too; QDesktopServices only where there is no xdg-open. Tests keep the
// default, so that QDesktopServices' URL handlers see every address.
void waitForXdgOpen();

}  // namespace orlenta
