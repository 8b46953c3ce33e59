// Times what the user waits for in the window: a file opened until its
// picture is painted, and each committing command of "Bearbeiten" from its
// menu item until the repainted picture, its dialogs answered with their
// start values; each until the event loop is idle.
//
//   orlenta-window-bench COMMAND FILE [RUNS]
//       One line, tab-separated: command, width, height, the first run's
//       seconds, the median seconds of RUNS more (5), the median seconds of a
//       warm memcpy of the working image, the peak resident set in KB with
//       the empty window shown and after the first run, the working image's
//       bytes, RUNS. The first run opens
//       FILE in the empty window, or runs the command on the file just
//       opened; each later run opens FILE again over the picture of the run
//       before, as the next file is opened, or follows "Widerrufen".
//   orlenta-window-bench --undo COMMAND FILE [STEPS]
//       Opens FILE, runs the command STEPS times (20), then takes the steps
//       back one by one with "Letzten Schritt zurücknehmen" and redoes them
//       with "Schritt wiederholen", each timed until the picture is painted
//       and the loop idle. One line, tab-separated: command, width, height,
//       STEPS, the seconds of the first step back (after all STEPS), the
//       median and the highest of all steps back, the median and the highest
//       of all redos, the median seconds of a warm memcpy of the working
//       image, the peak resident set in KB after the STEPS commands and at
//       the end (both with the memcpy's two buffers of the image's size),
//       the working image's bytes.
//   orlenta-window-bench --open-and-exit [FILE]
//       Starts as the program does, with FILE, and exits once the picture is
//       painted and the event loop idle; for timing the whole process.
//   orlenta-window-bench --commands
//       The names of the commands.
//
// The program writes its settings as the real one does: run it through
// time-window.sh, which points HOME and the XDG folders elsewhere.

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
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

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 5;
constexpr int kCopiesPerRun = 3;
constexpr int kUndoSteps = 20;

struct WindowCommand {
    const char* name;    // on the command line and in the table, after the tool's operations
    const char* action;  // the menu item; none for opening the file
    int pixelMode = -1;  // the mode chosen in the pixel error dialog, which has no start value
};

