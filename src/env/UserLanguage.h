#pragma once

// The language of the user's interface, from the locale the desktop gives the
// program (QLocale::system() follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG).

#include <QLocale>
#include <cstdint>

namespace orlenta::env {

// The primary language numbers of Windows language identifiers, which the
// program's language choice is written in.
inline constexpr std::uint16_t kLangNeutral = 0x00;
inline constexpr std::uint16_t kLangGerman = 0x07;
inline constexpr std::uint16_t kLangEnglish = 0x09;

enum UserLanguageId : int { German = 0, English = 1, OtherLanguage = 2 };

// The locale's language as a primary language number; kLangNeutral for a
// language without one here.
std::uint16_t PrimaryLanguage(const QLocale& locale = QLocale::system());

// German in any region, English in any region, or any other language.
UserLanguageId UserLanguage(const QLocale& locale = QLocale::system());

}  // namespace orlenta::env
