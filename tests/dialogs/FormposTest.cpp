// The window geometry store: clamps on restore, round trips, the rest of the
// file, and the file dialogs' starting folder.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "TestEnvironment.h"
#include "env/Environment.h"
#include "env/Formpos.h"
#include "env/IniFile.h"
#include "image/Errors.h"

using namespace orlenta;

namespace {

// Serves both as object name of the test windows and as section name in the ini file. The store
// finds a window's section by its object name, so the two must stay the same string.
const QString kSection = QStringLiteral("Fenster");

// A failed open is recorded by QVERIFY, which returns from this helper only. The file is closed
// when the helper ends, so the content is on disk before the store reads it.
void writeFile(const QString& name, const QByteArray& content) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails in the
// normal way. Opened without the Text flag, the bytes arrive with their line ends untouched.
QByteArray readFile(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Left, top, width, height as the store sees them.
QRect storedGeometry(const QWidget& form) {
    // The position is that of the frame's corner, the size that of the area inside the frame. With
    // a frame around the window the result is therefore no rectangle on the screen, only four
    // values side by side.
    return {form.frameGeometry().topLeft(), form.size()};
}

}  // namespace

// The windows here are moved and resized but never shown, so their geometry is exactly what a test
// or the store set. Screen, free area and frame are passed in as arguments, which keeps the
// expected numbers independent of the machine.
class FormposTest : public QObject {
    Q_OBJECT

  private:
    // Deletes the folder with all files in it when the test object goes.
    QTemporaryDir root_;
    QString ini_;

  private slots:
    void initTestCase() {
        // Checked first, because the environment and the ini path below are built on this folder.
        // A failure here keeps the tests from running.
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
        ini_ = root_.path() + "/geometrie.ini";
    }
    // Runs before each test function and each data row, so no row sees values stored by the one
    // before. Removing a file that does not exist just returns false.
    void init() { QFile::remove(ini_); }

