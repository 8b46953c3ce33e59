// The info dialog under the offscreen platform: its texts in German and
// English, the labels of each show, the file date, the two links.

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "TestEnvironment.h"
#include "about/ArchiveNames.h"
#include "about/FileDate.h"
#include "about/Info.h"
#include "about/InfoTexts.h"
#include "env/Environment.h"
#include "env/FileVersion.h"

using namespace orlenta;

// Takes the addresses the dialog hands to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    // In the order of the clicks, which linksGoToTheDesktop relies on.
    QList<QUrl> opened;
  public slots:
    // QDesktopServices calls this by its name "open" through the meta-object system, so it must
    // remain a slot of that name taking one QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// Finds a control by its object name, first as a label, then as a push button. The name must
// belong to one of these two kinds, because the second lookup's result is used without a check.
QString text(const TInfoDialog& dialog, const char* control) {
    if (auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(control))) return label->text();
    return dialog.findChild<QPushButton*>(QString::fromLatin1(control))->text();
}

QString hint(const TInfoDialog& dialog, const char* control) {
    return dialog.findChild<QWidget*>(QString::fromLatin1(control))->toolTip();
}

}  // namespace

// The tests share one environment, set up once in a temporary folder, and one recorder for opened
// links. Most create their own dialog with an explicit locale, so the results do not depend on the
// language of the machine.
class InfoDialogTest : public QObject {
    Q_OBJECT

  private:
    // A member, so that the folder lives as long as the tests that use the environment inside it.
    QTemporaryDir root_;
    UrlRecorder recorder_;

    // Sets the modification time that the dialog shows as the program's date. ReadWrite creates
    // the file if it does not exist yet, and setFileTime needs it open. A failing QVERIFY here
    // leaves only this helper: the calling test is marked as failed but runs on.
    static void setProgramFileTime(const QDateTime& time) {
        QFile program(env::environment().executablePath());
        QVERIFY(program.open(QIODevice::ReadWrite));
        QVERIFY(program.setFileTime(time, QFileDevice::FileModificationTime));
    }

