/*
 * Chooses and prepares the folder for the program's temporary files. TempFolder creates or reuses
 * a folder named after the user id and has checkPrivateFolder test it; if that refuses,
 * makeFreshFolder creates a one-off folder beside it and the reason is kept in refusal_. The flag
 * fresh_ marks ownership: a TemporaryFolder deletes a one-off folder with its contents at the end
 * of its life, while the usual folder stays for later runs.
 */
#include "env/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "codecs/SystemCause.h"
#include "env/Folders.h"
#include "image/Errors.h"

namespace orlenta::env {

namespace {

std::string quoted(const QString& path) {
    // Joined as QString: GCC 12 at -O3 warns falsely on "..." + std::string&&.
    return (u'"' + path + u'"').toStdString();
}

// Refuses anything but a folder of ours that nobody else can enter.
void checkPrivateFolder(const QString& folder) {
    struct stat status {};
    // lstat reports on a link itself; stat would follow it, and the link test below could not
    // succeed.
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0) {
        // errno is read at once, because building the message may change it.
        const std::string reason = systemCause(errno);
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " kann nicht geprüft werden: " + reason);
    }
    if (S_ISLNK(status.st_mode)) {
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " ist eine Verknüpfung und wird nicht benutzt.");
    }
    if (!S_ISDIR(status.st_mode)) {
        throw UserError(quoted(folder) + " ist kein Ordner und kann nicht als temporärer Ordner " +
                        "benutzt werden.");
    }
    if (status.st_uid != ::geteuid()) {
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " gehört einem anderen Benutzer und wird nicht benutzt.");
    }
    // One permission bit for group or others is enough to refuse: 0700 passes, 0750 does not.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " ist für andere Benutzer zugänglich und wird nicht benutzt.");
    }
}

// mkdtemp: a name nobody could guess beforehand, made 0700 in one step.
QString makeFreshFolder(const QString& usual, const std::string& refusal) {
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the real name is
    // read back from that buffer.
    QByteArray name = QFile::encodeName(usual + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(name.data()) == nullptr) {
        const std::string reason = systemCause(errno);
        throw UserError(refusal + " Ein eigener Ordner für diesen Start kann daneben nicht " +
                        "angelegt werden: " + reason);
    }
    return QFile::decodeName(name);
}

}  // namespace

// Clearing fresh_ in the source leaves one owner; otherwise both destructors would remove the
// folder.
TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path_(std::move(other.path_)),
      refusal_(std::move(other.refusal_)),
      fresh_(std::exchange(other.fresh_, false)) {}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
    // Without this test, assigning an object to itself would delete its own folder.
    if (this != &other) {
        removeFresh();
        path_ = std::move(other.path_);
        refusal_ = std::move(other.refusal_);
        fresh_ = std::exchange(other.fresh_, false);
    }
    return *this;
}

TemporaryFolder::~TemporaryFolder() {
    removeFresh();
}

void TemporaryFolder::removeFresh() noexcept {
    // Nobody else knows the name, so all in it is this run's; links inside
    // are removed, not followed.
    if (fresh_) QDir(path_).removeRecursively();
    fresh_ = false;
}

QString temporaryBaseFromSystem() {
    // The first variable that is set and not empty wins.
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString folder = qEnvironmentVariable(variable);
        if (!folder.isEmpty()) return folder;
    }
    return QStringLiteral("/tmp");
}

TemporaryFolder TempFolder(const QString& base) {
    if (base.isEmpty()) throw UserError("Es ist kein Ordner für temporäre Dateien bekannt.");
    const QString folder = AppendSeparator(base, kSeparator) +
                           QStringLiteral("orlenta-bildverbesserer-%1").arg(::geteuid());
    // EEXIST is accepted because an earlier run may have left the folder. A file or link of that
    // name gives the same error, so checkPrivateFolder has to decide afterwards.
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        const std::string reason = systemCause(errno);
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " kann nicht angelegt werden: " + reason);
    }
    TemporaryFolder result;
    try {
        checkPrivateFolder(folder);
        result.path_ = folder + kSeparator;
    } catch (const UserError& refused) {
        // fresh_ is set only after path_ names the new folder. If makeFreshFolder throws, its
        // message opens with the refusal and the destructor of result removes nothing.
        result.path_ = makeFreshFolder(folder, refused.what()) + kSeparator;
        result.fresh_ = true;
        result.refusal_ = QString::fromUtf8(refused.what());
    }
    return result;
}

}  // namespace orlenta::env
