/*
 * Pins down how an ini file is read, changed and written back, using real files in a scratch
 * folder. The usual path is to write exact bytes, open an IniFile on them, read or change values,
 * call save() and compare the whole file, because lines that were not touched must survive byte
 * for byte. Where a value has to come from the disk and not from memory, a second IniFile reads
 * it. Refused names or values and failed saves are expected as UserError and must leave the old
 * content in place.
 */
#include "env/IniFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "env/TestFiles.h"
#include "image/Errors.h"

namespace orlenta::env {
namespace {

using testing::readFile;
using testing::writeFile;

class IniFileTest : public testing::TempRoot {};

TEST_F(IniFileTest, NumbersAndTheirDefaults) {
    // A value counts as a number only if all of it, apart from blanks around it, is a decimal
    // integer that fits an int. So 12abc gives the default 5 and not 12, and 99999999999 gives 5
    // and not a wrapped number.
    writeFile(path("a.ini"),
              "[Zahlen]\n"
              "gut=42\n"
              "negativ= -7 \n"
              "plus=+3\n"
              "null=0\n"
              "wort=abc\n"
              "halb=12abc\n"
              "leer=\n"
              "komma=1.5\n"
              "hex=0x10\n"
              "nur Vorzeichen=-\n"
              "zu gross=99999999999\n");
    const IniFile ini(path("a.ini"));
    struct Case {
        const char* section;
        const char* key;
        int integer;  // read with the default 5
        bool flag;    // read with the default true
    };
    // The flag follows the integer: 0 is false, other numbers are true, even -7, and text that is
    // no number gives the default.
    const Case cases[] = {
        {"Zahlen", "gut", 42, true},     {"Zahlen", "negativ", -7, true},
        {"Zahlen", "plus", 3, true},     {"Zahlen", "null", 0, false},
        {"Zahlen", "wort", 5, true},     {"Zahlen", "halb", 5, true},
        {"Zahlen", "leer", 5, true},     {"Zahlen", "komma", 5, true},
        {"Zahlen", "hex", 5, true},      {"Zahlen", "nur Vorzeichen", 5, true},
        {"Zahlen", "zu gross", 5, true}, {"Zahlen", "fehlt", 5, true},
        {"Fehlt", "gut", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.readInteger(c.section, c.key, 5), c.integer);
        EXPECT_EQ(ini.readBool(c.section, c.key, true), c.flag);
    }
    // The table reads flags with the default true, so only this call tells "falls back to the
    // default" from "text counts as true".
    EXPECT_FALSE(ini.readBool("Zahlen", "wort", false));
    EXPECT_EQ(ini.readString("Zahlen", "fehlt", "vorgabe"), "vorgabe");
    // A key with nothing after "=" exists: its string is empty, not the default, although the same
    // line read as a number gives the default.
    EXPECT_EQ(ini.readString("Zahlen", "leer", "vorgabe"), "");
}

TEST_F(IniFileTest, MissingOrUnreadableFileReadsAsEmpty) {
    // A folder at the file's name exists but cannot be read as a file, whatever rights the user
    // running the test has.
    QDir().mkpath(path("ordner.ini"));
    for (const QString& name : {path("fehlt.ini"), path("ordner.ini")}) {
        SCOPED_TRACE(name.toStdString());
        const IniFile ini(name);
        EXPECT_EQ(ini.readString("A", "b", "x"), "x");
        EXPECT_EQ(ini.readInteger("A", "b", 7), 7);
        EXPECT_FALSE(ini.hasSection("A"));
        EXPECT_TRUE(ini.sectionKeys("A").isEmpty());
    }
}

TEST_F(IniFileTest, NamesIgnoreCaseAndSurroundingBlanks) {
    writeFile(path("a.ini"),
              "[ Fenster Haupt ]\n"
              "Ganze Zeile = ja\n"
              "  Breite=640\n"
              "Pfad=\"/mit blank am Ende /\"\n");
    IniFile ini(path("a.ini"));
    EXPECT_TRUE(ini.hasSection("fenster haupt"));
    EXPECT_EQ(ini.readString("FENSTER HAUPT", "ganze zeile", ""), "ja");
    EXPECT_EQ(ini.readInteger("Fenster Haupt", "BREITE", 0), 640);
    EXPECT_EQ(ini.readString("Fenster Haupt", "Pfad", ""), "/mit blank am Ende /");
    // The keys come back in the spelling and order of the file, not in the caller's spelling.
    EXPECT_EQ(ini.sectionKeys("fenster haupt"), QStringList({"Ganze Zeile", "Breite", "Pfad"}));

    // The line is found without regard to case and rebuilt with the file's own spelling of the
    // key; false is stored as 0. Only this line loses the blanks around "=", while the indent of
    // Breite and the quotes of Pfad stay.
    ini.writeBool("fenster haupt", "GANZE ZEILE", false);
    ini.save();
    EXPECT_EQ(readFile(path("a.ini")),
              "[ Fenster Haupt ]\n"
              "Ganze Zeile=0\n"
              "  Breite=640\n"
              "Pfad=\"/mit blank am Ende /\"\n");
}

TEST_F(IniFileTest, RewriteKeepsEveryOtherLineAndTheOrder) {
    // The bytes FF FE are not valid UTF-8 and would be lost if the file were rewritten from
    // decoded text, so untouched lines have to be kept as bytes. The second [einstellungen]
    // differs only in case and must be neither read nor changed.
    const QByteArray before =
        "\xEF\xBB\xBF; Kommentar vor allem\r\n"
        "lose=1\r\n"
        "[Einstellungen]\r\n"
        "Grenzwert=10\r\n"
        "# noch ein Kommentar\r\n"
        "Anstieg = 3   \r\n"
        "\r\n"
        "[Fremd]\r\n"
        "roh=\xFF\xFE kein UTF-8\r\n"
        "zeile ohne gleich\r\n"
        "[einstellungen]\r\n"
        "Grenzwert=99\r\n";
    writeFile(path("a.ini"), before);
    IniFile ini(path("a.ini"));
    EXPECT_EQ(ini.readInteger("Einstellungen", "Grenzwert", 0), 10) << "the first section counts";
    ini.writeInteger("Einstellungen", "Grenzwert", 12);
    // A new key goes behind the last filled line of its section: Differenz follows Anstieg and
    // stands before the blank line that sets off [Fremd]. A new section goes to the end after a
    // blank line, and added lines take the CRLF of the file.
    ini.writeInteger("Einstellungen", "Differenz", 40);
    ini.writeString("Neu", "Ganze Zeile", "ja");
    ini.save();
    EXPECT_EQ(readFile(path("a.ini")),
              "\xEF\xBB\xBF; Kommentar vor allem\r\n"
              "lose=1\r\n"
              "[Einstellungen]\r\n"
              "Grenzwert=12\r\n"
              "# noch ein Kommentar\r\n"
              "Anstieg = 3   \r\n"
              "Differenz=40\r\n"
              "\r\n"
              "[Fremd]\r\n"
              "roh=\xFF\xFE kein UTF-8\r\n"
              "zeile ohne gleich\r\n"
              "[einstellungen]\r\n"
              "Grenzwert=99\r\n"
              "\r\n"
              "[Neu]\r\n"
              "Ganze Zeile=ja\r\n");
    EXPECT_FALSE(ini.hasSection("")) << "lines before the first header belong to no section";
}

// Found by fuzzing: a line closed by several carriage returns lost one on
// each save, so the file never settled.
TEST_F(IniFileTest, SavedFileSavesAgainToTheSameBytes) {
    struct Case {
        const char* what;
        QByteArray content;
        QByteArray saved;
    };
    // All carriage returns before a line feed belong to the line end, and the save writes one
    // ending in the style of the file. A last line without a line feed gets one.
    const Case cases[] = {
        {"stray CRs in a LF file", "[A]\nb=1\r\r\nc=2\n", "[A]\nb=1\nc=2\n"},
        {"stray CRs in a CRLF file", "[A]\r\nb=1\r\r\r\n", "[A]\r\nb=1\r\n"},
        {"CR alone at the end", "[A]\nb=1\r", "[A]\nb=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("a.ini"), c.content);
        // Nothing is changed between reading and saving, so a difference in the bytes comes from
        // parsing and writing alone.
        IniFile(path("a.ini")).save();
        EXPECT_EQ(readFile(path("a.ini")), c.saved);
        IniFile(path("a.ini")).save();
        EXPECT_EQ(readFile(path("a.ini")), c.saved);
        EXPECT_EQ(IniFile(path("a.ini")).readString("A", "b", {}), "1");
    }
}

TEST_F(IniFileTest, WrittenValuesComeBackUnchanged) {
    // Reading trims outer blanks and strips a pair of quotes, so values that have these themselves
    // need protection when written. Signs such as "=", ";" or "[" inside a value need none, since
    // the first "=" has already ended the key.
    const QString values[] = {
        "",        "  Blanks ringsum  ", "\"in Anführung\"", "'einfach'", "\"",
        "a=b;c#d", "[kein Abschnitt]",   "ümläut €",         "\"halb",    "\\\\server\\pfad",
    };
    {
        IniFile ini(path("a.ini"));
        for (int i = 0; i < std::ssize(values); ++i)
            ini.writeString("Werte", QString::number(i), values[i]);
        ini.save();
    }
    const IniFile reread(path("a.ini"));
    for (int i = 0; i < std::ssize(values); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        EXPECT_EQ(reread.readString("Werte", QString::number(i), "fehlt"), values[i]);
    }
}

// Qt's UTF-8 decoding drops a U+FEFF that starts a text: a key beginning
// with one read back without it, and every save added the key once more.
TEST_F(IniFileTest, KeysBeginningWithAByteOrderMarkReadBack) {
    const QString bom(QChar(0xFEFF));
    // Without the leading mark, "[x]" would be a header, ";c" a comment, and " blank" would lose
    // its blank. With it they are ordinary keys, so the mark must still be there when the line is
    // sorted and trimmed.
    const QString keys[] = {bom + "programm", bom + bom + "doppelt", bom + "[x]", bom + ";c",
                            bom + " blank"};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        writeFile(path("a.ini"), "[Quendra]\nanderes=1\n");
        // The second round opens the saved file anew. Only if the key reads back unchanged does
        // the write replace its line instead of adding another.
        for (int start = 0; start < 2; ++start) {
            IniFile ini(path("a.ini"));
            ini.writeString("Quendra", key, "/pfad");
            ini.save();
        }
        const IniFile reread(path("a.ini"));
        EXPECT_EQ(reread.readString("Quendra", key, "fehlt"), "/pfad");
        EXPECT_EQ(reread.sectionKeys("Quendra"), QStringList({"anderes", key}));
        EXPECT_EQ(readFile(path("a.ini")), "[Quendra]\nanderes=1\n" + key.toUtf8() + "=/pfad\n");
    }
}

TEST_F(IniFileTest, OnlyTheByteOrderMarkOpeningTheFileIsSkipped) {
    // Of the two marks at the start, the first belongs to the file and the second to the line
    // "erster". The mark before k is part of that key, so a lookup of plain "k" finds nothing.
    writeFile(path("a.ini"),
              "\xEF\xBB\xBF\xEF\xBB\xBF"
              "erster=1\n[A]\n\xEF\xBB\xBFk=2\n");
    const IniFile ini(path("a.ini"));
    EXPECT_EQ(ini.readString("A", "k", "fehlt"), "fehlt");
    EXPECT_EQ(ini.readString("A", QString(QChar(0xFEFF)) + "k", "fehlt"), "2");
    ini.save();
    EXPECT_EQ(readFile(path("a.ini")),
              "\xEF\xBB\xBF\xEF\xBB\xBF"
              "erster=1\n[A]\n\xEF\xBB\xBFk=2\n");
}

TEST_F(IniFileTest, RefusesWhatTheFileCouldNotGiveBack) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would read back as something else: "a=b" would split into the key a with the
    // value "b=v", a line break would start a new line, "a]b" would end its header early, and a
    // closing carriage return would go with the line end.
    const Case cases[] = {
        {"A", "", "v"},    {"A", "  ", "v"},   {"A", "a=b", "v"},          {"A", "[x]", "v"},
        {"A", ";c", "v"},  {"A", "#c", "v"},   {"A", "a\nb", "v"},         {"", "k", "v"},
        {"a]b", "k", "v"}, {"a\nb", "k", "v"}, {"A", "k", "zwei\nZeilen"}, {"A", "k", "cr\r"},
    };
    writeFile(path("a.ini"), "[A]\nk=alt\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        IniFile ini(path("a.ini"));
        EXPECT_THROW(ini.writeString(c.section, c.key, c.value), UserError);
        // Saving after the refusal shows that nothing half done stayed in memory, such as a new
        // section without its key.
        ini.save();
        EXPECT_EQ(readFile(path("a.ini")), "[A]\nk=alt\n");
    }
}

TEST_F(IniFileTest, EraseSectionRemovesEveryCopy) {
    writeFile(path("a.ini"), "[A]\nx=1\n[B]\ny=2\nz=3\ny=4\n[a]\nx=5\n");
    IniFile ini(path("a.ini"));
    // The key y stands twice in [B]: it is listed once and its first value, 2, counts. The file
    // keeps both lines all the same.
    EXPECT_EQ(ini.sectionKeys("B"), QStringList({"y", "z"}));
    EXPECT_EQ(ini.sectionValues("b"), (QList<std::pair<QString, QString>>{{"y", "2"}, {"z", "3"}}));
    // If only the first copy went, the later [a] with x=5 would take its place.
    ini.eraseSection("a");
    EXPECT_FALSE(ini.hasSection("A"));
    ini.save();
    EXPECT_EQ(readFile(path("a.ini")), "[B]\ny=2\nz=3\ny=4\n");
}

TEST_F(IniFileTest, EraseKeyRemovesItsLinesOnly) {
    writeFile(path("a.ini"), "[A]\n; Notiz\nx=1\n Y = 2\nz=3\ny=4\n[B]\ny=5\n");
    IniFile ini(path("a.ini"));
    // Both " Y = 2" and "y=4" must go, or the second would come to light as the new value. Erasing
    // a missing key or section changes nothing and is no error.
    ini.eraseKey("a", "y");
    ini.eraseKey("A", "fehlt");
    ini.eraseKey("C", "y");
    EXPECT_EQ(ini.readString("A", "y", "weg"), "weg");
    ini.save();
    EXPECT_EQ(readFile(path("a.ini")), "[A]\n; Notiz\nx=1\nz=3\n[B]\ny=5\n");
}

TEST_F(IniFileTest, FailedSaveThrowsAndLeavesNothing) {
    writeFile(path("datei"), "kein Ordner");
    // The parent of this name is a regular file, so nothing can be created there; opening and
    // writing values still pass, and only save() reports it.
    IniFile ini(path("datei/a.ini"));
    ini.writeString("A", "b", "c");
    EXPECT_THROW(ini.save(), UserError);
    EXPECT_EQ(readFile(path("datei")), "kein Ordner");
}

TEST_F(IniFileTest, FailedSaveKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    QDir().mkpath(path("nur lesen"));
    writeFile(path("nur lesen/a.ini"), "[A]\nb=alt\n");
    // Only the folder is closed to writing, while the file itself stays writable. Overwriting in
    // place would therefore succeed, so the expected error requires a save that needs to create an
    // entry in the folder.
    QFile::setPermissions(path("nur lesen"), QFile::ReadOwner | QFile::ExeOwner);
    IniFile ini(path("nur lesen/a.ini"));
    ini.writeString("A", "b", "neu");
    EXPECT_THROW(ini.save(), UserError);
    // The write permission must come back, or the scratch tree could not be removed afterwards.
    QFile::setPermissions(path("nur lesen"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(path("nur lesen/a.ini")), "[A]\nb=alt\n");
}

}  // namespace
}  // namespace orlenta::env