  private slots:
    void initTestCase() {
        // A failure in initTestCase makes Qt Test skip the test functions, so none runs without
        // its folder.
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
        // The window title checked in labelsAreFreshAtEveryShow ends in this name.
        QCoreApplication::setApplicationName(QStringLiteral("Orlenta Ruzaruvazovizadud"));
        // Without these handlers a click on a link button would start the real browser or mail
        // program.
        for (const char* scheme : {"https", "http", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &recorder_, "open");
    }
    // The handlers point to recorder_, which goes away with this object, so they are removed
    // first.
    void cleanupTestCase() {
        for (const char* scheme : {"https", "http", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // The language decides, not the country: Austria and Switzerland get German like Germany,
    // while French, which has no texts of its own, gets English.
    void textsFollowTheUserLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("german");
        QTest::newRow("Germany") << "de_DE" << true;
        QTest::newRow("Austria") << "de_AT" << true;
        QTest::newRow("Switzerland") << "de_CH" << true;
        QTest::newRow("United States") << "en_US" << false;
        QTest::newRow("France") << "fr_FR" << false;
    }
    void textsFollowTheUserLanguage() {
        QFETCH(QString, locale);
        QFETCH(bool, german);
        const TInfoDialog dialog(nullptr, QLocale(locale));

        const QStringList captions = {text(dialog, "getnewversion"), text(dialog, "homepagebut"),
                                      text(dialog, "emailbut")};
        const InfoTexts& texts = dialog.texts();
        // The order must match the English list below, which is compared as a whole; the German
        // branch relies on TextFrom being first.
        const QStringList nine = {
            texts.TextFrom,        texts.TextInfoAbout,    texts.TextUpdateQuestion,
            texts.TextUnzipFailed, texts.TextSaveFilter,   texts.TextDownloadProgress,
            texts.TextInstallHint, texts.TextConnectError, texts.TextNoNewer};
        if (german) {
            QCOMPARE(captions, QStringList({"&Neue Version", "&Homepage", "&Mail schreiben"}));
            // The trailing space counts, because the date follows directly, as in "vom 05.03.24".
            QCOMPARE(nine.first(), QString("vom "));
            // Each %f is a placeholder that takes a version number as text, and \r breaks the
            // line.
            QCOMPARE(texts.TextUpdateQuestion,
                     QString("Version %f, auf dem Server ist %f.\rAktualisieren?"));
            QCOMPARE(texts.TextNoNewer,
                     QString("Derzeit befindet sich keine aktuellere Version auf dem Server"));
            QCOMPARE(texts.cancelCaption, QString("Abbrechen"));
        } else {
            // The two this program adds, beside the nine it was given.
            QCOMPARE(texts.TextChecksumMismatch,
                     QString("The downloaded file does not match its checksum on the server and "
                             "was deleted."));
            QCOMPARE(texts.cancelCaption, QString("Cancel"));
            QCOMPARE(captions, QStringList({"&Get new version", "Visit &homepage", "Send &email"}));
            QCOMPARE(nine, QStringList({"from : ", "Info about ",
                                        "Version %f, on the Server you find %f.\rdo you want to "
                                        "upgrade?",
                                        "ZIP Decompressor can not be started!",
                                        "Anything (*.*)|*.*", "%d of %d Bytes downloaded",
                                        "Installed version %f\rVersion on the Server "
                                        "%f\rPlease close now this program.\rafter that pleas "
                                        "unzip the files of the zip archive in the installation "
                                        "folder",
                                        "Error when connecting the server!",
                                        "You have the actual version installed!"}));
        }
        // Longer captions and wider fonts move the buttons along, never cut them.
        int right = 0;
        // Walks the buttons from left to right. Each must be at least as wide as its size hint and
        // start beyond the last pixel of the one before: a button at x 10 with width 80 ends at
        // 89, so the next may start at 90. Starting from 0 also keeps the first button off the
        // dialog's edge.
        for (const char* name : {"okbut", "getnewversion", "homepagebut", "emailbut"}) {
            const auto* button = dialog.findChild<QPushButton*>(name);
            QVERIFY2(button->width() >= button->sizeHint().width(), name);
            QVERIFY2(button->x() > right, name);
            right = button->geometry().right();
        }
        QVERIFY(right < dialog.width());
        // No English for these.
        QCOMPARE(text(dialog, "okbut"), QString("&OK"));
        QCOMPARE(hint(dialog, "getnewversion"),
                 QString("Holt eine neue Version dieses Programmes über das Internet"));
        QCOMPARE(hint(dialog, "homepagebut"), QString("Springt zur Homepage des Autors"));
        QCOMPARE(hint(dialog, "emailbut"), QString("Schreibt E-Mail an den Autor"));
        QCOMPARE(hint(dialog, "versionlabel"),
                 QString("Geben Sie diese Informationen bei Kontaktaufnahme an"));
        QCOMPARE(hint(dialog, "datumlabel"), QString("Speicherdatum dieser Version"));
        QCOMPARE(hint(dialog, "copyrightlabel"), QString("Der Programmierer dieses Programmes"));
        QCOMPARE(hint(dialog, "homepagelabel"), QString("Die Homepage mit interessanten Themen"));
    }

    void labelsAreFreshAtEveryShow() {
        // The odd second is deliberate: 14:23:11 must appear as 14:23:10 below.
        setProgramFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 23, 11)));
        TInfoDialog dialog(nullptr, QLocale("de_DE"));
        // Before the first show the label still holds its placeholder; the version is filled in by
        // showing the dialog.
        QCOMPARE(text(dialog, "versionlabel"), QString("version"));

        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Info über Orlenta Ruzaruvazovizadud"));
        QCOMPARE(text(dialog, "versionlabel"), "Version : " + *env::FileVersionText());
        // The label shows the web address without its last character.
        QCOMPARE(text(dialog, "homepagelabel"), "Homepage: " + QString(ORLENTA_WEBSITE).chopped(1));
        QCOMPARE(text(dialog, "datumlabel"), QString("vom 05.03.24 14:23:10"));
        dialog.move(123, 77);
        // Read back instead of assuming 123, 77, so the later comparison holds even if the
        // platform adjusts the position.
        const QPoint place = dialog.pos();

        dialog.findChild<QPushButton*>("okbut")->click();
        QVERIFY(!dialog.isVisible());
        // The file changes while the same dialog is hidden, so a date read once in the constructor
        // would fail the next check. One second past midnight rounds down to midnight, which is
        // shown as the date alone.
        setProgramFileTime(QDateTime(QDate(2025, 12, 31), QTime(0, 0, 1)));
        dialog.show();
        QCOMPARE(text(dialog, "datumlabel"), QString("vom 31.12.25"));
        // Closing and showing again must keep the place to which the user moved the window.
        QCOMPARE(dialog.pos(), place);
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }

