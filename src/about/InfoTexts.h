#pragma once

// The texts of the info dialog and the update check, German or English. The
// buttons' hints and "&OK" have no English form. In the texts '\r' stands for
// a line break; "%f" takes a version, "%d" a count (see fillIn).

#include <QLocale>
#include <QString>
#include <initializer_list>

namespace orlenta {

struct InfoTexts {
    QString TextFrom;
    QString TextInfoAbout;
    QString TextUpdateQuestion;
    QString TextUnzipFailed;
    QString TextSaveFilter;
    QString TextDownloadProgress;
    QString TextInstallHint;
    QString TextConnectError;
    QString TextNoNewer;
    QString TextChecksumMismatch;

    QString getnewversionCaption;
    QString homepagebutCaption;
    QString emailbutCaption;
    // The button of the download's progress window.
    QString cancelCaption;

    static InfoTexts german();
    // For every user language other than German.
    static InfoTexts english();
};

// The pattern with each "%f" or "%d" replaced by the next value in turn.
QString fillIn(const QString& pattern, std::initializer_list<QString> values);
// A value for "%f": fixed-point, two decimals, the locale's decimal
// separator, no group separators.
QString fixedTwo(double value, const QLocale& locale);
// A value for "%d".
QString decimal(qint64 value);

// A message text as a message box shows it: '\r' becomes a line break.
QString asShown(QString text);

}  // namespace orlenta