    void restoreClampsToThePrimaryScreen_data() {
        QTest::addColumn<QByteArray>("section");  // lines of the window's section, or none
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("designed");
        QTest::addColumn<QRect>("restored");

        // The limits follow from this size: 1920 - 32 = 1888 across and 1080 - 32 = 1048 down, for
        // the size as well as for the corner.
        const QSize fullHd(1920, 1080);
        const QRect designed(10, 20, 200, 100);
        QTest::newRow("inside the limits")
            << QByteArray("Width=400\nHeight=300\nLeft=100\nTop=50\n") << fullHd << designed
            << QRect(100, 50, 400, 300);
        QTest::newRow("no section keeps the design")
            << QByteArray() << fullHd << designed << designed;
        QTest::newRow("missing keys keep the design")
            << QByteArray("Width=400\n") << fullHd << designed << QRect(10, 20, 400, 100);
        // An unreadable value counts as a missing one, also an empty one, a fraction and a
        // hexadecimal number. None of them is read in part, such as 1.5 as 1.
        QTest::newRow("values that are no numbers keep the design")
            << QByteArray("Width=breit\nHeight=\nLeft=1.5\nTop=0x10\n") << fullHd << designed
            << designed;
        // A stored 0 must not be taken for a missing key: the corner goes to 0, 0 and not to the
        // design's 10, 20, while the size grows to the least 32.
        QTest::newRow("zeros are values") << QByteArray("Width=0\nHeight=0\nLeft=0\nTop=0\n")
                                          << fullHd << designed << QRect(0, 0, 32, 32);
        QTest::newRow("wider and higher than the screen")
            << QByteArray("Width=5000\nHeight=2000\nLeft=0\nTop=0\n") << fullHd << designed
            << QRect(0, 0, 1888, 1048);
        QTest::newRow("width 10 and height 0 grow to 32")
            << QByteArray("Width=10\nHeight=0\nLeft=0\nTop=0\n") << fullHd << designed
            << QRect(0, 0, 32, 32);
        QTest::newRow("left of the screen")
            << QByteArray("Width=400\nHeight=300\nLeft=-100\nTop=-1\n") << fullHd << designed
            << QRect(0, 0, 400, 300);
        // Only the corner is pulled back, to 32 pixels before each edge; the size stays 400 x 300,
        // so most of the window may still lie off the screen.
        QTest::newRow("corner right of and below the screen")
            << QByteArray("Width=400\nHeight=300\nLeft=5000\nTop=3000\n") << fullHd << designed
            << QRect(1888, 1048, 400, 300);
        QTest::newRow("corner just inside the edges")
            << QByteArray("Width=400\nHeight=300\nLeft=1888\nTop=1048\n") << fullHd << designed
            << QRect(1888, 1048, 400, 300);
        // With no section the designed values pass through the same clamps: left -50 becomes 0,
        // top 4000 becomes 1048, width 3000 becomes 1888, and the height of 40 is within the
        // limits.
        QTest::newRow("a design off the screen is clamped too")
            << QByteArray() << fullHd << QRect(-50, 4000, 3000, 40) << QRect(0, 1048, 1888, 40);
        // Below 64 pixels the two clamp orders part: the width ends at 32,
        // the height at the screen less 32.
        QTest::newRow("screen smaller than twice the margin")
            << QByteArray("Width=100\nHeight=100\nLeft=0\nTop=0\n") << QSize(50, 50) << designed
            << QRect(0, 0, 32, 18);
    }
    // In the row with the 50 x 50 screen the upper limit is 50 - 32 = 18, below the lower limit of
    // 32. The width is cut to 18 and then raised to 32; the height is checked against 32 first and
    // then cut to 18. Swapping either order changes that row.
    void restoreClampsToThePrimaryScreen() {
        QFETCH(QByteArray, section);
        QFETCH(QSize, screen);
        QFETCH(QRect, designed);
        QFETCH(QRect, restored);
        // Another window's section with a Width of its own comes first, so a lookup that ignored
        // the sections would find 7.
        QByteArray content = "[Andere]\nWidth=7\n";
        // An empty value leaves out the header too, so the file then has no section for this
        // window at all.
        if (!section.isEmpty()) content += "[" + kSection.toUtf8() + "]\n" + section;
        writeFile(ini_, content);

        QWidget form;
        form.setObjectName(kSection);
        form.move(designed.topLeft());
        form.resize(designed.size());
        env::RestoreFormPosition(form, ini_, screen);
        QCOMPARE(storedGeometry(form), restored);
    }

    // Then the whole window, frame and all, into the free area: shrunk where
    // it is larger, moved as little as it takes.
    void keepInsideTheAvailableArea_data() {
        QTest::addColumn<QRect>("stored");  // left, top, width, height
        QTest::addColumn<QRect>("restored");
        // A panel 24 high along the top of 1066 x 666, as 1600 x 1000 at scale 1.5.
        QTest::newRow("inside") << QRect(100, 60, 600, 400) << QRect(100, 60, 600, 400);
        // The frame adds 4 + 4 across and 26 + 4 down, so 1066 - 8 = 1058 and 642 - 30 = 612
        // remain for the window itself.
        QTest::newRow("stored at scale 1, the status line below the screen")
            << QRect(60, 80, 1500, 900) << QRect(0, 24, 1058, 612);
        // With its frame the window is 408 x 330. The area ends at 1066 and 666, which puts the
        // corner at 1066 - 408 = 658 and 666 - 330 = 336.
        QTest::newRow("past the right and bottom edges")
            << QRect(900, 500, 400, 300) << QRect(658, 336, 400, 300);
        QTest::newRow("under the panel") << QRect(10, 0, 400, 300) << QRect(10, 24, 400, 300);
    }
    void keepInsideTheAvailableArea() {
        QFETCH(QRect, stored);
        QFETCH(QRect, restored);
        QWidget form;
        form.move(stored.topLeft());
        form.resize(stored.size());
        // Left, top, right, bottom. Given by hand, since a window that was never shown has no
        // frame to measure.
        const QMargins frame(4, 26, 4, 4);
        env::KeepInside(form, QRect(0, 24, 1066, 642), frame);
        QCOMPARE(storedGeometry(form), restored);
        // The corner is already that of the frame, so only the size has to grow by the margins to
        // get the outer rectangle.
        QVERIFY(QRect(0, 24, 1066, 642).contains(QRect(form.pos(), form.size().grownBy(frame))));
    }

