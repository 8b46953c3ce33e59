/*
 * Parses an INI file into sections of lines, answers lookups from that model and writes the lines
 * back. The constructor fills sections_; its first element holds the lines before any header and
 * has hasHeader false, so lookups by name pass it over. The integer and bool readers build on
 * readString, and the matching writers end in writeString, which keeps a line's parsed value and
 * its raw bytes in step. Changes stay in memory until save() joins the raw lines with a single
 * kind of line ending.
 */
#include "env/IniFile.h"

#include <QStringDecoder>
#include <algorithm>

#include "env/SettingsFile.h"
#include "image/Errors.h"

namespace orlenta::env {

namespace {

const QByteArray kByteOrderMark = "\xEF\xBB\xBF";

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Two characters are the minimum, since a lone quote would otherwise count as both ends of a pair
// and read as empty.
bool isEnclosedInQuotes(const QString& text) {
    return text.size() >= 2 && isQuote(text.front()) && text.back() == text.front();
}

QString unquoted(const QString& text) {
    return isEnclosedInQuotes(text) ? text.mid(1, text.size() - 2) : text;
}

// The form that reads back as exactly this value.
QString quotedIfNeeded(const QString& value) {
    // Reading trims the text and then strips one pair of quotes, so one added pair is enough: 'a'
    // is stored as "'a'" and comes back with its single quotes.
    if (value != value.trimmed() || isEnclosedInQuotes(value)) {
        return QLatin1Char('"') + value + QLatin1Char('"');
    }
    return value;
}

// Each line on its own, and a U+FEFF starting it kept: QString::fromUtf8
// drops one there, so a key beginning with it would never read back.
QString decodedLine(const QByteArray& raw) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
    return decoder.decode(raw);
}

std::string quotedName(const QString& text) {
    return ("\"" + text + "\"").toStdString();
}

void checkSectionName(const QString& section) {
    // The constructor ends a section name at the first ']', so a name containing one would come
    // back cut short. The trimmed name is tested because that is the form stored and compared.
    const QString name = section.trimmed();
    if (name.isEmpty() || hasLineBreak(name) || name.contains(QLatin1Char(']'))) {
        throw UserError("Der Abschnittsname " + quotedName(section) +
                        " kann nicht in einer INI-Datei stehen.");
    }
}

void checkKeyName(const QString& key) {
    // The constructor splits a line at its first '=' and tests for headers and comments before
    // looking for a key. A key a=b would come back as a, and ;a would turn into a comment.
    const QString name = key.trimmed();
    if (name.isEmpty() || hasLineBreak(name) || name.contains(QLatin1Char('=')) ||
        name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char(';')) ||
        name.startsWith(QLatin1Char('#'))) {
        throw UserError("Der Schlüssel " + quotedName(key) +
                        " kann nicht in einer INI-Datei stehen.");
    }
}

}  // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {
    const SettingsFileContent read = readSettingsFile(fileName_.toStdString());
    // Kept for save(): the model of a file too large to read is empty, and storing that would wipe
    // the file's content.
    tooLarge_ = read.tooLarge;
    QByteArray content = QByteArray::fromStdString(read.bytes);
    if (content.startsWith(kByteOrderMark)) {
        hasByteOrderMark_ = true;
        content.remove(0, kByteOrderMark.size());
    }
    // The first line break decides the ending that save() gives to every line. The test for > 0
    // also covers a file without a break (-1) and one starting with a break, where no byte stands
    // before it.
    const qsizetype firstBreak = content.indexOf('\n');
    if (firstBreak > 0 && content.at(firstBreak - 1) == '\r') lineEnding_ = "\r\n";
    // save() ends every line with a break, so the last one is taken off here; split would
    // otherwise yield an extra empty line and the file would grow by one at each save.
    const bool endsWithBreak = content.endsWith('\n');
    if (endsWithBreak) content.chop(1);

    // The headerless section comes first, so sections_.back() is valid for lines standing before
    // any header.
    sections_.push_back(Section{});
    // A file holding just one line break is empty by now too, but goes on to the loop and keeps
    // its blank line.
    if (content.isEmpty() && !endsWithBreak) return;
    for (QByteArray raw : content.split('\n')) {
        // Every carriage return closing a line is part of its ending; one
        // kept would read back differently after the next save.
        while (raw.endsWith('\r'))
            raw.chop(1);
        const QString text = decodedLine(raw);
        const QString trimmed = text.trimmed();
        // A '[' line without a ']' is no header and is treated below like any other line. Text
        // after the ']' is not part of the name but survives in raw: "[ Main ] x" gives the name
        // Main.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            Section section;
            section.name = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            section.hasHeader = true;
            section.lines.push_back(Line{raw});
            sections_.push_back(std::move(section));
            continue;
        }
        Line line{raw};
        // Only the first '=' separates, so Title = "a=b" gives the key Title and the value a=b.
        // Lines without a key stay as raw text with isEntry false, which hides them from lookups.
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        const bool isComment =
            trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        if (!isComment && equals > 0) {
            line.key = text.left(equals).trimmed();
            line.value = unquoted(text.mid(equals + 1).trimmed());
            line.isEntry = !line.key.isEmpty();
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    const QString wanted = name.trimmed();
    const auto found = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) {
        return s.hasHeader && sameName(s.name, wanted);
    });
    return found == sections_.end() ? nullptr : &*found;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    // Casting const away is sound because this overload runs on a non-const object. The pointer
    // holds only until sections_ changes.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

