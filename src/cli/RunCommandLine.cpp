#include "cli/RunCommandLine.h"

#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>

#include "cli/CommandLine.h"
#include "cli/HelpText.h"
#include "cli/RunOperation.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta::cli {

namespace {

namespace fs = std::filesystem;

// Every message about one input, prefixed with its name where several may come.
class Reporter {
  public:
    Reporter(std::ostream& out, std::ostream& err, std::string prefix)
        : out_(out), err_(err), prefix_(std::move(prefix)) {}

    void status(const std::string& text) const {
        if (!text.empty()) out_ << prefix_ << text << std::endl;
    }
    void problem(const std::string& text) const { err_ << prefix_ << text << std::endl; }

  private:
    std::ostream& out_;
    std::ostream& err_;
    std::string prefix_;
};

// One seed for the whole run, so every input gets the same colours.
Operation withSeed(Operation operation) {
    if (auto* job = std::get_if<PaletteJob>(&operation); job != nullptr && !job->seed) {
        job->seed =
            static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
    return operation;
}

void processFile(const fs::path& input, const fs::path& output, const Operation& operation,
                 const Reporter& reporter) {
    Picture picture;
    try {
        picture = readPicture(input);
    } catch (const std::exception&) {
        throw UserError(cannotLoadText(input.string()));
    }
    Outcome outcome = runOperation(std::move(picture), operation);
    for (const std::string& warning : outcome.warnings)
        reporter.problem(warning);
    // The result is working image and displayed picture at once; saving
    // needs both, and one bitmap serves as either.
    const Picture shown = Picture::fromBitmap(std::move(outcome.image));
    savePicture(output, shown.bitmap, shown);
    reporter.status(outcome.status);
}

bool processAll(const Request& request, std::ostream& out, std::ostream& err) {
    const Operation operation = withSeed(request.operation);
    const bool severalPossible = request.outputFolder.has_value();
    bool allWritten = true;
    for (const fs::path& input : request.inputs) {
        const Reporter reporter(out, err, severalPossible ? input.string() + ": " : std::string());
        const fs::path output =
            severalPossible ? *request.outputFolder / input.filename() : *request.output;
        try {
            processFile(input, output, operation, reporter);
        } catch (const UserError& error) {
            reporter.problem(error.what());
            allWritten = false;
        } catch (const std::bad_alloc&) {
            reporter.problem("Zu wenig Speicher für " + input.string());
            allWritten = false;
        } catch (const std::exception& error) {
            reporter.problem(std::string("Unerwarteter Fehler: ") + error.what());
            allWritten = false;
        }
    }
    return allWritten;
}

}  // namespace

int runCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
    Request request;
    try {
        const CommandLine commandLine = parseCommandLine(arguments);
        if (std::holds_alternative<HelpRequest>(commandLine)) {
            out << kHelpText;
            return kExitSuccess;
        }
        request = std::get<Request>(commandLine);
        std::error_code error;
        if (request.outputFolder && !fs::is_directory(*request.outputFolder, error)) {
            throw UsageError("Der Ausgabeordner „" + request.outputFolder->string() +
                             "“ existiert nicht");
        }
    } catch (const UsageError& error) {
        err << error.what() << std::endl;
        return kExitUsage;
    }
    return processAll(request, out, err) ? kExitSuccess : kExitInputFailed;
}

}  // namespace orlenta::cli
