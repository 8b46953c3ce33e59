#include "env/Formpos.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <optional>

#include "env/Environment.h"
#include "env/FileLock.h"
#include "env/IniFile.h"

namespace orlenta::env {

namespace {

const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");

// Neither smaller windows nor corners nearer the screen's edges than this.
constexpr int kMargin = 32;

// The value, when the key holds a whole number.
std::optional<int> readValue(const IniFile& ini, const QString& section, const QString& key) {
    const int value = ini.readInteger(section, key, 0);
    if (value != 0) return value;
    // A stored 0 reads as 0 whatever the default; a missing key does not.
    if (ini.readInteger(section, key, 1) == 0) return 0;
    return std::nullopt;
}

// Only real changes touch the window: one that was never placed or sized
// stays free for the desktop to place and size.
void setWidth(QWidget& form, int width) {
    if (width != form.width()) form.resize(width, form.height());
}
void setHeight(QWidget& form, int height) {
    if (height != form.height()) form.resize(form.width(), height);
}
void setLeft(QWidget& form, int left) {
    if (left != form.x()) form.move(left, form.y());
}
void setTop(QWidget& form, int top) {
    if (top != form.y()) form.move(form.x(), top);
}

QSize primaryScreenSize() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().size();
    // Without a screen there is nothing to keep the window on.
    constexpr int unbounded = std::numeric_limits<int>::max() / 2;
    return {unbounded, unbounded};
}

// Before a window is first shown its frame is not known: a title bar a
// little higher than a line of text and thin borders are taken, more than
// window managers commonly draw.
constexpr int kTitleRoom = 12;
constexpr int kBorder = 4;

QMargins frameOf(const QWidget& form) {
    const QRect outer = form.frameGeometry();
    const QRect inner = form.geometry();
    if (outer != inner) {
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
    const int title = QFontMetrics(QApplication::font()).height() + kTitleRoom;
    return {kBorder, title, kBorder, kBorder};
}

}  // namespace

void SaveFormPosition(const QWidget& form) {
    SaveFormPosition(form, environment().programIniFile());
}

void SaveFormPosition(const QWidget& form, const QString& iniFile) {
    // Another copy of the program may be closing too: its sections stay.
    const FileLock lock(iniFile);
    IniFile ini(iniFile);
    const QString section = form.objectName();
    const QPoint corner = form.frameGeometry().topLeft();
    ini.writeInteger(section, kWidth, form.width());
    ini.writeInteger(section, kHeight, form.height());
    ini.writeInteger(section, kLeft, corner.x());
    ini.writeInteger(section, kTop, corner.y());
    ini.save();
}

void RestoreFormPosition(QWidget& form) {
    RestoreFormPosition(form, environment().programIniFile());
}

void RestoreFormPosition(QWidget& form, const QString& iniFile) {
    RestoreFormPosition(form, iniFile, primaryScreenSize());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        KeepInside(form, screen->availableGeometry(), frameOf(form));
    }
}

void KeepInside(QWidget& form, const QRect& area, const QMargins& frame) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    setWidth(form, std::max(kMargin, std::min(form.width(), area.width() - frameWidth)));
    setHeight(form, std::max(kMargin, std::min(form.height(), area.height() - frameHeight)));
    const QRect outer(form.pos(), form.size().grownBy(frame));
    const QPoint corner = keptInside(outer, area);
    setLeft(form, corner.x());
    setTop(form, corner.y());
}

QPoint keptInside(const QRect& frame, const QRect& area) {
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

void RestoreFormPosition(QWidget& form, const QString& iniFile, QSize screen) {
    const IniFile ini(iniFile);
    const QString section = form.objectName();

    // Each step reads back what the window made of the one before. The width
    // is limited by the screen first and raised to the margin last; the
    // height the other way round.
    if (const auto width = readValue(ini, section, kWidth)) form.resize(*width, form.height());
    setWidth(form, std::min(screen.width() - kMargin, form.width()));
    setWidth(form, std::max(form.width(), kMargin));

    if (const auto height = readValue(ini, section, kHeight)) form.resize(form.width(), *height);
    setHeight(form, std::max(form.height(), kMargin));
    setHeight(form, std::min(screen.height() - kMargin, form.height()));

    if (const auto left = readValue(ini, section, kLeft)) form.move(*left, form.y());
    setLeft(form, std::max(form.x(), 0));
    setLeft(form, std::min(form.x(), screen.width() - kMargin));

    if (const auto top = readValue(ini, section, kTop)) form.move(form.x(), *top);
    setTop(form, std::max(form.y(), 0));
    setTop(form, std::min(form.y(), screen.height() - kMargin));
}

}  // namespace orlenta::env
