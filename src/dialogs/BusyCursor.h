#pragma once

#include <QApplication>

namespace orlenta {

// The hourglass while an operation runs; restored on every path out, errors
// included, so a failed operation never leaves it stuck.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace orlenta