const WindowCommand kCommands[] = {
    {"open", nullptr},
    {"pixelfehler-links-rechts", "Pixelfehlereliminieren1", 0},
    {"pixelfehler-radius", "Pixelfehlereliminieren1", 2},
    {"fehlende-pixel", "FehlendePixels"},
    {"maske", "Maskeentfernen"},
    {"zeilenfehler", "Zeilenfehlereliminieren1"},
    {"zeilen-auffuellen", "Zeilenauffllen1"},
    {"helligkeit-strecken", "Schrfen1"},
    {"farbpalette", "Farbpalette1"},
    {"rotieren", "Rotierenum90Grad1"},
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The real program writes settings below HOME; a bench run must not touch the user's.
bool homeIsTheUsers() {
    const passwd* user = getpwuid(getuid());
    const char* home = std::getenv("HOME");
    return user == nullptr || home == nullptr || std::strcmp(home, user->pw_dir) == 0;
}

// A warm memcpy of the working image, the measure every time is divided by.
class CopyTimer {
  public:
    explicit CopyTimer(std::size_t bytes) : from_(bytes, 0x5a), to_(bytes) { time(); }

    double time() {
        const Clock::time_point start = Clock::now();
        std::memcpy(to_.data(), from_.data(), from_.size());
        asm volatile("" : : "r"(to_.data()) : "memory");  // the copy is used
        return secondsSince(start);
    }

  private:
    std::vector<std::uint8_t> from_;
    std::vector<std::uint8_t> to_;
};

// The main window with its driver, shown, painted and idle.
class Session {
  public:
    Session() : window_(std::make_unique<TOrlentaRuzaruVazovizadud>(QStringList{})) {
        driver_.watchPictureOf(*window_);
        driver_.startWatching();
        window_->show();
        driver_.waitUntilPaintedAndIdle();
    }

    TOrlentaRuzaruVazovizadud& window() { return *window_; }

    double timeOpen(const QString& file) {
        driver_.startWatching();
        const Clock::time_point start = Clock::now();
        window_->Bildladen(file);
        driver_.waitUntilPaintedAndIdle();
        const double seconds = secondsSince(start);
        checkNoErrors();
        if (window_->workingImage().isEmpty()) throw std::runtime_error("nothing was loaded");
        return seconds;
    }

    double timeAction(const char* name) {
        QAction* item = window_->action(QString::fromLatin1(name));
        if (item == nullptr || !item->isEnabled()) {
            throw std::runtime_error(std::string("no enabled menu item ") + name);
        }
        driver_.startWatching();
        const Clock::time_point start = Clock::now();
        item->trigger();
        driver_.waitUntilPaintedAndIdle();
        const double seconds = secondsSince(start);
        checkNoErrors();
        return seconds;
    }

  private:
    void checkNoErrors() {
        const QStringList errors = driver_.takeErrors();
        if (!errors.isEmpty()) throw std::runtime_error(errors.join(u'\n').toStdString());
    }

    WindowDriver driver_;  // before the window, so it outlives it
    std::unique_ptr<TOrlentaRuzaruVazovizadud> window_;
};

int measure(const WindowCommand& command, const QString& file, int runs) {
    Session session;
    const long emptyKb = peakResidentKb();
    double first = 0;
    if (command.action == nullptr) {
        first = session.timeOpen(file);
    } else {
        session.timeOpen(file);
        if (command.pixelMode >= 0) {
            session.window().pixelfehlerform->setMittelwertIndex(command.pixelMode);
        }
        first = session.timeAction(command.action);
    }
    // The peak only grows: taken before the copy's buffers and the later runs.
    const long peakKb = peakResidentKb();
    const Bitmap& working = session.window().workingImage();
    const int width = working.width();
    const int height = working.height();
    const std::size_t imageBytes = working.stride() * static_cast<std::size_t>(height);

    CopyTimer copy(imageBytes);
    std::vector<double> times;
    std::vector<double> copies;
    for (int run = 0; run < runs; ++run) {
        // Between runs the file is opened again over the picture of the run
        // before, as the user opens the next file, or the command's result reverted.
        if (command.action != nullptr) session.timeAction("Widerrufen");
        for (int i = 0; i < kCopiesPerRun; ++i)
            copies.push_back(copy.time());
        times.push_back(command.action == nullptr ? session.timeOpen(file)
                                                  : session.timeAction(command.action));
    }
    std::cout << command.name << '\t' << width << '\t' << height << '\t' << first << '\t'
              << median(times) << '\t' << median(copies) << '\t' << emptyKb << '\t' << peakKb
              << '\t' << imageBytes << '\t' << runs << '\n';
    return 0;
}

int measureUndo(const WindowCommand& command, const QString& file, int steps) {
    if (command.action == nullptr) throw std::runtime_error("opening is no step");
    Session session;
    session.timeOpen(file);
    if (command.pixelMode >= 0) {
        session.window().pixelfehlerform->setMittelwertIndex(command.pixelMode);
    }
    const Bitmap& working = session.window().workingImage();
    const std::size_t imageBytes = working.stride() * static_cast<std::size_t>(working.height());
    // Before the steps, so that both peaks hold its two buffers.
    CopyTimer copy(imageBytes);
    for (int i = 0; i < steps; ++i)
        session.timeAction(command.action);
    const long afterStepsKb = peakResidentKb();
    std::vector<double> copies;
    std::vector<double> undos;
    std::vector<double> redos;
    for (int i = 0; i < steps; ++i) {
        copies.push_back(copy.time());
        undos.push_back(session.timeAction("LetzterSchritt"));
    }
    for (int i = 0; i < steps; ++i) {
        copies.push_back(copy.time());
        redos.push_back(session.timeAction("SchrittWiederholen"));
    }
    std::cout << command.name << '\t' << working.width() << '\t' << working.height() << '\t'
              << steps << '\t' << undos.front() << '\t' << median(undos) << '\t'
              << *std::max_element(undos.begin(), undos.end()) << '\t' << median(redos) << '\t'
              << *std::max_element(redos.begin(), redos.end()) << '\t' << median(copies) << '\t'
              << afterStepsKb << '\t' << peakResidentKb() << '\t' << imageBytes << '\n';
    return 0;
}

// The user's start with a file, as main() of the program, up to the painted
// picture and an idle event loop instead of waiting for the user.
int openAndExit(const QStringList& arguments) {
    WindowDriver driver;  // answers a load error before the window shows
    TOrlentaRuzaruVazovizadud window(arguments);
    driver.watchPictureOf(window);
    window.show();
    driver.waitUntilPaintedAndIdle();
    const QStringList errors = driver.takeErrors();
    if (!errors.isEmpty()) throw std::runtime_error(errors.join(u'\n').toStdString());
    return 0;
}

const WindowCommand* findCommand(const QString& name) {
    for (const WindowCommand& command : kCommands) {
        if (name == QLatin1String(command.name)) return &command;
    }
    return nullptr;
}

int usage() {
    std::cerr << "Aufruf: orlenta-window-bench BEFEHL DATEI [LÄUFE]\n"
                 "        orlenta-window-bench --undo BEFEHL DATEI [SCHRITTE]\n"
                 "        orlenta-window-bench --open-and-exit [DATEI]\n"
                 "        orlenta-window-bench --commands\n";
    return 2;
}

int run(QStringList arguments) {
    if (arguments.value(0) == QLatin1String("--commands")) {
        for (const WindowCommand& command : kCommands)
            std::cout << command.name << '\n';
        return 0;
    }
    if (homeIsTheUsers()) {
        std::cerr << "HOME ist der eigene Ordner des Benutzers; bench/time-window.sh setzt "
                     "HOME und die XDG-Ordner auf temporäre Ordner\n";
        return 2;
    }
    env::initialiseEnvironment();
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    if (arguments.value(0) == QLatin1String("--undo")) {
        const WindowCommand* command = findCommand(arguments.value(1));
        if (command == nullptr || arguments.size() < 3 || arguments.size() > 4) return usage();
        bool valid = true;
        const int steps = arguments.size() == 4 ? arguments[3].toInt(&valid) : kUndoSteps;
        if (!valid || steps < 1) return usage();
        return measureUndo(*command, arguments[2], steps);
    }
    if (arguments.value(0) == QLatin1String("--open-and-exit")) {
        arguments.removeFirst();
        return openAndExit(arguments);
    }
    const WindowCommand* command = findCommand(arguments.value(0));
    if (command == nullptr || arguments.size() < 2 || arguments.size() > 3) return usage();
    bool valid = true;
    const int runs = arguments.size() == 3 ? arguments[2].toInt(&valid) : kDefaultRuns;
    if (!valid || runs < 1) return usage();
    return measure(*command, arguments[1], runs);
}

}  // namespace
}  // namespace orlenta::bench

int main(int argc, char** argv) {
    orlenta::Application app(argc, argv);
    orlenta::installGermanStandardButtons(app);  // as the program starts
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    try {
        return orlenta::bench::run(arguments);
    } catch (const std::exception& e) {
        std::cerr << "orlenta-window-bench: " << e.what() << '\n';
        return 1;
    }
}
