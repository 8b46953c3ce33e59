// The steps recorded in the real window: saved as a recipe they give
// orlenta-cli the window's pixels; taken back one by one they give the
// window's earlier pixels; recipes and defect lists run in the window.

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <map>

#include "TestEnvironment.h"
#include "app/CommandAnswers.h"
#include "app/FilePath.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SamePixels.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "commands/Recipe.h"
#include "dialogs/Maskeneinstellungen.h"
#include "image/GrayFrames.h"

using namespace orlenta;
using namespace orlenta::testing;

namespace {

using Window = TOrlentaRuzaruVazovizadud;

// The file is opened without text translation, so line ends are written exactly as given. QVERIFY
// returns only from this helper: when the file can't be opened, the failure is recorded but the
// calling test goes on.
void writeText(const QString& name, const QByteArray& text) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// An unreadable file gives an empty array, so a caller's comparison with the expected text fails
// instead of the run stopping here.
QByteArray readText(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture of the test picture's size that marks other spots as dark.
Bitmap otherReference() {
    // For example (3, 4) has the sum 7 and becomes 5, while (3, 5) has 8 and becomes 200. The two
    // levels lie far apart, so a comparison value such as 50 separates them.
    return grayBitmap(kWidth, kHeight, [](int x, int y) { return (x + y) % 7 == 0 ? 5 : 200; });
}

// The mask dialog after the given answers; the question before it, when the
// dialog has a file name already, is answered with the default (Yes) unless
// the caller queued another answer.
ModalDriver::DialogAnswer maskAnswer(std::function<void(QDialog&)> answers) {
    // The caller's answers run first and OK is clicked last, since that ends the dialog. The
    // function is moved into the lambda, which has to own it because the driver calls it later.
    return [answers = std::move(answers)](QDialog& dialog) {
        answers(dialog);
        clickOk(dialog, "okbbut");
    };
}

// One menu command each, answered the way a user would; every one changes
// the test picture.
const std::map<QString, std::function<void(ModalDriver&, Window&)>>& userSteps() {
    // The keys are the step names used in the test rows; a lookup with at() throws on a name that
    // isn't listed. An entry queues its answers before it triggers the command that asks for them.
    static const std::map<QString, std::function<void(ModalDriver&, Window&)>> steps = {
        {"pixel errors",
         [](ModalDriver& driver, Window& window) {
             driver.queueDialog(pixelErrorAnswer(2, 40, 3, "BitBtn1"));
             window.action("Pixelfehlereliminieren1")->trigger();
         }},
        {"line errors",
         [](ModalDriver& driver, Window& window) {
             driver.queueDialog(lineErrorAnswer(20, 10, "okbut"));
             window.action("Zeilenfehlereliminieren1")->trigger();
         }},
        {"row filling",
         [](ModalDriver& driver, Window& window) {
             driver.queueDialog(settingsAnswer(
                 {.grenzwert = 40, .anstieg = 8, .differenz = 16, .linksrechts = true}));
             // The settings dialog uses up the queued answer, and the filling then runs with these
             // values. Only the filling counts as a recorded step, because the tests expect one
             // recipe step for each entry.
             window.action("Grenzwert1")->trigger();
             window.action("Zeilenauffllen1")->trigger();
         }},
        {"missing pixels, simple",
         [](ModalDriver& driver, Window& window) {
             // Yes to the question about the simple method chooses it; the next entry answers No
             // to get the extended one.
             driver.queueButton(QMessageBox::Yes);
             window.action("FehlendePixels")->trigger();
         }},
        {"missing pixels, extended, marked",
         [](ModalDriver& driver, Window& window) {
             // Vorschau is switched before the repair and switched back after it, so the steps
             // that follow run as they would without this entry.
             window.action("Vorschau")->trigger();
             driver.queueButton(QMessageBox::No);
             window.action("FehlendePixels")->trigger();
             window.action("Vorschau")->trigger();
         }},
        {"mask of the working image, grown",
         [](ModalDriver& driver, Window& window) {
             driver.queueDialog(maskAnswer([](QDialog& dialog) {
                 // The mask is made at 100 and grown twice. The 7 typed afterwards must not reach
                 // the recorded step: the replay is compared with the window's pixels, which came
                 // from the mask made at 100.
                 typeInto(dialog, "vergleich", 100);
                 clickOk(dialog, "helpbut");
                 clickOk(dialog, "plusbut");
                 clickOk(dialog, "plusbut");
                 typeInto(dialog, "vergleich", 7);  // too late: the mask stands
             }));
             window.action("Maskeentfernen")->trigger();
         }},
        {"mask of a file",
         [](ModalDriver& driver, Window& window) {
             driver.queueDialog(maskAnswer([](QDialog& dialog) {
                 // The name is relative and is found because initTestCase makes the picture folder
                 // the current one. The name is committed before the comparison value is typed; 50
                 // lies between the template's levels 5 and 200.
                 dialog.findChild<QLineEdit*>("dateiname")->setText("maskenvorlage.png");
                 leaveFileName(dialog);
                 typeInto(dialog, "vergleich", 50);
             }));
             window.action("Maskeentfernen")->trigger();
         }},
        {"mask of an earlier working image",
         [](ModalDriver& driver, Window& window) {
             // This entry needs an earlier mask step in the same window, since only then does the
             // dialog hold a reference to keep.
             driver.queueButton(QMessageBox::No);  // keep the dialog's reference
             driver.queueDialog(maskAnswer([](QDialog& dialog) { clickOk(dialog, "plusbut"); }));
             window.action("Maskeentfernen")->trigger();
         }},
        {"palette", [](ModalDriver&, Window& window) { window.action("Farbpalette1")->trigger(); }},
        {"stretch", [](ModalDriver&, Window& window) { window.action("Schrfen1")->trigger(); }},
        {"rotation",
         [](ModalDriver&, Window& window) { window.action("Rotierenum90Grad1")->trigger(); }},
        {"defect list",
         [](ModalDriver& driver, Window& window) {
             driver.queueFileName(QDir::currentPath() + "/defekte.txt");
             window.action("DefektlisteAnwenden")->trigger();
         }},
    };
    return steps;
}

}  // namespace

// Drives the real main window through its menu actions and compares its pixels with those that
// orlenta-cli makes from the saved recipe. Each test builds its own window and modal driver; what
// they share is the temporary folder and the file counter. initTestCase has to run first, because
// it sets the folder in which the helpers create their files. The helpers write an input picture,
// save the window's steps and replay them on a file; the slots ending in _data supply the rows for
// the slot of the same name.
class SeriesCommandsTest : public QObject {
    Q_OBJECT

