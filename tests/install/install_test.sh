#!/usr/bin/env bash
# What an installation puts in place: cmake --install into a temporary prefix
# gives exactly the expected files, the help pages link only to each other,
# the desktop entry and the manual page pass their checkers, and the Debian
# package holds the same files and names the libraries and Qt plugins the
# programs need.
# Usage: install_test.sh BUILD_DIR EXPECTED_FILES HELP_NAVIGATION
# EXPECTED_FILES names every file but the help pages, which are the pages of
# HELP_NAVIGATION ("FILE|TITLE" lines) and their style sheet.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected=$work/expected
{
    cat "$2"
    echo ./share/orlenta-bildverbesserer/hilfe/hilfe.css
    cut -d'|' -f1 "$3" | sed 's|^|./share/orlenta-bildverbesserer/hilfe/|'
} | LC_ALL=C sort >"$expected"
failed=0
fail() {
    echo "FAILED: $*" >&2
    failed=1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f -o -type l) | LC_ALL=C sort >"$work/installed"
diff -u "$expected" "$work/installed" || fail "cmake --install put other files in place"

# Every link leads to a shipped page and, after a #, to an element of it;
# nothing is fetched from elsewhere.
help=$prefix/share/orlenta-bildverbesserer/hilfe
for page in "$help"/*.html; do
    while read -r target; do
        file=${target%%#*}
        anchor=${target#"$file"}
        file=${file:-$(basename "$page")}
        if [[ $target == *:* || ! -f $help/$file ]]; then
            fail "$(basename "$page") links to $target"
        elif [[ -n $anchor ]] && ! grep -q "id=\"${anchor#\#}\"" "$help/$file"; then
            fail "$(basename "$page") links to $target, which has no such element"
        fi
    done < <(grep -o -E '(href|src)="[^"]*"' "$page" | sed -E 's/^[a-z]+="(.*)"$/\1/')
done

desktop-file-validate "$prefix/share/applications/orlenta-bildverbesserer.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"

# -k reads the page as UTF-8, -ww reports every warning.
warnings=$(zcat "$prefix/share/man/man1/orlenta-cli.1.gz" | groff -k -man -ww -z -Tutf8 2>&1)
[[ -z $warnings ]] || fail "groff warns about the manual page: $warnings"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
debs=("$work"/package/*.deb)
deb=${debs[0]}
[[ ${#debs[@]} -eq 1 && -f $deb ]] || fail "cpack made no Debian package"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/|./|' | LC_ALL=C sort \
    >"$work/packaged"
diff -u "$expected" "$work/packaged" || fail "the package holds other files than the installation"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins \
    libjpeg62-turbo libpng16-16 libgif7 libtiff6 libdeflate0 xdg-utils; do
    [[ ", $depends," =~ ,\ "$package"[\ ,] ]] || fail "Depends does not name $package: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in qt6-translations-l10n; do
    [[ ", $recommends," =~ ,\ "$package"[\ ,] ]] ||
        fail "Recommends does not name $package: $recommends"
done

exit $failed
