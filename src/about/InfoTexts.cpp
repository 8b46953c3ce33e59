#include "about/InfoTexts.h"

namespace orlenta {

InfoTexts InfoTexts::german() {
    return {
        .TextFrom = QStringLiteral("vom "),
        .TextInfoAbout = QStringLiteral("Info über "),
        .TextUpdateQuestion = QStringLiteral("Version %f, auf dem Server ist %f.\rAktualisieren?"),
        .TextUnzipFailed = QStringLiteral("ZIP Entpacker kann nicht geöffnet werden !"),
        .TextSaveFilter = QStringLiteral("Alles (*.*)|*.*"),
        .TextDownloadProgress = QStringLiteral("Heruntergeladen %d von %d Bytes"),
        .TextInstallHint = QStringLiteral(
            "Installierte Version %f\rVersion auf dem Server %f\rBitte beenden Sie nun zuerst "
            "dieses Programm.\rDanach entpacken Sie nun die Dateien im Zip Archiv in ihr "
            "Programmverzeichnis"),
        .TextConnectError = QStringLiteral("Problem beim Verbinden mit dem Server"),
        .TextNoNewer =
            QStringLiteral("Derzeit befindet sich keine aktuellere Version auf dem Server"),
        .TextChecksumMismatch = QStringLiteral(
            "Die heruntergeladene Datei stimmt nicht mit ihrer Prüfsumme auf dem Server überein "
            "und wurde gelöscht."),
        .getnewversionCaption = QStringLiteral("&Neue Version"),
        .homepagebutCaption = QStringLiteral("&Homepage"),
        .emailbutCaption = QStringLiteral("&Mail schreiben"),
        .cancelCaption = QStringLiteral("Abbrechen"),
    };
}

InfoTexts InfoTexts::english() {
    return {
        .TextFrom = QStringLiteral("from : "),
        .TextInfoAbout = QStringLiteral("Info about "),
        .TextUpdateQuestion =
            QStringLiteral("Version %f, on the Server you find %f.\rdo you want to upgrade?"),
        .TextUnzipFailed = QStringLiteral("ZIP Decompressor can not be started!"),
        .TextSaveFilter = QStringLiteral("Anything (*.*)|*.*"),
        .TextDownloadProgress = QStringLiteral("%d of %d Bytes downloaded"),
        .TextInstallHint = QStringLiteral(
            "Installed version %f\rVersion on the Server %f\rPlease close now this "
            "program.\rafter that pleas unzip the files of the zip archive in the installation "
            "folder"),
        .TextConnectError = QStringLiteral("Error when connecting the server!"),
        .TextNoNewer = QStringLiteral("You have the actual version installed!"),
        .TextChecksumMismatch = QStringLiteral(
            "The downloaded file does not match its checksum on the server and was deleted."),
        .getnewversionCaption = QStringLiteral("&Get new version"),
        .homepagebutCaption = QStringLiteral("Visit &homepage"),
        .emailbutCaption = QStringLiteral("Send &email"),
        .cancelCaption = QStringLiteral("Cancel"),
    };
}

// Walks the pattern once: "%d of %d Bytes downloaded" with 512 and 2048 gives "512 of 2048 Bytes
// downloaded". Inserted values are not scanned again, so a percent sign in one does no harm.
QString fillIn(const QString& pattern, std::initializer_list<QString> values) {
    QString text;
    const QString* next = values.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const bool placeholder = pattern[i] == u'%' && i + 1 < pattern.size() &&
                                 (pattern[i + 1] == u'f' || pattern[i + 1] == u'd');
        // Once the values run out, further placeholders stay in the text as written; surplus
        // values are dropped.
        if (placeholder && next != values.end()) {
            text += *next++;
            // Skips the letter after the percent sign; the loop's own step skips the sign.
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

QString fixedTwo(double value, const QLocale& locale) {
    QLocale plain = locale;
    // Without this 1234.5 would be grouped in many locales; now a German one gives 1234,50.
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', 2);
}

QString decimal(qint64 value) {
    // Independent of the locale, so byte counts appear without separators.
    return QString::number(value);
}

QString asShown(QString text) {
    return text.replace(u'\r', u'\n');
}

}  // namespace orlenta