  private:
    // Owns the folder of the whole run; it and the files in it are removed when the test object is
    // destroyed.
    QTemporaryDir root_;
    // Ends with a slash, so names can be appended directly. It is empty until initTestCase has
    // run.
    QString pictures_;
    // Counts on across rows and tests and is never reset, so no two generated names are the same.
    int counter_ = 0;

    // The number is shared by all stems: if the first call gives bild1.bmp, a recipe asked for
    // next is serie2.rezept.
    QString next(const QString& stem, const QString& extension) {
        return pictures_ + QString("%1%2.%3").arg(stem).arg(++counter_).arg(extension);
    }
    // Each call writes a new file, so a test may overwrite its own picture without disturbing
    // another.
    QString userFile() {
        const QString name = next("bild", "bmp");
        writeFileAtomically(toFilePath(name), encodeBmp(damagedPicture()));
        return name;
    }

    // What orlenta-cli rezept makes of the file.
    Bitmap replayed(const QString& recipe, const QString& input, const QString& type = "bmp") {
        const QString output = next("ergebnis", type);
        QProcess cli;
        cli.start(ORLENTA_CLI, {"rezept", recipe, input, output});
        // A program that doesn't start, runs longer than 30 seconds or returns an error code gives
        // an empty bitmap. That can't equal a real picture, so the caller's comparison fails, and
        // the logged error output tells why.
        if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
            qWarning() << cli.readAllStandardError();
            return {};
        }
        return readPicture(toFilePath(output)).bitmap;
    }

    // Needs at least one recorded step, as the command is disabled without any. Whether the file
    // was really written shows only when the caller reads it.
    QString saveRecipe(ModalDriver& driver, Window& window) {
        const QString recipe = next("serie", "rezept");
        driver.queueFileName(recipe);
        window.action("RezeptSpeichern")->trigger();
        return recipe;
    }

