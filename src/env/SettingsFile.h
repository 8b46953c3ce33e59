#pragma once

// A settings file (the program INI file, the per-user store, the shared
// program list) could not be stored. The program goes on with what it has;
// the user is told once, not at every write.

#include <functional>
#include <string>

#include "image/Errors.h"

namespace orlenta::env {

class SettingsStoreError : public UserError {
  public:
    using UserError::UserError;
};

// Settings files larger than this are not read (the defaults apply) and not
// overwritten: no settings file of ours grows near it.
inline constexpr long long kMaxSettingsFileBytes = 4LL << 20;

// Reads a settings file whole; empty when missing, unreadable, not a file or
// over kMaxSettingsFileBytes (then tooLarge is set).
struct SettingsFileContent {
    std::string bytes;
    bool tooLarge = false;
};
SettingsFileContent readSettingsFile(const std::string& fileName);

// Replaces the file through a temporary file beside it; the old file stays
// on any failure, also when the file was too large to read. Throws
// SettingsStoreError with failureText(why), why in the user's words.
void storeSettingsFile(const std::string& fileName, const std::string& bytes, bool tooLarge,
                       const std::function<std::string(const std::string& why)>& failureText);

}  // namespace orlenta::env
