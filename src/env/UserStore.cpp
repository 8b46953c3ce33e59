/*
 * Keeps the settings in memory as an ordered list of keys with their values, read once by the
 * constructor and written back as a whole by save(). Calls in between touch only that list, so
 * changes without a later save() are lost with the object. parse() and save() mirror each other
 * through unquoted() and quoted(). Lookups compare through sameName(), so a key path, or a value
 * name within its key, occurs at most once whatever its case.
 */
#include "env/UserStore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "env/Folders.h"
#include "env/SettingsFile.h"
#include "image/Errors.h"

namespace orlenta::env {

namespace {

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Line breaks must be escaped because parse() splits the file at line feeds before it looks at
// quotes. A text of a, quote, b is written as "a\"b".
QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'"':
                out += QStringLiteral("\\\"");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            default:
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Reads a quoted text starting at pos and moves pos past it; nothing for
// anything else.
std::optional<QString> unquoted(const QString& line, qsizetype& pos) {
    if (pos >= line.size() || line[pos] != QLatin1Char('"')) return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            // Leaves pos just behind the closing quote, where parse() expects '=' after a name and
            // the end of the line after a value.
            ++pos;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the end of the line escapes nothing; without this test the switch would
        // read past the text.
        if (++pos == line.size()) return std::nullopt;
        switch (line[pos].unicode()) {
            case u'\\':
                out += QLatin1Char('\\');
                break;
            case u'"':
                out += QLatin1Char('"');
                break;
            case u'n':
                out += QLatin1Char('\n');
                break;
            case u'r':
                out += QLatin1Char('\r');
                break;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

UserStore::UserStore(QString fileName) : fileName_(std::move(fileName)) {
    const SettingsFileContent read = readSettingsFile(fileName_.toStdString());
    // Kept for save(): a file too large to read looks empty here, and the flag lets storing be
    // refused instead of replacing its content.
    tooLarge_ = read.tooLarge;
    parse(QString::fromUtf8(read.bytes));
}

QString UserStore::defaultFileName(const PlatformFacts& facts) {
    // An empty folder gives the relative name Quendra/Registry.ini, not a path from the root.
    const QString appData = facts.appDataFolder.isEmpty()
                                ? QString()
                                : AppendSeparator(facts.appDataFolder, kSeparator);
    return appData + QStringLiteral("Quendra/Registry.ini");
}

void UserStore::parse(const QString& content) {
    // Points into keys_, whose elements may move when a key is added. It stays valid because only
    // a header line adds keys, and that sets it anew.
    Key* current = nullptr;
    for (QString line : content.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Only the first and last characters count, so a key path may itself contain ']'. The line
        // [] is no header and is dropped below as it has no quoted name.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) &&
            line.size() > 2) {
            current = &keyForWriting(line.mid(1, line.size() - 2));
            continue;
        }
        qsizetype pos = 0;
        const std::optional<QString> name = unquoted(line, pos);
        if (!current || !name || pos >= line.size() || line[pos] != QLatin1Char('=')) continue;
        ++pos;
        const std::optional<QString> value = unquoted(line, pos);
        if (!value || pos != line.size()) continue;
        // Of several lines with the same name the first wins, also when the key's header occurs
        // twice, since both headers lead to the same key.
        const bool known = std::any_of(current->values.begin(), current->values.end(),
                                       [&](const Value& v) { return sameName(v.name, *name); });
        if (!known) current->values.push_back({*name, *value});
    }
}

const UserStore::Key* UserStore::findKey(const QString& keyPath) const {
    const auto found = std::find_if(keys_.begin(), keys_.end(),
                                    [&](const Key& k) { return sameName(k.path, keyPath); });
    return found == keys_.end() ? nullptr : &*found;
}

UserStore::Key& UserStore::keyForWriting(const QString& keyPath) {
    // The cast only removes the const that findKey() adds; this method is not const, so the key
    // may be changed. The reference holds until keys_ next grows or shrinks.
    if (const Key* key = findKey(keyPath)) return const_cast<Key&>(*key);
    keys_.push_back({keyPath, {}});
    return keys_.back();
}

QStringList UserStore::valueNames(const QString& keyPath) const {
    QStringList names;
    if (const Key* key = findKey(keyPath)) {
        for (const Value& value : key->values)
            names.append(value.name);
    }
    return names;
}

QString UserStore::readString(const QString& keyPath, const QString& name,
                              const QString& defaultValue) const {
    const Key* key = findKey(keyPath);
    if (!key) return defaultValue;
    const auto found = std::find_if(key->values.begin(), key->values.end(),
                                    [&](const Value& v) { return sameName(v.name, name); });
    // A value stored as empty text is found and returned empty; the default is for a missing key
    // or value.
    return found == key->values.end() ? defaultValue : found->text;
}

void UserStore::writeString(const QString& keyPath, const QString& name, const QString& value) {
    // save() writes the path unquoted into its header line: a line break would tear the header
    // apart, and an empty path would give [], which parse() does not accept.
    if (keyPath.isEmpty() || keyPath.contains(QLatin1Char('\n')) ||
        keyPath.contains(QLatin1Char('\r'))) {
        throw UserError("Der Schlüssel \"" + keyPath.toStdString() +
                        "\" kann nicht gespeichert werden.");
    }
    Key& key = keyForWriting(keyPath);
    const auto found = std::find_if(key.values.begin(), key.values.end(),
                                    [&](const Value& v) { return sameName(v.name, name); });
    if (found == key.values.end()) {
        key.values.push_back({name, value});
    } else {
        // The name keeps the spelling it was first stored with, even if this call uses another
        // case.
        found->text = value;
    }
}

void UserStore::eraseKey(const QString& keyPath) {
    // Keys below this one are separate entries and stay: erasing A\B leaves A\B\C.
    std::erase_if(keys_, [&](const Key& k) { return sameName(k.path, keyPath); });
}

void UserStore::save() const {
    QString content;
    for (const Key& key : keys_) {
        // Written even for a key without values, so an empty key survives the next read.
        content += QLatin1Char('[') + key.path + QStringLiteral("]\n");
        for (const Value& value : key.values) {
            content +=
                quoted(value.name) + QLatin1Char('=') + quoted(value.text) + QLatin1Char('\n');
        }
        content += QLatin1Char('\n');
    }
    const QByteArray bytes = content.toUtf8();
    QDir().mkpath(QFileInfo(fileName_).path());
    storeSettingsFile(fileName_.toStdString(), bytes.toStdString(), tooLarge_,
                      [this](const std::string& why) {
                          return "Die Datei \"" + fileName_.toStdString() +
                                 "\" kann nicht gespeichert werden: " + why;
                      });
}

}  // namespace orlenta::env