  private slots:
    // The folder must exist before it can become the current one and before files are written to
    // it. If this slot fails, Qt Test skips the tests.
    void initTestCase() {
        QVERIFY(root_.isValid());
        pictures_ = root_.path() + "/pictures/";
        QDir().mkpath(pictures_);
        testing::initialiseTestEnvironment(root_);
        // Relative names in the dialogs are taken from the current folder.
        QDir::setCurrent(pictures_);
        writeFileAtomically(toFilePath(pictures_ + "maskenvorlage.png"),
                            encodePng(otherReference()));
        // Covers the kinds of line a list can hold here: a comment, two single pixels, a whole row
        // and a whole column.
        writeText(pictures_ + "defekte.txt", "# Kamera 1\n5 3 0\n18 11 0\nzeile 13\nspalte 2\n");
    }

    void recordedStepsReplayAndTakeBack_data() {
        // The strings are keys of userSteps(), run in the given order in one window.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("repairs, then a rotation")
            << QStringList{"pixel errors", "line errors", "rotation"};
        QTest::newRow("palette of the picture as loaded, stretch, row filling")
            << QStringList{"palette", "stretch", "row filling"};
        QTest::newRow("missing pixels around a mask")
            << QStringList{"missing pixels, simple", "mask of the working image, grown",
                           "missing pixels, extended, marked"};
        QTest::newRow("a mask of a file, a defect list, a palette after a commit")
            << QStringList{"mask of a file", "defect list", "palette"};
        // The last step keeps the reference taken by the first, while the pixel repair in between
        // has changed the working image. The recipe must therefore reproduce the mask from the
        // earlier image, not from the one the step runs on.
        QTest::newRow("a mask of an earlier working image") << QStringList{
            "mask of the working image, grown", "pixel errors", "mask of an earlier working image"};
    }
    // Runs the steps, replays them, takes all of them back, redoes them and finally branches off
    // with a new command. The pixels stored after each step serve as the reference for every
    // stage.
    void recordedStepsReplayAndTakeBack() {
        QFETCH(QStringList, steps);
        const QString file = userFile();
        ModalDriver driver;
        Window window({file});
        QVERIFY(!window.action("LetzterSchritt")->isEnabled());
        QVERIFY(!window.action("RezeptSpeichern")->isEnabled());
        const Bitmap loaded = window.workingImage();
        std::vector<Bitmap> after;
        for (const QString& step : steps) {
            const Bitmap before = window.workingImage();
            userSteps().at(step)(driver, window);
            // A step without effect would make the later checks worthless: taking it back would
            // seem to work even if nothing happened.
            QVERIFY2(!(window.workingImage() == before), qPrintable(step));
            after.push_back(window.workingImage());
        }
        QCOMPARE(driver.rejectedDialogs, QStringList());
        // Only these two questions may appear; any other box, such as a warning, fails the test
        // even if the pixels are right.
        const QStringList questions = {"Soll dieses Bild als Vorlage genommen werden",
                                       "Soll die einfache Methode genutzt werden ?"};
        for (const QString& message : driver.messages)
            QVERIFY2(questions.contains(message), qPrintable(message));

        const QString recipe = saveRecipe(driver, window);
        // One recipe step for each entry, although some entries trigger several actions.
        QCOMPARE(commands::readRecipe(toFilePath(recipe)).steps.size(),
                 static_cast<std::size_t>(steps.size()));
        QCOMPARE(commands::readRecipe(toFilePath(recipe)).whiteLevel, 255);
        // The replay starts from the file as it was loaded, so the recipe has to hold everything
        // that led to the window's image. Only the pixels are compared, since the written file may
        // hold them in another format than the window does.
        QVERIFY(testing::samePixels(replayed(recipe, file), window.workingImage()));

        QStringList captions;
        // The index is signed, so the loop can end below 0. With three steps the first pass has i
        // = 2: the status names step 3 and the pixels must be those after step 2, stored in
        // after[1]. At i = 0 the loaded picture must be back.
        for (qsizetype i = steps.size() - 1; i >= 0; --i) {
            window.action("LetzterSchritt")->trigger();
            QVERIFY(window.statusText().startsWith(QString("Schritt %1 (").arg(i + 1)));
            QVERIFY(window.statusText().endsWith(") zurückgenommen"));
            // Cuts out the text between the first brackets: "Schritt 5 (Bis zum Grenzwert
            // einfärben) zurückgenommen" gives "Bis zum Grenzwert einfärben". Prepending turns the
            // backward order round, so that captions[i] belongs to steps[i] when redoing.
            captions.prepend(window.statusText().section('(', 1).section(')', 0, 0));
            QVERIFY(testing::samePixels(window.workingImage(),
                                        i == 0 ? loaded : after[std::size_t(i - 1)]));
        }
        for (const QString& caption : captions) {
            // The status must show a readable caption, not the recipe's command word, which is in
            // small letters and may have a hyphen, as in defekte-entfernen.
            QVERIFY2(!caption.contains('-') && caption.front().isUpper(), qPrintable(caption));
        }
        // samePixels ignores how a picture is held, so the return to the palette format needs its
        // own check.
        QCOMPARE(window.displayedPicture().bitmap.format(), PixelFormat::Indexed8);
        QVERIFY(!window.action("LetzterSchritt")->isEnabled());

        // Redone one by one: the same pixels again, and the recipe follows.
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QVERIFY(window.action("SchrittWiederholen")->isEnabled());
            window.action("SchrittWiederholen")->trigger();
            QCOMPARE(window.statusText(),
                     QString("Schritt %1 (%2) wiederholt").arg(i + 1).arg(captions[i]));
            QVERIFY(testing::samePixels(window.workingImage(), after[std::size_t(i)]));
        }
        QVERIFY(!window.action("SchrittWiederholen")->isEnabled());
        // Saved anew after redoing, so this checks the recorded steps themselves and not the
        // recipe file written earlier.
        QVERIFY(
            testing::samePixels(replayed(saveRecipe(driver, window), file), window.workingImage()));

