/*
 * Reads small text files and checks their text line by line before a parser sees it. readSmallFile
 * returns the bytes of a regular file up to a limit without looking at them; forEachCheckedLine
 * refuses a byte order mark, splits at LF and tests each line's length and then its characters
 * before handing it on. checkedLines collects the same lines in a vector. Faults are thrown as
 * FileFormatError, those in the text with the number of their line.
 */
#include "commands/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "codecs/SystemCause.h"

namespace orlenta::commands {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const std::string kNotAFile = " ist keine gewöhnliche Datei";

// Bytes of the UTF-8 sequence starting at text[i], or 0 when it is broken
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Bounds of the second byte, which some lead bytes narrow below; the third and fourth may be
    // anything from 0x80 to 0xBF.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 A0 80 is U+0800, the first value that needs three bytes; a smaller second byte would
        // be an overlong form.
        if (lead == 0xE0) low = 0xA0;
        // ED 9F BF is U+D7FF, the last value before the surrogates.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        // F4 8F BF BF is U+10FFFF, the highest value there is.
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Continuation bytes, 0xC0 and 0xC1 (overlong forms only) and everything from 0xF5 cannot
        // start a sequence.
        return 0;
    }
    // Must come before the loop, which reads the following bytes without a bounds check of its
    // own.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        const unsigned min = k == 1 ? low : 0x80;
        const unsigned max = k == 1 ? high : 0xBF;
        if (next < min || next > max) return 0;
    }
    return length;
}

// Owns the descriptor, so each return and throw in readSmallFile closes it. Copying is deleted
// because two owners would close it twice. A failed open leaves fd negative for the caller to
// test.
struct OpenFile {
    // Non-blocking, so that a pipe without a writer cannot hang the open.
    explicit OpenFile(const std::filesystem::path& file)
        : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd;
};

std::string hexByte(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

}  // namespace

// Returns the message for the first fault, or an empty string when there is none.
std::string lineFault(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            return "Windows-Zeilenende (CR LF); die Datei bitte mit Unix-Zeilenenden (LF) "
                   "speichern";
        }
        // Lines from forEachCheckedLine are already split at LF and cannot get here; other text
        // passed in can.
        if (c == '\n') return "Zeilenumbruch in einem Wort";
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return "Steuerzeichen " + hexByte(c) + "; das ist keine Textdatei";
        }
        const std::size_t length = utf8Length(text, i);
        if (length == 0) return "kein gültiges UTF-8 (Byte " + hexByte(c) + ")";
        // Steps over the whole sequence, so its continuation bytes are not tested as lead bytes.
        i += length;
    }
    return {};
}

void forEachCheckedLine(std::string_view text, const std::string& name, std::size_t maxLineBytes,
                        const std::function<void(const TextLine&)>& use) {
    if (text.starts_with(kByteOrderMark)) {
        throw FileFormatError(lineMessage(
            name, 1,
            "Byte-Order-Mark am Dateianfang; die Datei bitte als UTF-8 ohne BOM speichern"));
    }
    int number = 0;
    // An LF at the end adds no further line: "a\nb\n" gives two lines, while "a\n\nb" gives three
    // with an empty second one. For empty text use is not called.
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.size() > maxLineBytes) {
            throw FileFormatError(
                lineMessage(name, number,
                            "die Zeile ist länger als " + std::to_string(maxLineBytes) + " Bytes"));
        }
        if (const std::string fault = lineFault(line); !fault.empty()) {
            throw FileFormatError(lineMessage(name, number, fault));
        }
        // Lines before a faulty one have already reached use when the error is thrown, whereas
        // checkedLines then returns nothing.
        use({number, line});
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

std::vector<TextLine> checkedLines(std::string_view text, const std::string& name,
                                   std::size_t maxLineBytes) {
    std::vector<TextLine> lines;
    forEachCheckedLine(text, name, maxLineBytes,
                       [&](const TextLine& line) { lines.push_back(line); });
    return lines;
}

std::string readSmallFile(const std::filesystem::path& file, std::size_t maxBytes) {
    const auto cannotRead = [&](int error) {
        return FileFormatError(file.string() + " kann nicht gelesen werden (" + systemCause(error) +
                               ")");
    };
    const OpenFile opened(file);
    const int fd = opened.fd;
    if (fd < 0) throw cannotRead(errno);
    // A pipe or device could deliver forever, or never.
    struct stat status {};
    // Asks the open descriptor and not the path, so the answer is about the very file that is read
    // below.
    if (::fstat(fd, &status) != 0) throw cannotRead(errno);
    if (S_ISDIR(status.st_mode)) throw cannotRead(EISDIR);
    if (!S_ISREG(status.st_mode)) throw FileFormatError(file.string() + kNotAFile);
    // Read until one byte more than allowed, whatever the size claims (a
    // growing file), so a large file is never read whole.
    std::string bytes;
    char chunk[65536];
    // With a limit of 1048576, a file of exactly that size passes the test once more, reads 0
    // bytes and is returned; one byte more ends the loop and leads to the error.
    while (bytes.size() <= maxBytes) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal delivered nothing and is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw cannotRead(errno);
        if (got == 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    throw FileFormatError(file.string() + " ist größer als " +
                          std::to_string(maxBytes / (1024 * 1024)) + " MB und wird nicht gelesen");
}

}  // namespace orlenta::commands
