// The INI reader and the per-user store on any file content. Whatever they
// read, what they save reads back as the same values and saves again to the
// same bytes, and a value written reads back as written.

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "env/IniFile.h"
#include "env/UserStore.h"
#include "image/Errors.h"

namespace {

namespace fs = std::filesystem;

// /dev/shm keeps the files in memory; the folder goes when the process ends normally.
struct WorkFolder {
    WorkFolder() {
        const char* shm = "/dev/shm";
        folder = fs::path(fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
                 ("orlenta-fuzz-settings-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    QString file(const char* name) const { return QString::fromStdString(folder / name); }

    fs::path folder;
};

void put(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray contentOf(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    return file.readAll();
}

// Section, key and value from the input's first line, split at '|', so the
// fuzzer can aim writes at what the file holds. A U+FEFF opening a part
// stays, as names may begin with one.
struct Write {
    QString section, key, value;
};

Write writeFrom(const QByteArray& input) {
    const QList<QByteArray> parts = input.left(input.indexOf('\n')).split('|');
    const auto part = [&](int i, const char* fallback) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                         QStringConverter::Flag::Stateless);
        return parts.size() > i ? QString(decoder.decode(parts[i])) : QString::fromUtf8(fallback);
    };
    return {part(0, "S"), part(1, "k"), part(2, "v")};
}

void checkIniFile(const WorkFolder& work, const QByteArray& input) {
    const QString first = work.file("a.ini");
    put(first, input);
    orlenta::env::IniFile ini(first);
    const Write w = writeFrom(input);
    const auto before = ini.sectionValues(w.section);
    ini.save();
    const QByteArray saved = contentOf(first);
    const orlenta::env::IniFile again(first);
    if (again.sectionValues(w.section) != before) __builtin_trap();
    again.save();
    if (contentOf(first) != saved) __builtin_trap();

    try {
        ini.writeString(w.section, w.key, w.value);
    } catch (const orlenta::UserError&) {
        return;
    }
    ini.save();
    const orlenta::env::IniFile written(first);
    if (written.readString(w.section, w.key, QStringLiteral("\x01")) != w.value) __builtin_trap();
}

void checkUserStore(const WorkFolder& work, const QByteArray& input) {
    const QString first = work.file("r.ini");
    put(first, input);
    orlenta::env::UserStore store(first);
    const Write w = writeFrom(input);
    const QStringList names = store.valueNames(w.section);
    store.save();
    const QByteArray saved = contentOf(first);
    const orlenta::env::UserStore again(first);
    if (again.valueNames(w.section) != names) __builtin_trap();
    for (const QString& name : names) {
        if (again.readString(w.section, name, {}) != store.readString(w.section, name, {}))
            __builtin_trap();
    }
    again.save();
    if (contentOf(first) != saved) __builtin_trap();

    try {
        store.writeString(w.section, w.key, w.value);
    } catch (const orlenta::UserError&) {
        return;
    }
    store.save();
    const orlenta::env::UserStore written(first);
    if (written.readString(w.section, w.key, QStringLiteral("\x01")) != w.value) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WorkFolder work;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkIniFile(work, input);
    checkUserStore(work, input);
    return 0;
}