        // A new command after a step back drops the steps taken back.
        window.action("LetzterSchritt")->trigger();
        QVERIFY(window.action("SchrittWiederholen")->isEnabled());
        userSteps().at("rotation")(driver, window);
        QVERIFY(!window.action("SchrittWiederholen")->isEnabled());
        const QString recipe2 = saveRecipe(driver, window);
        // One step was taken back and one added, so the count is as before. A larger number would
        // mean that the dropped step was still recorded.
        QCOMPARE(commands::readRecipe(toFilePath(recipe2)).steps.size(),
                 static_cast<std::size_t>(steps.size()));
        QVERIFY(testing::samePixels(replayed(recipe2, file), window.workingImage()));
    }

    // A session on a 12-bit frame: its recipe is at 12 bits, with the
    // dialogs' start values scaled to them, and replays bit for bit; after
    // a colour result the later steps' levels are 8-bit ones, converted.
    void aTwelveBitSessionReplaysBitForBit() {
        // Each 8-bit level v becomes 16v plus 0 to 15, so 255 reaches at most 4095, the white
        // level. At (1, 2) the added part is 7, so level 200 gives 3207. These low bits make any
        // detour through 8 bits show up in the comparison.
        const Bitmap eightBit = reducedToEightBits(asGrayFrame(damagedPicture()));
        Bitmap deep(kWidth, kHeight, PixelFormat::Gray16);
        deep.setWhiteLevel(4095);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                deep.setGray(x, y, eightBit.gray(x, y) * 16 + (x * 5 + y) % 16);
        }
        const QString file = next("zwoelf", "pgm");
        writeFileAtomically(toFilePath(file), pgmFileBytes(deep));
        ModalDriver driver;
        Window window({file});
        // The start deviation, as the dialog shows it.
        const auto pixelErrors = [&] {
            // Chooses the third averaging button and radius 3 but leaves the deviation alone, so
            // the recipe shows which start value the dialog offered.
            driver.queueDialog([](QDialog& dialog) {
                dialog.findChild<TRadioGroup*>("mittelwert")
                    ->findChildren<QRadioButton*>()
                    .at(2)
                    ->click();
                typeInto(dialog, "radius", 3);
                clickOk(dialog, "BitBtn1");
            });
            window.action("Pixelfehlereliminieren1")->trigger();
        };
        pixelErrors();
        userSteps().at("rotation")(driver, window);
        userSteps().at("stretch")(driver, window);
        QCOMPARE(window.workingImage().whiteLevel(), 4095);
        const QString recipe = saveRecipe(driver, window);
        // The start deviation of 64 at 255 is scaled to the frame: 64 * 4095 / 255 is about
        // 1027.8, written as 1028.
        QCOMPARE(readText(recipe),
                 QByteArray("orlenta-rezept 1\nweisswert 4095\n"
                            "pixelfehler --mittelwert 2 --radius 3 "
                            "--abweichung 1028\nrotieren\nhelligkeit-strecken\n"));
        // Compared directly and through a PGM file, because samePixels goes by 24-bit pixels and
        // would not see differences in the low bits.
        QVERIFY(replayed(recipe, file, "pgm") == window.workingImage());

        // From here on the working image is a colour one, so the same dialog now starts at 64. The
        // recipe keeps its one white level of 4095, so this last step must again be written as
        // 1028.
        userSteps().at("palette")(driver, window);
        pixelErrors();  // at 64 of 255 now
        const QString longer = saveRecipe(driver, window);
        QVERIFY(
            readText(longer).endsWith("pixelfehler --mittelwert 2 --radius 3 --abweichung 1028\n"));
        QVERIFY(testing::samePixels(replayed(longer, file), window.workingImage()));
        QCOMPARE(driver.messages, QStringList());
    }

    // A recipe run in the window gives orlenta-cli's pixels, and its steps
    // are the window's own afterwards, in the scale of the frame they ran on.
    void recipeAppliedInTheWindow() {
        const QString file = userFile();
        const QString recipe = next("serie", "rezept");
        // The levels are given for white at 4095 but run on an 8-bit frame: 482 becomes 482 * 255
        // / 4095, about 30.
        writeText(recipe,
                  "orlenta-rezept 1\n"
                  "weisswert 4095\n"
                  "pixelfehler --mittelwert 1 --abweichung 482\n"
                  "defekte-entfernen --liste defekte.txt  # relative to the recipe\n"
                  "farbpalette --grenzwert 1285 --seed 77\n");
        ModalDriver driver;
        Window window({file});
        // Two steps before the recipe, to show that its steps are added to the window's own and
        // don't replace them.
        userSteps().at("rotation")(driver, window);
        userSteps().at("rotation")(driver, window);
        const Bitmap rotated = window.workingImage();

        driver.queueFileName(recipe);
        window.action("RezeptAnwenden")->trigger();
        QVERIFY(window.statusText().startsWith("Rezept mit 3 Schritten angewandt: "));

        // The recipe ran on the rotated image, so orlenta-cli must get that image as its input and
        // not the file first loaded.
        const QString input = next("gedreht", "bmp");
        writeFileAtomically(toFilePath(input), encodeBmp(rotated));
        QVERIFY(testing::samePixels(replayed(recipe, input), window.workingImage()));

        window.action("LetzterSchritt")->trigger();
        // Two rotations and three recipe steps make five, and a recipe's steps are taken back
        // singly, not as a block.
        QCOMPARE(window.statusText(), "Schritt 5 (Bis zum Grenzwert einfärben) zurückgenommen");
        const QString saved = saveRecipe(driver, window);
        QCOMPARE(commands::readRecipe(toFilePath(saved)).steps.size(), std::size_t{4});
        const QByteArray text = readText(saved);
        // The saved recipe uses the scale of the 8-bit frame, hence 30 in place of 482. The
        // radius, left out in the recipe that was run, is written out as 2.
        QVERIFY2(text.startsWith("orlenta-rezept 1\nweisswert 255\nrotieren\nrotieren\n"
                                 "pixelfehler --mittelwert 1 --radius 2 --abweichung 30\n"),
                 text.constData());
        QCOMPARE(driver.messages, QStringList());
    }

    // The message column holds only a part of the expected text, since the box also names the
    // file, whose path differs from run to run.
    void faultyFilesChangeNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // The valid rotation before the faulty line matters: the unchanged picture shows that no
        // step runs unless the whole recipe can be read.
        QTest::newRow("recipe with an unknown option")
            << "RezeptAnwenden" << QByteArray("orlenta-rezept 1\nrotieren\nrotieren --radius 3\n")
            << ", Zeile 3: Unbekannte Option --radius für rotieren";
        QTest::newRow("recipe with a missing defect list")
            << "RezeptAnwenden" << QByteArray("orlenta-rezept 1\ndefekte-entfernen --liste weg\n")
            << "weg";
        QTest::newRow("defect list with garbage")
            << "DefektlisteAnwenden" << QByteArray("1 2 0\n\x01\x02\xff\n") << ", Zeile 2: ";
    }
    void faultyFilesChangeNothing() {
        QFETCH(QString, command);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        const QString file = userFile();
        const QString faulty = next("fehlerhaft", "txt");
        writeText(faulty, text);
        ModalDriver driver;
        Window window({file});
        const Bitmap loaded = window.workingImage();
        driver.queueFileName(faulty);
        window.action(command)->trigger();
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages[0].contains(message), qPrintable(driver.messages[0]));
        QVERIFY(testing::samePixels(window.workingImage(), loaded));
        // Equal pixels alone would not reveal a recorded step, so the undo command must be
        // disabled as well.
        QVERIFY(!window.action("LetzterSchritt")->isEnabled());
    }

    // Entries for a larger sensor are skipped with one box, not one each;
    // the box names the first twelve and counts the rest.
    void defectListEntriesOutsideWarnOnce() {
        const QString list = next("gross", "txt");
        QByteArray text = "3 3 0\n";
        for (int i = 0; i < 15; ++i)
            text += QByteArray::number(100 + i) + " 1 0\n";
        writeText(list, text);
        ModalDriver driver;
        Window window({userFile()});
        driver.queueFileName(list);
        window.action("DefektlisteAnwenden")->trigger();
        QCOMPARE(driver.messages.size(), 1);
        const QStringList lines = driver.messages[0].split(u'\n');
        QCOMPARE(lines.size(), 13);
        QVERIFY2(lines[11].contains(", Zeile 13: Pixel 111 1 liegt außerhalb des Bildes"),
                 qPrintable(lines[11]));
        QVERIFY2(lines[12].endsWith(": 3 weitere Einträge liegen außerhalb des Bildes (" +
                                    QString::number(window.workingImage().width()) + " x " +
                                    QString::number(window.workingImage().height()) +
                                    ") und werden übersprungen"),
                 qPrintable(lines[12]));
        // The entry inside the picture is still carried out, despite the warning about the others.
        QCOMPARE(window.statusText(), "1 Pixel korrigiert");
    }

    // Reverting and loading both leave nothing to take back. A step is recorded before each of
    // them, as otherwise the commands would be disabled anyway.
    void loadAndRevertStartNewSteps() {
        const QString file = userFile();
        ModalDriver driver;
        Window window({file});
        userSteps().at("rotation")(driver, window);
        QVERIFY(window.action("LetzterSchritt")->isEnabled());
        window.action("Widerrufen")->trigger();
        QVERIFY(!window.action("LetzterSchritt")->isEnabled());
        QVERIFY(!window.action("RezeptSpeichern")->isEnabled());
        userSteps().at("stretch")(driver, window);
        window.Bildladen(userFile());
        QVERIFY(!window.action("LetzterSchritt")->isEnabled());
    }

    // Two palette colourings of the gray picture: the first changes most
    // pixels and is kept whole, the second's few changes push it out of the
    // budget of one picture. Taking the first back then loads the file again
    // and gives the same pixels, unless the file has changed since.
    void stepWithoutItsWayBackRunsFromTheFile_data() {
        QTest::addColumn<bool>("fileChanged");
        QTest::newRow("file as loaded") << false;
        QTest::newRow("file changed since") << true;
    }
    // Taking back the second colouring still works from what was kept; only the first one has to
    // be run again from the file.
    void stepWithoutItsWayBackRunsFromTheFile() {
        QFETCH(bool, fileChanged);
        const QString file = userFile();
        ModalDriver driver;
        Window window({file});
        const Bitmap loaded = window.workingImage();
        userSteps().at("palette")(driver, window);
        const Bitmap once = window.workingImage();
        userSteps().at("palette")(driver, window);
        window.action("LetzterSchritt")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), once));
        // Overwrites the loaded file under the same name, after the window has read it and before
        // the undo needs it again.
        if (fileChanged) writeFileAtomically(toFilePath(file), encodeBmp(otherReference()));
        window.action("LetzterSchritt")->trigger();
        // A refused undo must leave both the image and the step in place, with one box giving the
        // reason. The checks after the return hold only when the file is unchanged.
        if (fileChanged) {
            QCOMPARE(driver.messages.size(), 1);
            QVERIFY(driver.messages[0].contains("seit dem Laden verändert"));
            QVERIFY(testing::samePixels(window.workingImage(), once));
            QVERIFY(window.action("LetzterSchritt")->isEnabled());
            return;
        }
        QCOMPARE(driver.messages, QStringList());
        QVERIFY(testing::samePixels(window.workingImage(), loaded));
        QCOMPARE(window.displayedPicture().bitmap.format(), PixelFormat::Indexed8);
        // The step run from the file must also leave the way forward intact, so redoing it gives
        // the first colouring again.
        window.action("SchrittWiederholen")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), once));
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(SeriesCommandsTest)
#include "SeriesCommandsTest.moc"
