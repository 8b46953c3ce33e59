/*
 * Checks the version text and number taken from a version resource, and the language derived from
 * a locale. The tables pass resource and locale in explicitly, so those results do not depend on
 * the machine. One test instead asks the running test program for its own version.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdint>

#include "env/FileVersion.h"
#include "env/UserLanguage.h"

namespace orlenta::env {
namespace {

TEST(FileVersion, TextAndNumberOfTheResource) {
    struct Case {
        const char* what;
        VersionResource resource;
        std::optional<QString> text;
        std::optional<double> number;
    };
    // The number is major plus minor / 100, so 1.3 gives 1.03 and 1.150 gives 1 + 1.5 = 2.5; the
    // last two parts appear only in the text. A resource without readable numbers counts as 1.0.0,
    // while a missing resource gives no value, even if numbers are filled in.
    const Case cases[] = {
        {"1.3.0.0", {true, FileVersion{1, 3, 0, 0}}, "1.3.0 Build: 0", 1.03},
        {"2.15.4.7", {true, FileVersion{2, 15, 4, 7}}, "2.15.4 Build: 7", 2.15},
        {"root query failed", {true, std::nullopt}, "1.0.0 Build: 0", 1.0},
        {"no resource", {false, FileVersion{1, 3, 0, 0}}, std::nullopt, std::nullopt},
        {"largest numbers",
         {true, FileVersion{65535, 65535, 65535, 65535}},
         "65535.65535.65535 Build: 65535",
         65535 + 655.35},
        {"minor of 100 and more", {true, FileVersion{1, 150, 0, 0}}, "1.150.0 Build: 0", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileVersionText(c.resource), c.text);
        EXPECT_EQ(FileVersionNumber(c.resource), c.number);
    }
}

TEST(FileVersion, NumberEqualsTheDecimalTheServerWrites) {
    // The update check compares exactly: major + minor / 100 must be the
    // double that "1,03" reads as, for every minor version.
    for (std::uint16_t major : {0, 1, 2, 9, 10, 99, 1234}) {
        for (std::uint16_t minor = 0; minor < 100; ++minor) {
            // The minor version is padded to two digits: 3 becomes "03" and the text "1.03", where
            // "1.3" would mean minor version 30.
            const QString written =
                QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QChar(u'0'));
            // ASSERT stops at the first mismatch, where EXPECT could report up to 700 of them.
            ASSERT_EQ(versionNumber({major, minor, 0, 0}), written.toDouble())
                << written.toStdString();
        }
    }
}

TEST(FileVersion, ThisProgramCarriesTheBuildsVersion) {
    // Only the presence of a version is checked, so a new version number does not break the test.
    const VersionResource resource = VersionResource::ofThisProgram();
    EXPECT_TRUE(resource.present);
    ASSERT_TRUE(resource.fixedInfo.has_value());
    EXPECT_TRUE(FileVersionText().has_value());
}

TEST(UserLanguage, GermanAndEnglishInAnyRegion) {
    struct Case {
        const char* locale;
        std::uint16_t primary;
        UserLanguageId language;
    };
    // The region plays no part in the result. The "C" locale counts as English, and a language
    // without a code of its own here, like "eo", gives neutral and so OtherLanguage.
    const Case cases[] = {
        {"de_DE", kLangGerman, German},   {"de_CH", kLangGerman, German},
        {"de_AT", kLangGerman, German},   {"en_US", kLangEnglish, English},
        {"en_GB", kLangEnglish, English}, {"fr_FR", 0x0c, OtherLanguage},
        {"C", kLangEnglish, English},     {"eo", kLangNeutral, OtherLanguage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(PrimaryLanguage(locale), c.primary);
        EXPECT_EQ(UserLanguage(locale), c.language);
    }
}

}  // namespace
}  // namespace orlenta::env
