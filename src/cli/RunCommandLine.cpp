/*
 * Turns the command line into one Work, applies it to each input and answers with an exit code.
 * workOf settles the recipe, defect lists and seeds before any picture is loaded, so a mistake
 * there stops the run with nothing written. processAll then gives runInOrder three callbacks: one
 * loads, repairs and saves an input and returns its messages as an InputReport, one prints that
 * report and counts successes, one shows progress. The jobs share the Work read-only and one
 * MemoryBudget, and leave all printing to the other two callbacks.
 */
#include "cli/RunCommandLine.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/FindDefects.h"
#include "cli/HelpText.h"
#include "cli/Inputs.h"
#include "cli/MemoryBudget.h"
#include "codecs/PictureGate.h"
#include "codecs/Writers.h"
#include "commands/Errors.h"
#include "commands/Recipe.h"
#include "commands/RunOperation.h"

namespace orlenta::cli {

namespace {

namespace fs = std::filesystem;
using commands::Step;

// What is done to each input: one operation, or the steps of a recipe.
struct Work {
    // Must not be empty while recipe is false, for processFile then runs front() alone.
    std::vector<Step> steps;
    bool recipe = false;
    Depth depth{};
};

// The lines of standard output and error, and the progress line on a
// terminal, which each other line first wipes out.
class Console {
  public:
    Console(std::ostream& out, std::ostream& err, bool progress)
        : out_(out), err_(err), progress_(progress) {}

    void line(const InputReport::Line& line) {
        // Output and error may share one terminal, so the progress text goes first, whichever
        // stream the line is for.
        wipeProgress();
        (line.toErr ? err_ : out_) << line.text << std::endl;
    }
    void showProgress(std::size_t done, std::size_t total) {
        // Leaves shown_ at 0, so wipeProgress writes nothing either and a redirected error stream
        // gets no carriage returns.
        if (!progress_) return;
        wipeProgress();
        const std::string text = std::to_string(done) + "/" + std::to_string(total) + " Bilder";
        err_ << text << std::flush;
        shown_ = text.size();
    }
    void wipeProgress() {
        if (shown_ == 0) return;
        // After "3/12 Bilder" shown_ is 11: eleven blanks cover the text, and the second return
        // puts the next output at the line's start.
        err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
        shown_ = 0;
    }

  private:
    std::ostream& out_;
    std::ostream& err_;
    bool progress_;
    std::size_t shown_ = 0;
};

// Every message about one input, prefixed with its name where several may come.
class Reporter {
  public:
    explicit Reporter(std::string prefix) : prefix_(std::move(prefix)) {}

    void status(const std::string& text) {
        if (!text.empty()) report_.lines.push_back({false, prefix_ + text});
    }
    void problem(const std::string& text) { report_.lines.push_back({true, prefix_ + text}); }
    // Moves the collected lines out, so it must be the last call on a Reporter.
    InputReport done(bool written) {
        report_.written = written;
        return std::move(report_);
    }

  private:
    std::string prefix_;
    InputReport report_;
};

void processFile(const fs::path& input, const fs::path& output, const Work& work,
                 Reporter& reporter) {
    Picture picture = loadInput(input, work.depth);
    commands::Outcome outcome =
        work.recipe ? commands::runSteps(std::move(picture), work.steps, {}, commands::Use::Written)
                    : commands::runOperation(std::move(picture), work.steps.front(),
                                             commands::Use::Written);
    // Reported before saving, so that the warnings reach the user even when savePicture throws.
    for (const std::string& warning : outcome.warnings)
        reporter.problem(warning);
    // The result is working image and displayed picture at once; saving
    // needs both, and one bitmap serves as either. A batch writes each input
    // under its own name, also those the program reads but does not write.
    const Picture shown = Picture::fromBitmap(std::move(outcome.image));
    const SaveOutcome saved = savePicture(output, shown.bitmap, shown, OtherNames::AsBitmap);
    // A command without a status text of its own still says it.
    reporter.status(saved.reducedToEightBits ? withReductionNote(outcome.status) : outcome.status);
}

// Turns every exception into a problem line and a report with written false, so one bad input does
// not stop the others. Messages gathered before the failure stay in the report.
InputReport processInput(const Request& request, const Work& work, const fs::path& input) {
    const bool severalPossible = request.outputFolder.has_value();
    Reporter reporter(severalPossible ? input.string() + ": " : std::string());
    // With the folder "out", the input "a/b.png" goes to "out/b.png". Without a folder,
    // request.output must hold a value.
    const fs::path output =
        severalPossible ? *request.outputFolder / input.filename() : *request.output;
    try {
        processFile(input, output, work, reporter);
        return reporter.done(true);
    } catch (const UserError& error) {
        reporter.problem(error.what());
    } catch (const std::bad_alloc&) {
        reporter.problem("Zu wenig Speicher für " + input.string());
    } catch (const std::exception& error) {
        reporter.problem(std::string("Unerwarteter Fehler: ") + error.what());
    } catch (...) {
        reporter.problem("Unerwarteter Fehler");
    }
    return reporter.done(false);
}

std::string picturesText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " Bild" : " Bilder");
}

