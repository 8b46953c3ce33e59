#pragma once

// The program's temporary directory: a folder of this user alone, never a
// shared folder where anyone could plant the files the program reloads.

#include <QString>

namespace orlenta::env {

// Where the private folder is made: $XDG_RUNTIME_DIR if set, else $TMPDIR,
// else /tmp.
QString temporaryBaseFromSystem();

// The folder base + "orlenta-bildverbesserer-<uid>/", created with mode 0700
// when missing. Throws UserError when it cannot be created, or when what is
// there is a link, not a folder, not owned by this user or open to others.
QString TempFolder(const QString& base);

}  // namespace orlenta::env
