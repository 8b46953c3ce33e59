/*
 * Turns a Qt locale into the number Windows gives its language and that number into the choice of
 * interface language. Both steps rest on one table, so a language missing there ends as
 * kLangNeutral and then as OtherLanguage. The region plays no part: German from Austria and from
 * Switzerland give the same result.
 */
#include "env/UserLanguage.h"

#include <utility>

namespace orlenta::env {

namespace {

// Windows' LANG_* values; languages that share a number there share it here.
constexpr std::pair<QLocale::Language, std::uint16_t> kPrimaryLanguages[] = {
    {QLocale::Arabic, 0x01},
    {QLocale::Bulgarian, 0x02},
    {QLocale::Catalan, 0x03},
    {QLocale::Chinese, 0x04},
    {QLocale::Czech, 0x05},
    {QLocale::Danish, 0x06},
    {QLocale::German, 0x07},
    {QLocale::Greek, 0x08},
    {QLocale::English, 0x09},
    {QLocale::Spanish, 0x0a},
    {QLocale::Finnish, 0x0b},
    {QLocale::French, 0x0c},
    {QLocale::Hebrew, 0x0d},
    {QLocale::Hungarian, 0x0e},
    {QLocale::Icelandic, 0x0f},
    {QLocale::Italian, 0x10},
    {QLocale::Japanese, 0x11},
    {QLocale::Korean, 0x12},
    {QLocale::Dutch, 0x13},
    {QLocale::NorwegianBokmal, 0x14},
    {QLocale::NorwegianNynorsk, 0x14},
    {QLocale::Polish, 0x15},
    {QLocale::Portuguese, 0x16},
    {QLocale::Romansh, 0x17},
    {QLocale::Romanian, 0x18},
    {QLocale::Russian, 0x19},
    {QLocale::Croatian, 0x1a},
    {QLocale::Serbian, 0x1a},
    {QLocale::Bosnian, 0x1a},
    {QLocale::Slovak, 0x1b},
    {QLocale::Albanian, 0x1c},
    {QLocale::Swedish, 0x1d},
    {QLocale::Thai, 0x1e},
    {QLocale::Turkish, 0x1f},
    {QLocale::Urdu, 0x20},
    {QLocale::Indonesian, 0x21},
    {QLocale::Ukrainian, 0x22},
    {QLocale::Belarusian, 0x23},
    {QLocale::Slovenian, 0x24},
    {QLocale::Estonian, 0x25},
    {QLocale::Latvian, 0x26},
    {QLocale::Lithuanian, 0x27},
    {QLocale::Persian, 0x29},
    {QLocale::Vietnamese, 0x2a},
    {QLocale::Armenian, 0x2b},
    {QLocale::Basque, 0x2d},
    {QLocale::Macedonian, 0x2f},
    {QLocale::Afrikaans, 0x36},
    {QLocale::Georgian, 0x37},
    {QLocale::Hindi, 0x39},
    {QLocale::Malay, 0x3e},
    {QLocale::Kazakh, 0x3f},
    {QLocale::Swahili, 0x41},
    {QLocale::Bengali, 0x45},
    {QLocale::Tamil, 0x49},
    {QLocale::Galician, 0x56},
    {QLocale::Welsh, 0x52},
    {QLocale::Irish, 0x3c},
    // The untranslated messages of the C locale are English.
    {QLocale::C, 0x09},
};

}  // namespace

std::uint16_t PrimaryLanguage(const QLocale& locale) {
    // Each language stands once in the table, but a number may stand for several: 0x1a is
    // Croatian, Serbian and Bosnian alike. The number therefore cannot be turned back into one
    // QLocale language.
    for (const auto& [language, number] : kPrimaryLanguages) {
        if (language == locale.language()) return number;
    }
    return kLangNeutral;
}

UserLanguageId UserLanguage(const QLocale& locale) {
    // QLocale::C has the number 0x09 in the table, so it comes out here as English and not as
    // OtherLanguage.
    switch (PrimaryLanguage(locale)) {
        case kLangGerman:
            return German;
        case kLangEnglish:
            return English;
        // Takes kLangNeutral as well as listed languages without a case of their own, such as
        // French (0x0c).
        default:
            return OtherLanguage;
    }
}

}  // namespace orlenta::env