bool processAll(const Request& request, const Work& work, Console& console) {
    const std::size_t total = request.inputs.size();
    const int jobs = request.jobs.value_or(availableCores());
    MemoryBudget budget(batchMemoryBudget());
    std::size_t written = 0;
    runInOrder(
        total, jobs,
        [&](std::size_t i) {
            // Declared before the gate that refers to it, so it is destroyed after the gate; the
            // share is held until the report is made.
            JobMemory memory(budget, request.inputs[i]);
            const PictureGateOnThisThread gate(memory);
            return processInput(request, work, request.inputs[i]);
        },
        [&](std::size_t, const InputReport& report) {
            for (const InputReport::Line& line : report.lines)
                console.line(line);
            if (report.written) ++written;
        },
        [&](std::size_t done) { console.showProgress(done, total); });
    if (request.outputFolder) {
        // With 5 inputs and 3 written this reads "3 Bilder fertig, 2 fehlgeschlagen".
        console.line({false, picturesText(written) + " fertig, " + std::to_string(total - written) +
                                 " fehlgeschlagen"});
    }
    console.wipeProgress();
    return written == total;
}

Work workOf(const Request& request) {
    Work work;
    if (const auto* recipe = std::get_if<RecipeFile>(&request.work)) {
        work.steps = commands::readRecipe(recipe->file).steps;
        work.recipe = true;
    } else {
        work.steps = {std::get<Step>(request.work)};
    }
    work.depth = request.depth;
    // Lists and seeds are settled once here, not per input, so every job runs the same steps.
    commands::loadDefectLists(work.steps);
    work.steps = commands::withSeeds(std::move(work.steps));
    return work;
}

}  // namespace

// Only the three exception types caught below become kExitUsage; others raised here reach the
// caller.
int runCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
    Request request;
    Work work;
    try {
        const CommandLine commandLine = parseCommandLine(arguments);
        if (std::holds_alternative<HelpRequest>(commandLine)) {
            out << helpText();
            return kExitSuccess;
        }
        if (const auto* find = std::get_if<FindDefectsRequest>(&commandLine)) {
            return findDefects(*find, out, err);
        }
        request = std::get<Request>(commandLine);
        std::error_code error;
        // With the error code is_directory does not throw; a folder that cannot be examined is
        // reported as missing too.
        if (request.outputFolder && !fs::is_directory(*request.outputFolder, error)) {
            throw UsageError("Der Ausgabeordner „" + request.outputFolder->string() +
                             "“ existiert nicht");
        }
        work = workOf(request);
    } catch (const UsageError& error) {
        err << error.what() << std::endl;
        return kExitUsage;
    } catch (const commands::WordError& error) {
        err << error.what() << std::endl;
        return kExitUsage;
    } catch (const commands::FileFormatError& error) {
        err << error.what() << std::endl;
        return kExitUsage;
    }
    Console console(out, err, errIsTerminal && request.outputFolder.has_value());
    return processAll(request, work, console) ? kExitSuccess : kExitInputFailed;
}

}  // namespace orlenta::cli
