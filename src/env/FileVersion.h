#pragma once

// The file version of the running program, as text for the info dialog and
// as a number for the update check. On Linux the version resource is the
// version the build gives the program (project(... VERSION a.b.c.d) in
// CMake), compiled in; tests feed a resource of their own.

#include <QString>
#include <cstdint>
#include <optional>

namespace orlenta::env {

struct FileVersion {
    std::uint16_t major = 1;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;
};

// What a program file carries: no resource at all, or a resource whose fixed
// information could be read (or not: the root query failed).
struct VersionResource {
    bool present = false;
    std::optional<FileVersion> fixedInfo;

    // The version this build gives the program.
    static VersionResource ofThisProgram();
};

// "1.3.0 Build: 0" for 1.3.0.0.
QString versionText(const FileVersion& version);
// major + minor / 100: 1.3 gives 1.03, 2.15 gives 2.15. Computed as one
// division, so it equals the nearest double to the decimal the update
// server writes for it.
double versionNumber(const FileVersion& version);

// No value without a resource. A resource whose root query failed counts as
// read and gives version 1.0.0.0.
std::optional<QString> FileVersionText(
    const VersionResource& resource = VersionResource::ofThisProgram());
std::optional<double> FileVersionNumber(
    const VersionResource& resource = VersionResource::ofThisProgram());

}  // namespace orlenta::env
