// A long session at the window: many commands in a seeded random order on
// one picture, every menu command that works on the picture or the files
// (open, save, revert, the repairs, the view, clipboard and settings), the
// dialogs answered with their start values as WindowDriver does. Watches for
// what a long session would show: growing memory, leaked descriptors, files
// left behind.
//
//   orlenta-window-soak FILE WORK COMMANDS SEED
//       FILE: the picture; WORK: an empty folder the session saves into.
//       Prints, tab-separated, after the first command and every 100 more:
//       commands done, resident set in KB, open file descriptors, seconds
//       since the start. Then, after the window closed, one line "left:"
//       for every file in the program's temporary folder and every file in
//       WORK but the saved pictures, and one line "error:" for every error
//       message a command showed. Exit status 1 when there were any.
//
// Run it through soak-window.sh, which points HOME and the XDG folders elsewhere.

#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "WindowDriver.h"
#include "app/ErrorReport.h"
#include "app/GermanButtons.h"
#include "app/Orlentabildverbesserermain.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "env/Environment.h"

namespace orlenta::bench {
namespace {

constexpr int kReportEvery = 100;

enum class Kind { Open, Save, Menu, PixelMode };

struct SoakCommand {
    Kind kind;
    const char* action;          // the menu item
    const char* file = nullptr;  // the name given to the file dialog, in WORK for saves
    int pixelMode = -1;
};

const SoakCommand kCommands[] = {
    {Kind::Open, "oeffnen"},
    {Kind::Save, "Speichern1", "gespeichert.bmp"},
    {Kind::Save, "Speichern1", "gespeichert.png"},
    {Kind::Save, "Speichern1", "gespeichert.jpg"},
    {Kind::Save, "Speichern1", "gespeichert.gif"},
    {Kind::Menu, "Widerrufen"},
    {Kind::PixelMode, "Pixelfehlereliminieren1", nullptr, 0},
    {Kind::PixelMode, "Pixelfehlereliminieren1", nullptr, 2},
    {Kind::Menu, "FehlendePixels"},
    {Kind::Menu, "Maskeentfernen"},
    {Kind::Menu, "Zeilenfehlereliminieren1"},
    {Kind::Menu, "Zeilenauffllen1"},
    {Kind::Menu, "Schrfen1"},
    {Kind::Menu, "Farbpalette1"},
    {Kind::Menu, "Rotierenum90Grad1"},
    {Kind::Menu, "Vorschau"},
    {Kind::Menu, "Kopieren1"},
    {Kind::Menu, "Einfgen1"},
    {Kind::Menu, "Grenzwert1"},
    {Kind::Menu, "Vergroessern1"},
    {Kind::Menu, "Verkleinern1"},
    {Kind::Menu, "Originalgroesse1"},
    {Kind::Menu, "AnFensteranpassen1"},
    {Kind::Menu, "Vorher1"},
};

long residentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (::sysconf(_SC_PAGESIZE) / 1024);
}

long openDescriptors() {
    // Less the one that lists them.
    return static_cast<long>(QDir(QStringLiteral("/proc/self/fd"))
                                 .entryList(QDir::System | QDir::NoDotAndDotDot)
                                 .size()) -
           1;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

int soak(const QString& file, const QString& work, long commands, unsigned seed) {
    WindowDriver driver;  // before the window, so it outlives it
    // Opening or pasting over changes goes on without saving them; the
    // saves are commands of their own.
    driver.answerBoxes(QStringLiteral("Die Änderungen an "), QMessageBox::No);
    auto window = std::make_unique<TOrlentaRuzaruVazovizadud>(QStringList{});
    driver.watchPictureOf(*window);
    driver.startWatching();
    window->show();
    driver.waitUntilPaintedAndIdle();

    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kCommands) - 1);
    QStringList errors;
    const auto start = std::chrono::steady_clock::now();
    for (long done = 0; done < commands; ++done) {
        // A picture first: without one the picture's commands are disabled.
        const SoakCommand& command = done == 0 ? kCommands[0] : kCommands[pick(random)];
        if (command.kind == Kind::Open) driver.queueFileName(file);
        if (command.kind == Kind::Save) driver.queueFileName(work + '/' + command.file);
        if (command.kind == Kind::PixelMode)
            window->pixelfehlerform->setMittelwertIndex(command.pixelMode);
        QAction* item = window->action(QString::fromLatin1(command.action));
        if (item == nullptr || !item->isEnabled()) {
            errors.append(QStringLiteral("no enabled menu item ") + command.action);
            continue;
        }
        item->trigger();
        try {
            driver.waitUntilIdle();
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(command.action) + " (command " +
                                     std::to_string(done + 1) + "): " + e.what());
        }
        for (const QString& error : driver.takeErrors())
            errors.append(QString::fromLatin1(command.action) + ": " + error);
        if (done == 0 || (done + 1) % kReportEvery == 0) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::cout << done + 1 << '\t' << residentKb() << '\t' << openDescriptors() << '\t'
                      << seconds << std::endl;
        }
    }
    window->close();
    window.reset();

    const QString temporary = env::environment().temporaryDirectory();
    int left = 0;
    for (const QString& name : filesIn(temporary)) {
        std::cout << "left:\t" << (temporary + name).toStdString() << '\n';
        ++left;
    }
    for (const QString& name : filesIn(work)) {
        if (name.startsWith(QLatin1String("gespeichert."))) continue;
        std::cout << "left:\t" << (work + '/' + name).toStdString() << '\n';
        ++left;
    }
    for (const QString& error : errors)
        std::cout << "error:\t" << error.toStdString() << '\n';
    return left == 0 && errors.isEmpty() ? 0 : 1;
}

}  // namespace
}  // namespace orlenta::bench

int main(int argc, char** argv) {
    orlenta::Application app(argc, argv);
    orlenta::installGermanStandardButtons(app);  // as the program starts
    const QStringList arguments = QApplication::arguments();
    bool countValid = false;
    bool seedValid = false;
    const long commands = arguments.value(3).toLong(&countValid);
    const unsigned seed = arguments.value(4).toUInt(&seedValid);
    if (arguments.size() != 5 || !countValid || !seedValid || commands < 1) {
        std::cerr << "Aufruf: orlenta-window-soak DATEI ORDNER BEFEHLE STARTWERT\n";
        return 2;
    }
    try {
        orlenta::env::initialiseEnvironment();
        QApplication::setApplicationName(QString::fromUtf8(orlenta::kApplicationTitle));
        return orlenta::bench::soak(arguments[1], arguments[2], commands, seed);
    } catch (const std::exception& e) {
        std::cerr << "orlenta-window-soak: " << e.what() << '\n';
        return 1;
    }
}
