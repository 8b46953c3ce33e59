#pragma once

// Why a system call failed, in the user's words. Every message that names
// the system's cause of a failure takes its text from here, so none of them
// shows the C library's English.

#include <string>

namespace orlenta {

// The causes users meet, each in German; any other as "Systemfehler N".
std::string systemCause(int error);

}  // namespace orlenta