    void keptInsideMovesAsLittleAsItTakes_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("inside") << QRect(100, 100, 300, 200) << QPoint(100, 100);
        // The area ends at 1000 and 720, so the corner goes to 1000 - 300 = 700 and 720 - 200 =
        // 520.
        QTest::newRow("past the right and bottom") << QRect(900, 650, 300, 200) << QPoint(700, 520);
        QTest::newRow("under the panel") << QRect(-40, 5, 300, 200) << QPoint(0, 20);
        // Aligning the far edges would give -200 and -180; the near edges win, so that the top
        // left corner stays in reach. The size is left to the caller, as only a corner is
        // returned.
        QTest::newRow("larger than the area") << QRect(50, 50, 1200, 900) << QPoint(0, 20);
    }
    void keptInsideMovesAsLittleAsItTakes() {
        QFETCH(QRect, frame);
        QFETCH(QPoint, corner);
        QCOMPARE(env::keptInside(frame, QRect(0, 20, 1000, 700)), corner);
    }

    void saveWritesTheFourValuesAndRestoreBringsThemBack() {
        QWidget saved;
        saved.setObjectName(kSection);
        saved.move(120, 80);
        saved.resize(640, 480);
        env::SaveFormPosition(saved, ini_);

        const env::IniFile ini(ini_);
        // Into a new file the keys go in this order, and nothing else is written to the section.
        QCOMPARE(ini.sectionKeys(kSection), QStringList({"Width", "Height", "Left", "Top"}));
        // The default of -1 shows up if the key is missing.
        QCOMPARE(ini.readInteger(kSection, "Left", -1), 120);

        // A second window without a geometry of its own, so the values can only come from the
        // file. They lie inside the limits, and the clamps leave them alone.
        QWidget restored;
        restored.setObjectName(kSection);
        env::RestoreFormPosition(restored, ini_, QSize(1920, 1080));
        QCOMPARE(storedGeometry(restored), QRect(120, 80, 640, 480));
    }

    void saveKeepsTheRestOfTheFile() {
        // Holds what a rewrite could lose: a comment line, a key with a space in it, a blank line,
        // and a foreign key within the window's own section.
        const QByteArray before =
            "; Einstellungen des Programms\n[Einstellungen]\nGrenzwert=40\nGanze Zeile=1\n\n"
            "[Fenster]\nWidth=1\nHeight=2\nLeft=3\nTop=4\nAnderes=5\n";
        writeFile(ini_, before);
        QWidget form;
        form.setObjectName(kSection);
        form.move(10, 11);
        form.resize(300, 200);
        env::SaveFormPosition(form, ini_);

        // Compared byte for byte: the four values are replaced where they stand, and the order of
        // lines is kept.
        QCOMPARE(readFile(ini_),
                 QByteArray("; Einstellungen des Programms\n[Einstellungen]\nGrenzwert=40\n"
                            "Ganze Zeile=1\n\n[Fenster]\nWidth=300\nHeight=200\nLeft=10\nTop=11\n"
                            "Anderes=5\n"));
    }

    void saveFailureReachesTheCaller() {
        QVERIFY(QDir().mkpath(ini_));  // a folder where the file should be
        QWidget form;
        form.setObjectName(kSection);
        QVERIFY_THROWS_EXCEPTION(UserError, env::SaveFormPosition(form, ini_));
        // The folder has to go here, because the QFile::remove in init() does not remove folders
        // and the next test uses the same path.
        QVERIFY(QDir(ini_).removeRecursively());
    }

    void programIniFileIsTheDefault() {
        QWidget form;
        form.setObjectName(kSection);
        form.move(30, 40);
        form.resize(100, 90);
        env::SaveFormPosition(form);
        const env::IniFile ini(env::environment().programIniFile());
        QCOMPARE(ini.readInteger(kSection, "Top", -1), 40);
        // init() clears only ini_, so this file is removed by the test that wrote it.
        QFile::remove(env::environment().programIniFile());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(FormposTest)
#include "FormposTest.moc"
