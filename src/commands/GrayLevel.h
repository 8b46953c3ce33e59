#pragma once

// Gray levels between frames of different white levels: an option's gray
// level is in the scale of a frame (0 .. its white level W); the defaults of
// the parameter structs are those of 8-bit frames (W = 255).

namespace orlenta::commands {

// The gray level v of the scale of white level from in the scale of white
// level to: round(v * to / from), halves away from zero, clamped to the
// 32-bit range the options take. Both white levels 1 .. 65535; throws
// std::invalid_argument otherwise.
int scaledGray(int v, int from, int to);

}  // namespace orlenta::commands
