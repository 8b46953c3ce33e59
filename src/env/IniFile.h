#pragma once

// An INI file read whole when constructed and written back whole by save().
//
// Section and key names are compared without regard to case and without the
// blanks around them; the first of several equal sections or keys is the one
// read and written. Values lose the blanks around them; a value enclosed in a
// matching pair of ' or " loses that pair, and values that would otherwise
// change on the way back are written in double quotes. Lines starting with ';'
// or '#' are comments. The file is UTF-8; a byte order mark opening the file
// is skipped and kept for the save, one anywhere else is an ordinary character.
//
// Rewriting keeps every line it did not change byte for byte, and the order of
// sections and keys; new keys go after the last key of their section, new
// sections at the end.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <utility>
#include <vector>

namespace orlenta::env {

class IniFile {
  public:
    // A missing or unreadable file, or one over kMaxSettingsFileBytes, reads as empty.
    explicit IniFile(QString fileName);

    const QString& fileName() const noexcept { return fileName_; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // A value that is not a whole number in the range of int gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // A whole number other than 0 is true; anything else gives the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Throw UserError for a name the file could not give back (empty, a line
    // break, '=' or a leading '[', ';' or '#' in a key, ']' in a section) and
    // for a value with a line break. Nothing changes then.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    bool hasSection(const QString& section) const;
    // Removes every section of that name with all its lines.
    void eraseSection(const QString& section);
    // Removes every line of that key in the section; nothing else changes.
    void eraseKey(const QString& section, const QString& key);
    QStringList sectionKeys(const QString& section) const;
    QList<std::pair<QString, QString>> sectionValues(const QString& section) const;

    // Writes a temporary file beside the old one and renames it over it, so a
    // failure leaves the old file. Throws SettingsStoreError with the user's
    // text, also for a file too large to have been read.
    void save() const;

  private:
    struct Line {
        QByteArray raw;  // as read or as it will be written, without line ending
        bool isEntry = false;
        QString key{};  // trimmed, as spelled
        QString value{};
    };
    struct Section {
        QString name;             // empty for the lines before the first header
        std::vector<Line> lines;  // the header line first, when there is one
        bool hasHeader = false;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    // Index of the key's line in the section, or -1.
    static std::ptrdiff_t findEntry(const Section& section, const QString& key);

    QString fileName_;
    std::vector<Section> sections_;
    QByteArray lineEnding_ = "\n";
    bool hasByteOrderMark_ = false;
    bool tooLarge_ = false;
};

}  // namespace orlenta::env
