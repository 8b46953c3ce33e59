#pragma once

class QCoreApplication;

namespace orlenta {

// The interface is German whatever the locale, Qt's standard buttons
// included; without Qt's translations installed they stay English.
void installGermanStandardButtons(QCoreApplication& application);

}  // namespace orlenta
