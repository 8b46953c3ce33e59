#pragma once

// Errors carry the text the user sees (UTF-8, German); handlers show it as it is.

#include <stdexcept>
#include <string>

namespace orlenta {

class UserError : public std::runtime_error {
  public:
    explicit UserError(const std::string& text) : std::runtime_error(text) {}
};

class ImageTooLarge : public UserError {
  public:
    ImageTooLarge() : UserError("Das Bild ist zu groß") {}
};

}  // namespace orlenta
