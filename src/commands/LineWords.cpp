/*
 * Splits one line into words and joins words back into one line, so that what joinWords writes
 * splitWords reads back word for word. The reader walks the line once with a single index that
 * both the quoted and the bare branch advance; the writer puts quotes around words that would
 * otherwise be split, cut at a "#" or lost. Both report faults as WordError without a line number,
 * which parseRecipe adds.
 */
#include "commands/LineWords.h"

#include "commands/Errors.h"
#include "commands/TextFile.h"

namespace orlenta::commands {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// An empty word counts too: bare, it would vanish between two spaces, so it is written as "".
bool needsQuotes(const std::string& word) {
    return word.empty() || word.find_first_of(" \t#\"\\") != std::string::npos;
}

}  // namespace

std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size() || line[i] == '#') return words;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (true) {
                if (i == line.size()) {
                    throw WordError("Das Anführungszeichen wird nicht geschlossen");
                }
                const char c = line[i++];
                if (c == '"') break;
                if (c == '\\') {
                    if (i == line.size() || (line[i] != '"' && line[i] != '\\')) {
                        throw WordError("In Anführungszeichen steht \\ nur als \\\" oder \\\\");
                    }
                    word += line[i++];
                } else {
                    word += c;
                }
            }
            // After a closing quote a blank, a "#" or the line end must follow, so "a"b is refused
            // instead of being read as one word or two.
            if (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
                throw WordError("Nach dem schließenden Anführungszeichen fehlt ein Leerzeichen");
            }
        } else {
            while (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
                if (line[i] == '"') {
                    throw WordError("Ein Anführungszeichen darf nur ein Wort beginnen");
                }
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
}

std::string joinWords(std::span<const std::string> words) {
    std::string line;
    for (const std::string& word : words) {
        if (const std::string fault = lineFault(word); !fault.empty()) {
            throw WordError("„" + word + "“ kann nicht in einer Zeile stehen: " + fault);
        }
        if (!line.empty()) line += ' ';
        if (!needsQuotes(word)) {
            line += word;
            continue;
        }
        line += '"';
        for (const char c : word) {
            // C:\x goes out as "C:\\x", which the quoted branch of splitWords undoes.
            if (c == '"' || c == '\\') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

}  // namespace orlenta::commands
