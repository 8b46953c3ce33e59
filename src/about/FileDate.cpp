#include "about/FileDate.h"

#include <QFileInfo>

namespace orlenta {

namespace {

// Qt's long time formats end in the time zone ("HH:mm:ss t"), which a time
// format of the desktops the program comes from never shows.
QString withoutTimeZone(const QString& format) {
    QString kept;
    bool quoted = false;
    for (const QChar ch : format) {
        if (ch == u'\'') quoted = !quoted;
        if (!quoted && ch == u't') {
            while (!kept.isEmpty() && kept.back().isSpace())
                kept.chop(1);
            continue;
        }
        kept += ch;
    }
    return kept.trimmed();
}

QTime toFileDatePrecision(QTime time) {
    return {time.hour(), time.minute(), time.second() / 2 * 2};
}

}  // namespace

QString fileDateText(const QDateTime& lastWrite, const QLocale& locale) {
    const QDate date = lastWrite.date();
    const QTime time = toFileDatePrecision(lastWrite.time());
    const QString dateText = locale.toString(date, QLocale::ShortFormat);
    if (time == QTime(0, 0)) return dateText;
    return dateText + u' ' + locale.toString(time, withoutTimeZone(locale.timeFormat()));
}

QDateTime lastWriteTime(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return {};
    return file.lastModified().toLocalTime();
}

}  // namespace orlenta
