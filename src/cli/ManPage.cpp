/*
 * Converts a plain help text into the troff source of a manual page. manPage() builds the title
 * and name section from the first line, then cuts the rest into blocks at empty lines and passes
 * them to writeBlock(). That function decides between heading and body, and Writer appends the
 * matching troff requests to one growing string. The layout of the help text steers everything:
 * indentation, colons at line ends and double spaces select the form, so a change of spacing there
 * can change the page.
 */
#include "cli/ManPage.h"

#include <cctype>
#include <vector>

namespace orlenta::cli {

namespace {

const std::string kNameSection = "BEZEICHNUNG";
const std::string kDescriptionSection = "BESCHREIBUNG";
const std::string kManualTitle = "Benutzerbefehle";

using Lines = std::vector<std::string_view>;

// The lines are views into text, which must outlive them. A newline at the very end adds no empty
// line: "a\n" gives one line, "a\n\nb" gives three with an empty one in the middle.
Lines splitLines(std::string_view text) {
    Lines lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// A line of nothing but spaces counts as indented over its whole length, so cutting off the
// indentation leaves an empty view.
std::size_t indentOf(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

bool isIndented(std::string_view line) {
    return indentOf(line) > 0;
}

// One line of text as troff reads it: no requests by accident, no escapes
// other than ours.
std::string escaped(std::string_view line) {
    std::string out;
    // troff takes a line starting with a dot or an apostrophe as a request. The zero-width \& in
    // front prevents that, so ".jpg" is printed and not run as a command.
    if (!line.empty() && (line.front() == '.' || line.front() == '\'')) out += "\\&";
    for (const char c : line) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // A bare "-" may be set as a typographic hyphen; "\-" keeps the plain minus, so option
            // names can be searched for and copied.
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// Upper case for the ASCII letters and the German ones in UTF-8.
std::string upper(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            out[i] = static_cast<char>(std::toupper(c));
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // The German umlauts are two bytes in UTF-8, C3 first, and the capital lies 0x20 lower
            // in the second byte: ä is C3 A4, Ä is C3 84. Other letters behind C3, such as ß, stay
            // as they are, and the extra ++i skips the second byte.
            const auto next = static_cast<unsigned char>(out[i + 1]);
            if (next == 0xA4 || next == 0xB6 || next == 0xBC)
                out[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return out;
}

// Indented lines of one depth, without columns and ending a sentence read as
// running text; anything else (a call per line, a table) keeps its lines.
bool isProse(const Lines& lines) {
    // lines must not be empty; body() keeps to that, since each of its runs holds at least one
    // line.
    if (!lines.back().ends_with('.')) return false;
    const std::size_t depth = indentOf(lines.front());
    for (const std::string_view line : lines) {
        // The search starts behind the indentation, whose own spaces would otherwise look like a
        // column gap.
        if (indentOf(line) != depth || line.find("  ", depth) != std::string_view::npos)
            return false;
    }
    return true;
}

// Collects the page in one string and remembers whether a section is open. Text that arrives
// before any heading gets the description section; after that, text simply joins the section
// opened last.
class Writer {
  public:
    void section(std::string_view title) {
        out_ += ".SH " + upper(title) + "\n";
        inSection_ = true;
    }
    void paragraph(const Lines& lines) {
        startSection();
        out_ += ".PP\n";
        // The indentation is removed before escaping, so a dot that only then comes to the front
        // of the line is still protected.
        for (const std::string_view line : lines)
            out_ += escaped(line.substr(indentOf(line))) + "\n";
    }
    void verbatim(const Lines& lines) {
        startSection();
        // Between .nf and .fi troff keeps line breaks, and the lines go in with their indentation,
        // so tables and example calls stay aligned.
        out_ += ".PP\n.nf\n";
        for (const std::string_view line : lines)
            out_ += escaped(line) + "\n";
        out_ += ".fi\n";
    }
    // Runs of margin lines and of indented lines, each as it reads best.
    void body(const Lines& lines) {
        std::size_t start = 0;
        while (start < lines.size()) {
            const bool indented = isIndented(lines[start]);
            std::size_t end = start;
            // The first line always matches itself, so end moves at least one line past start and
            // the outer loop advances.
            while (end < lines.size() && isIndented(lines[end]) == indented)
                ++end;
            const Lines run(lines.begin() + static_cast<std::ptrdiff_t>(start),
                            lines.begin() + static_cast<std::ptrdiff_t>(end));
            if (!indented || isProse(run)) {
                paragraph(run);
            } else {
                verbatim(run);
            }
            start = end;
        }
    }
    std::string& text() { return out_; }

  private:
    void startSection() {
        if (!inSection_) section(kDescriptionSection);
    }

    std::string out_;
    bool inSection_ = false;
};

// "Heading (note):" alone on its line, followed by indented lines.
bool isHeading(const Lines& block) {
    // The size test comes first because block[1] is read afterwards. A block whose colon ends a
    // later line, not its first, is body text.
    return block.size() >= 2 && !isIndented(block[0]) && block[0].ends_with(':') &&
           isIndented(block[1]);
}

void writeBlock(Writer& writer, const Lines& block) {
    if (!isHeading(block)) {
        writer.body(block);
        return;
    }
    std::string_view heading = block[0].substr(0, block[0].size() - 1);
    const std::size_t open = heading.find(" (");
    if (open != std::string_view::npos && heading.ends_with(')')) {
        // The subtraction of 3 accounts for the space, the opening and the closing parenthesis.
        // "Rezepte (kurz)" has 14 characters with open at 7, so 4 characters from position 9 give
        // "kurz", which becomes the paragraph "Kurz." below the section REZEPTE.
        std::string note(heading.substr(open + 2, heading.size() - open - 3));
        note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
        note += '.';
        writer.section(heading.substr(0, open));
        writer.paragraph({note});
    } else {
        writer.section(heading);
    }
    writer.body(Lines(block.begin() + 1, block.end()));
}

}  // namespace

std::string manPage(std::string_view helpText, std::string_view version) {
    const Lines lines = splitLines(helpText);
    const std::string_view first = lines.empty() ? std::string_view() : lines.front();
    // For "orlenta-cli: die Reparaturen ..." the name is "orlenta-cli" and the summary is what
    // follows. Without a colon and space the whole line becomes the name and the summary stays
    // empty.
    const std::size_t colon = first.find(": ");
    const std::string_view name = first.substr(0, colon);
    const std::string_view summary =
        colon == std::string_view::npos ? std::string_view() : first.substr(colon + 2);

    Writer writer;
    // Refers to the writer's own buffer, so the header lines written here and the blocks added
    // later land in one string in order.
    std::string& out = writer.text();
    // A comment to troff, but its coding tag tells the preprocessor that the page is UTF-8. It has
    // to stay at the top, where the tag is looked for.
    out += "'\\\" -*- coding: UTF-8 -*-\n";
    // The empty argument after the section number is the place of the date, which is left blank.
    out += ".TH " + upper(name) + " 1 \"\" \"" + escaped(name) + " " + std::string(version) +
           "\" \"" + kManualTitle + "\"\n";
    // Written past Writer::section(), so the writer does not yet count a section as open and
    // leading text still gets its description heading.
    out += ".SH " + kNameSection + "\n" + escaped(name) + " \\- " + escaped(summary) + "\n";

    Lines block;
    // Starts at 1 because the first line is already used up, and runs one step past the end so
    // that a last block without an empty line behind it is written too. The bounds test stands
    // before lines[i] for that extra step.
    for (std::size_t i = 1; i <= lines.size(); ++i) {
        if (i == lines.size() || lines[i].empty()) {
            // Several empty lines in a row leave the block empty, and writeBlock() is not called
            // for it.
            if (!block.empty()) writeBlock(writer, block);
            block.clear();
        } else {
            block.push_back(lines[i]);
        }
    }
    return out;
}

}  // namespace orlenta::cli
