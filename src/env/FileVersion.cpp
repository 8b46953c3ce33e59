/*
 * Turns the version numbers compiled into the program, or those of a given resource, into a text
 * and a number. Both public queries go through readResource, so they agree on when there is no
 * version.
 */
#include "env/FileVersion.h"

#if !defined(ORLENTA_VERSION_MAJOR) || !defined(ORLENTA_VERSION_MINOR) || \
    !defined(ORLENTA_VERSION_PATCH) || !defined(ORLENTA_VERSION_TWEAK)
#error "the build must give the program's version"
#endif

namespace orlenta::env {

namespace {

// What the resource yields: its fixed information, or the starting values
// when only the root query failed.
std::optional<FileVersion> readResource(const VersionResource& resource) {
    // The flag decides alone: fixedInfo is ignored when present is false.
    if (!resource.present) return std::nullopt;
    // The defaults of FileVersion step in here, giving "1.0.0 Build: 0" as text and 1.0 as number.
    return resource.fixedInfo.value_or(FileVersion{});
}

}  // namespace

VersionResource VersionResource::ofThisProgram() {
    return {.present = true,
            .fixedInfo = FileVersion{.major = ORLENTA_VERSION_MAJOR,
                                     .minor = ORLENTA_VERSION_MINOR,
                                     .release = ORLENTA_VERSION_PATCH,
                                     .build = ORLENTA_VERSION_TWEAK}};
}

QString versionText(const FileVersion& version) {
    return QStringLiteral("%1.%2.%3 Build: %4")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.release)
        .arg(version.build);
}

double versionNumber(const FileVersion& version) {
    // The sum is a whole number that a double holds exactly, so only the division rounds: 2.15
    // goes through 215.
    return (version.major * 100.0 + version.minor) / 100.0;
}

std::optional<QString> FileVersionText(const VersionResource& resource) {
    const auto version = readResource(resource);
    if (!version) return std::nullopt;
    return versionText(*version);
}

std::optional<double> FileVersionNumber(const VersionResource& resource) {
    const auto version = readResource(resource);
    if (!version) return std::nullopt;
    return versionNumber(*version);
}

}  // namespace orlenta::env
