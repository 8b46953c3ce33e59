#pragma once

// The program's temporary directory: a folder of this user alone, never a
// shared folder where anyone could plant the files the program reloads.

#include <QString>

namespace orlenta::env {

// Where the private folder is made: $XDG_RUNTIME_DIR if set, else $TMPDIR,
// else /tmp.
QString temporaryBaseFromSystem();

// The temporary directory of one run. A fresh folder made in place of the
// usual one is removed, with whatever is in it, when its object goes.
class TemporaryFolder {
  public:
    TemporaryFolder() = default;
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    ~TemporaryFolder();

    // Ends in '/'.
    const QString& path() const { return path_; }
    // Why the usual folder was not used, when this is a fresh one; else empty.
    const QString& refusal() const { return refusal_; }
    bool isFresh() const { return fresh_; }

  private:
    friend TemporaryFolder TempFolder(const QString& base);

    void removeFresh() noexcept;

    QString path_;
    QString refusal_;
    bool fresh_ = false;
};

// The folder base + "orlenta-bildverbesserer-<uid>/", created with mode 0700
// when missing. When what is there is a link, not a folder, not owned by this
// user or open to others, it is left alone and a fresh folder of this run,
// base + "orlenta-bildverbesserer-<uid>-XXXXXX/", is made instead: another
// user can plant the usual name in a shared /tmp. Throws UserError when the
// base is unknown or neither folder can be made.
TemporaryFolder TempFolder(const QString& base);

}  // namespace orlenta::env
