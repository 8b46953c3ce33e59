/*
 * Loads and stores settings files as whole byte strings. A file that cannot be read gives empty
 * content instead of an error, and the tooLarge flag must travel from the read to the later store,
 * which then refuses to write.
 */
#include "env/SettingsFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "codecs/Writers.h"

namespace orlenta::env {

namespace fs = std::filesystem;

SettingsFileContent readSettingsFile(const std::string& fileName) {
    SettingsFileContent content;
    std::error_code error;
    // Turns away folders, pipes and devices before opening them, as opening a pipe could block.
    if (!fs::is_regular_file(fileName, error)) return content;
    const auto size = fs::file_size(fileName, error);
    if (error) return content;
    if (size > static_cast<std::uintmax_t>(kMaxSettingsFileBytes)) {
        content.tooLarge = true;
        return content;
    }
    std::ifstream file(fileName, std::ios::binary);
    content.bytes.assign(std::istreambuf_iterator<char>(file), {});
    // The file may have grown since its size was asked. Exactly 4194304 bytes are still accepted.
    if (content.bytes.size() > static_cast<std::size_t>(kMaxSettingsFileBytes)) {
        content = SettingsFileContent{{}, true};
    }
    return content;
}

void storeSettingsFile(const std::string& fileName, const std::string& bytes, bool tooLarge,
                       const std::function<std::string(const std::string& why)>& failureText) {
    if (tooLarge) {
        throw SettingsStoreError(failureText("die Datei ist größer als " +
                                             std::to_string(kMaxSettingsFileBytes >> 20) +
                                             " MB und bleibt, wie sie ist"));
    }
    // Only SaveError is translated; other exceptions pass through unchanged.
    try {
        writeFileAtomically(fs::path(fileName),
                            std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const SaveError& e) {
        throw SettingsStoreError(failureText(e.reason()));
    }
}

}  // namespace orlenta::env
