/*
 * Checks a store of named texts, grouped under key paths and kept in one ini-like file: what
 * survives saving, what a hand-edited file yields and which calls throw. The round-trip tests save
 * one store and open a second on the same path, so that the answers come from the file and not
 * from the first store's memory. Each fixture test gets a fresh temporary folder, so the short
 * file names do not collide.
 */
#include "env/UserStore.h"

#include <gtest/gtest.h>

#include "env/TestFiles.h"
#include "image/Errors.h"

namespace orlenta::env {
namespace {

using testing::readFile;
using testing::writeFile;

const QString kMru = "HKEY_CURRENT_USER\\Software\\Orlenta Ruzaruvazovizadud\\MRU Items";
// The brackets belong to the key path, so a section header made from it contains "]" before its
// closing one.
const QString kOther = "HKEY_CURRENT_USER\\Software\\Andere [Programm]";

class UserStoreTest : public testing::TempRoot {};

TEST_F(UserStoreTest, EveryTextComesBackAsWritten) {
    // Each entry holds something the file syntax could trip over: separators, outer blanks,
    // quotes, line breaks, backslashes, an empty name, or a leading U+FEFF, which a text reader
    // may take for a byte order mark.
    const std::pair<QString, QString> values[] = {
        {"F0", "/home/anna/Bilder/a=b;c.bmp"},
        {"F1", "  /blanks ringsum/ "},
        {"F2", "/pfad/[klammer]/\"zitat\"/x.png"},
        {"F3", "/zwei\nZeilen\r\nund\\rück\\\\strich"},
        {"F4", ""},
        {"Name = mit \"allem\" [x]", "ümläut €"},
        {"", "namenlos"},
        {QChar(0xFEFF) + QString("F5"), QChar(0xFEFF) + QString("/bom")},
    };
    {
        UserStore store(path("Quendra/Registry.ini"));
        store.writeString(QChar(0xFEFF) + kOther, "Wert", "bleibt");
        store.writeString(kOther, "Wert", "bleibt");
        for (const auto& [name, value] : values)
            store.writeString(kMru, name, value);
        store.save();
    }
    const UserStore reread(path("Quendra/Registry.ini"));
    QStringList names;
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name.toStdString());
        names.append(name);
        // The default "fehlt" tells a lost value from F4, which is stored as an empty text.
        EXPECT_EQ(reread.readString(kMru, name, "fehlt"), value);
    }
    // Names come back in the order of writing, the empty one included.
    EXPECT_EQ(reread.valueNames(kMru), names);
    EXPECT_EQ(reread.readString(kOther, "Wert", ""), "bleibt");
    EXPECT_EQ(reread.readString(QChar(0xFEFF) + kOther, "Wert", ""), "bleibt");
}

TEST_F(UserStoreTest, NamesIgnoreCaseAndOverwritingKeepsThePlace) {
    UserStore store(path("r.ini"));
    store.writeString(kMru, "F0", "a");
    store.writeString(kMru, "F1", "b");
    // Replaces the "a" of F0. The list below still shows "F0" in first place, so the first
    // spelling and position stay.
    store.writeString(kMru.toLower(), "f0", "c");
    EXPECT_EQ(store.valueNames(kMru), QStringList({"F0", "F1"}));
    EXPECT_EQ(store.readString(kMru.toUpper(), "F0", ""), "c");
    EXPECT_EQ(store.readString(kMru, "F9", "vorgabe"), "vorgabe");
    EXPECT_EQ(store.readString("HKEY_CURRENT_USER\\Fehlt", "F0", "vorgabe"), "vorgabe");
}

TEST_F(UserStoreTest, EraseKeyRemovesOnlyThatKey) {
    {
        UserStore store(path("r.ini"));
        store.writeString(kMru, "F0", "a");
        store.writeString(kOther, "F0", "b");
        store.save();
    }
    UserStore store(path("r.ini"));
    // The key was read from the file here, not written through this store, and is named in another
    // case. Writing to it afterwards must start an empty key, without the old F0.
    store.eraseKey(kMru.toUpper());
    EXPECT_TRUE(store.valueNames(kMru).isEmpty());
    store.writeString(kMru, "F1", "neu");
    store.save();
    const UserStore reread(path("r.ini"));
    EXPECT_EQ(reread.valueNames(kMru), QStringList({"F1"}));
    EXPECT_EQ(reread.readString(kOther, "F0", ""), "b");
}

TEST_F(UserStoreTest, HandEditedLinesThatDoNotParseAreSkipped) {
    // The lines fail in turn for having no key yet, no "=" after the closing quote, an unknown
    // escape, text after the value and an unquoted name. Line ends are mixed on purpose, and the
    // lower-case header continues the first key.
    writeFile(path("r.ini"),
              "\"vor jedem Schluessel\"=\"x\"\n"
              "[HKEY_CURRENT_USER\\A]\r\n"
              "\"gut\"=\"1\"\r\n"
              "\"offen=\"2\"\n"
              "\"falsches Escape\"=\"\\q\"\n"
              "\"danach\"=\"3\" Rest\n"
              "ohne Anfuehrung=4\n"
              "\"gut\"=\"zweites Mal\"\n"
              "[hkey_current_user\\a]\n"
              "\"spaet\"=\"5\"\n");
    const UserStore store(path("r.ini"));
    EXPECT_EQ(store.valueNames("HKEY_CURRENT_USER\\A"), QStringList({"gut", "spaet"}));
    // Within a file the first of two equal names wins, whereas a repeated writeString replaces the
    // value.
    EXPECT_EQ(store.readString("HKEY_CURRENT_USER\\A", "gut", ""), "1");
}

TEST_F(UserStoreTest, MissingFileIsEmptyAndSaveMakesItsFolder) {
    UserStore store(path("neu/tief/r.ini"));
    EXPECT_TRUE(store.valueNames(kMru).isEmpty());
    store.writeString(kMru, "F0", "a");
    store.save();
    // Fixes the exact bytes: header, one quoted pair per line, then an empty line.
    EXPECT_EQ(readFile(path("neu/tief/r.ini")), "[" + kMru.toUtf8() + "]\n\"F0\"=\"a\"\n\n");
}

TEST_F(UserStoreTest, RefusesKeyPathsTheFileCannotHold) {
    UserStore store(path("r.ini"));
    // A line break is refused in a key path, though values may hold one, as F3 above does.
    for (const QString& key : {QString(), QString("A\nB"), QString("A\rB")}) {
        EXPECT_THROW(store.writeString(key, "F0", "x"), UserError);
    }
}

TEST_F(UserStoreTest, FailedSaveThrows) {
    // A plain file stands where the folder would have to be, so save() cannot create it.
    // Constructing the store and writing to it must still work.
    writeFile(path("datei"), "kein Ordner");
    UserStore store(path("datei/r.ini"));
    store.writeString(kMru, "F0", "a");
    EXPECT_THROW(store.save(), UserError);
    EXPECT_EQ(readFile(path("datei")), "kein Ordner");
}

TEST(UserStoreFile, LiesBelowTheApplicationDataFolder) {
    PlatformFacts facts;
    // With or without the final slash, exactly one separator must follow the folder.
    facts.appDataFolder = "/home/anna/.config/";
    EXPECT_EQ(UserStore::defaultFileName(facts), "/home/anna/.config/Quendra/Registry.ini");
    facts.appDataFolder = "/home/anna/.config";
    EXPECT_EQ(UserStore::defaultFileName(facts), "/home/anna/.config/Quendra/Registry.ini");
}

}  // namespace
}  // namespace orlenta::env