    // Seconds are rounded down to an even number, never up: 11.999 becomes 10. The time is left
    // out when the rounded value is midnight, so 00:00:01 shows only the date and 00:00:02 is the
    // first time of day to appear. Date and time follow the locale's short style, with seconds
    // added.
    void fileDateHasTwoSecondPrecision_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("written");
        QTest::addColumn<QString>("shown");
        const QDate day(2024, 3, 5);
        QTest::newRow("odd second")
            << "de_DE" << QDateTime(day, QTime(14, 23, 11, 999)) << "05.03.24 14:23:10";
        QTest::newRow("even second")
            << "de_DE" << QDateTime(day, QTime(14, 23, 10)) << "05.03.24 14:23:10";
        QTest::newRow("midnight") << "de_DE" << QDateTime(day, QTime(0, 0)) << "05.03.24";
        QTest::newRow("one second past midnight")
            << "de_DE" << QDateTime(day, QTime(0, 0, 1)) << "05.03.24";
        QTest::newRow("two seconds past midnight")
            << "de_DE" << QDateTime(day, QTime(0, 0, 2)) << "05.03.24 00:00:02";
        QTest::newRow("United States")
            << "en_US" << QDateTime(day, QTime(14, 23, 11)) << "3/5/24 2:23:10 PM";
    }
    void fileDateHasTwoSecondPrecision() {
        QFETCH(QString, locale);
        QFETCH(QDateTime, written);
        QFETCH(QString, shown);
        QCOMPARE(fileDateText(written, QLocale(locale)), shown);
    }

    void linksGoToTheDesktop() {
        TInfoDialog dialog;
        // The recorder serves the whole test run, so earlier addresses are dropped before
        // counting.
        recorder_.opened.clear();
        dialog.findChild<QPushButton*>("homepagebut")->click();
        dialog.findChild<QPushButton*>("emailbut")->click();
        QCOMPARE(recorder_.opened.size(), 2);
        QCOMPARE(recorder_.opened[0], QUrl(QString(ORLENTA_WEBSITE).chopped(1)));
        QCOMPARE(recorder_.opened[1].scheme(), QString("mailto"));
        // QUrl::path() returns decoded text, so the quotes, space and angle brackets compare as
        // plain characters even if the address was percent-encoded.
        QCOMPARE(recorder_.opened[1].path(), QString("\"Quendra\" <info@quendra.example>"));
    }

    // The folder is dropped, A to Z are lowered and the extension is replaced. Ä stays as it is,
    // since only ASCII letters change. Only the last dot of the file name counts, so a.tar.gz
    // gives a.tar.zip, and a dot in a folder name is no extension: /x.y/prog gives prog.zip.
    void archiveNamesFollowTheProgramFile_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("zipname");
        QTest::addColumn<QString>("versionFile");
        QTest::newRow("ours") << "/opt/bin/orlenta-bildverbesserer"
                              << "orlenta-bildverbesserer.zip"
                              << "orlenta-bildverbesserer.ver";
        QTest::newRow("extension replaced") << "/x/VuzuRuve.exe"
                                            << "vuzuruve.zip"
                                            << "vuzuruve.ver";
        QTest::newRow("only A to Z lowered") << "/x/ÄRGER.Bin"
                                             << "Ärger.zip"
                                             << "Ärger.ver";
        QTest::newRow("dot in a folder") << "/x.y/prog"
                                         << "prog.zip"
                                         << "prog.ver";
        QTest::newRow("two dots") << "/x/a.tar.gz"
                                  << "a.tar.zip"
                                  << "a.tar.ver";
    }
    void archiveNamesFollowTheProgramFile() {
        QFETCH(QString, program);
        QFETCH(QString, zipname);
        QFETCH(QString, versionFile);
        QCOMPARE(zipNameOf(program), zipname);
        // The version file's name is derived from the archive's name, so both share the same
        // lowered stem.
        QCOMPARE(ChangeFileExt(zipNameOf(program), ".ver"), versionFile);
    }

    void dialogNamesItsArchiveAfterTheProgram() {
        const TInfoDialog dialog;
        // The name comes from the executable path that initialiseTestEnvironment set, not from the
        // running test program.
        QCOMPARE(dialog.zipname(), QString("orlenta-bildverbesserer.zip"));
    }

    // Two decimals are always written, with the locale's decimal sign: 1.0 becomes 1,00 in German.
    // Thousands are not grouped, so 1234.5 gives 1234,50 and not 1.234,50.
    void numbersInTheUsersFormat_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("German") << "de_DE" << 1.03 << "1,03";
        QTest::newRow("English") << "en_US" << 1.03 << "1.03";
        QTest::newRow("whole") << "de_DE" << 1.0 << "1,00";
        QTest::newRow("no group separator") << "de_DE" << 1234.5 << "1234,50";
    }
    void numbersInTheUsersFormat() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(fixedTwo(value, QLocale(locale)), shown);
        // The values replace the %f marks in order and as ready text, not as printf would format
        // them: with 1,03 the result is "Version 1,03, auf dem Server ist 2."
        QCOMPARE(fillIn("Version %f, auf dem Server ist %f.", {shown, "2"}),
                 "Version " + shown + ", auf dem Server ist 2.");
    }
};

// Creates a QApplication, which widgets need before the first dialog is built.
QTEST_MAIN(InfoDialogTest)
#include "InfoDialogTest.moc"
