#pragma once

// The date of the program file as the info dialog shows it.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace orlenta {

// The last-write time (local time) at the two-second precision of a file
// date, in the locale's short date format, a blank and its long time format
// without the time zone; the time is left out when it is exactly midnight.
QString fileDateText(const QDateTime& lastWrite, const QLocale& locale);

// The last-write time of the file in local time; invalid when it cannot be read.
QDateTime lastWriteTime(const QString& path);

}  // namespace orlenta
