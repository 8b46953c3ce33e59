#pragma once

// The per-user store that stands in for the registry (HKEY_CURRENT_USER):
// keys named by their full path, each holding named string values. Key paths
// and value names are compared without regard to case, as the registry does.
//
// The file is UTF-8 text, one key after the other:
//
//   [HKEY_CURRENT_USER\Software\Orlenta Ruzaruvazovizadud\MRU Items]
//   "F0"="/home/anna/Bilder/a=b;[1].bmp"
//
// A header holds the key path as it is, between the '[' opening the line and
// the ']' closing it. Value names and values are in double quotes, where \\,
// \", \n and \r stand for a backslash, a quote, a line feed and a carriage
// return, so every text comes back as it was written. Other lines are ignored
// and not written back.

#include <QString>
#include <QStringList>
#include <vector>

#include "env/PlatformFacts.h"

namespace orlenta::env {

class UserStore {
  public:
    // A missing or unreadable file, or one over kMaxSettingsFileBytes, reads as empty.
    explicit UserStore(QString fileName);

    // appDataFolder + "Quendra/Registry.ini".
    static QString defaultFileName(const PlatformFacts& facts);

    const QString& fileName() const noexcept { return fileName_; }

    QStringList valueNames(const QString& keyPath) const;
    QString readString(const QString& keyPath, const QString& name,
                       const QString& defaultValue) const;
    // Creates the key when needed. Throws UserError for an empty key path or
    // one with a line break.
    void writeString(const QString& keyPath, const QString& name, const QString& value);
    // Removes the key with all its values.
    void eraseKey(const QString& keyPath);

    // Creates the folder when needed and replaces the file in one step, so a
    // failure leaves the old file. Throws SettingsStoreError with the user's
    // text, also for a file too large to have been read.
    void save() const;

  private:
    struct Value {
        QString name;
        QString text;
    };
    struct Key {
        QString path;
        std::vector<Value> values;
    };

    const Key* findKey(const QString& keyPath) const;
    Key& keyForWriting(const QString& keyPath);
    void parse(const QString& content);

    QString fileName_;
    std::vector<Key> keys_;
    bool tooLarge_ = false;
};

}  // namespace orlenta::env