std::ptrdiff_t IniFile::findEntry(const Section& section, const QString& key) {
    const QString wanted = key.trimmed();
    const auto found = std::find_if(section.lines.begin(), section.lines.end(), [&](const Line& l) {
        return l.isEntry && sameName(l.key, wanted);
    });
    return found == section.lines.end() ? -1 : found - section.lines.begin();
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const Section* s = findSection(section);
    const std::ptrdiff_t index = s ? findEntry(*s, key) : -1;
    return index >= 0 ? s->lines[static_cast<std::size_t>(index)].value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    // The digits are checked by hand because toInt alone would also accept blanks kept inside
    // quotes. +5 gives 5; a missing key, a lone '-', 12a and 99999999999 all give the default, the
    // last because toInt reports the overflow through ok.
    const QString text = readString(section, key, QString());
    const bool signed_ = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'));
    const auto digits = text.begin() + (signed_ ? 1 : 0);
    const bool wholeNumber = digits != text.end() && std::all_of(digits, text.end(), [](QChar c) {
                                 return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                             });
    bool ok = false;
    const int value = wholeNumber ? text.toInt(&ok, 10) : 0;
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    checkSectionName(section);
    checkKeyName(key);
    if (hasLineBreak(value)) {
        throw UserError("Der Wert von " + quotedName(key) +
                        " enthält einen Zeilenumbruch und kann nicht in einer INI-Datei stehen.");
    }
    // A new section is set off by a blank line unless the text before it already ends in one or
    // there is none.
    Section* target = findSection(section);
    if (!target) {
        Section& last = sections_.back();
        if (!last.lines.empty() && !last.lines.back().raw.trimmed().isEmpty()) {
            last.lines.push_back(Line{});
        }
        Section added;
        added.name = section.trimmed();
        added.hasHeader = true;
        added.lines.push_back(Line{(QLatin1Char('[') + added.name + QLatin1Char(']')).toUtf8()});
        sections_.push_back(std::move(added));
        // Taken after push_back, which may move the sections and leave earlier pointers and the
        // reference last dangling.
        target = &sections_.back();
    }
    const std::ptrdiff_t existing = findEntry(*target, key);
    // An existing line keeps its key's spelling but is rebuilt without blanks around '=': "Width =
    // 5" set to 7 becomes "Width=7".
    auto where = existing >= 0 ? target->lines.begin() + existing : target->lines.end();
    if (existing < 0) {
        // After the section's last key, so that blank lines closing it stay last.
        const auto lastEntry = std::find_if(target->lines.rbegin(), target->lines.rend(),
                                            [](const Line& l) { return l.isEntry; });
        // base() of the reverse iterator points just behind the last entry: with the header, x=1
        // and a blank line, the new key goes to index 2, before the blank. Without entries it goes
        // right below the header, which exists because findSection returns only sections with one.
        const auto after =
            lastEntry == target->lines.rend() ? target->lines.begin() + 1 : lastEntry.base();
        where = target->lines.insert(after, Line{{}, true, key.trimmed(), {}});
    }
    where->value = value;
    where->raw = (where->key + QLatin1Char('=') + quotedIfNeeded(value)).toUtf8();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::hasSection(const QString& section) const {
    return findSection(section) != nullptr;
}

void IniFile::eraseSection(const QString& section) {
    const QString wanted = section.trimmed();
    // All sections of the name go, since a later duplicate would otherwise come to light once the
    // first is gone. The hasHeader test protects the lines before the first header, whose name is
    // empty.
    std::erase_if(sections_,
                  [&](const Section& s) { return s.hasHeader && sameName(s.name, wanted); });
}

void IniFile::eraseKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s) return;
    const QString wanted = key.trimmed();
    std::erase_if(s->lines, [&](const Line& l) { return l.isEntry && sameName(l.key, wanted); });
}

QStringList IniFile::sectionKeys(const QString& section) const {
    QStringList keys;
    for (const auto& [key, value] : sectionValues(section))
        keys.append(key);
    return keys;
}

QList<std::pair<QString, QString>> IniFile::sectionValues(const QString& section) const {
    QList<std::pair<QString, QString>> values;
    const Section* s = findSection(section);
    if (!s) return values;
    for (const Line& line : s->lines) {
        // Only the first of equal keys is listed, so the list agrees with what readString returns.
        const bool seen = std::any_of(values.begin(), values.end(),
                                      [&](const auto& v) { return sameName(v.first, line.key); });
        if (line.isEntry && !seen) values.append({line.key, line.value});
    }
    return values;
}

// Writes the whole model as read at construction plus the changes made since. Where several
// processes share the file, the FileLock must be held from before construction until after this
// call, as SaveFormPosition and RegisterProgram do; otherwise entries stored in between are lost.
void IniFile::save() const {
    QByteArray content;
    if (hasByteOrderMark_) content = kByteOrderMark;
    for (const Section& section : sections_) {
        for (const Line& line : section.lines)
            content += line.raw + lineEnding_;
    }
    storeSettingsFile(fileName_.toStdString(), content.toStdString(), tooLarge_,
                      [this](const std::string&) {
                          return "In " + fileName_.toStdString() + " kann nicht geschrieben werden";
                      });
}

}  // namespace orlenta::env
