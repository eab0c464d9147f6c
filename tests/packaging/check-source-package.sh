#!/bin/sh
# The release tarball turns into a Debian source package and a binary
# package with the README's three commands, without git, and lintian on the
# upload, with pedantic, information and experimental tags shown, finds
# nothing but what any first upload has (initial-upload-closes-no-bugs).
# The binary package holds the program in /usr/games, its manual page, its
# copyright, both changelogs and the lintian overrides; the program runs.
#
#   check-source-package.sh <source-dir>
set -eu
source=$1
. "$(dirname "$0")/common.sh"
for tool in git dpkg-buildpackage dh lintian; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    skip "$source is no git work tree: no tarball can be made"
unset SOURCE_DATE_EPOCH
version=$(tree_version "$source")
debian_version=$(dpkg-parsechangelog -l "$source/packaging/debian/changelog" -SVersion)
architecture=$(dpkg --print-architecture)

"$source/tools/release" "$work" > /dev/null
# The indented lines that follow the README's words "these three commands".
awk '/these three commands/ { after = 1; next }
    after && /^    / { print substr($0, 5); found = 1; next }
    found { exit }' "$source/README.md" > "$work/commands"
test "$(wc -l < "$work/commands")" -eq 3 || fail "the README shows no three commands: $(cat "$work/commands")"
(cd "$work" && DEB_BUILD_OPTIONS=parallel=2 sh -e "$work/commands") > "$work/output" 2>&1 ||
    { cat "$work/output" >&2; fail "the README's commands failed"; }

changes="$work/tmorph_${debian_version}_$architecture.changes"
deb="$work/tmorph_${debian_version}_$architecture.deb"
test -f "$changes" || fail "no $changes; made: $(ls "$work")"
lintian --pedantic --display-info --display-experimental "$changes" > "$work/lintian" 2>&1 ||
    { cat "$work/lintian" >&2; fail "lintian failed on the upload"; }
grep -v -e '^W: tmorph: initial-upload-closes-no-bugs ' -e '^running with root privileges' \
    "$work/lintian" >&2 && fail "lintian has findings on the upload"

# dh names the top directory and adds the Debian changelog.
expect_package_files "$deb" ./ ./usr/share/doc/tmorph/changelog.Debian.gz
test "$(dpkg-deb -f "$deb" Section)" = games || fail "section $(dpkg-deb -f "$deb" Section)"
root="$work/root"
dpkg-deb -x "$deb" "$root"
test "$("$root/usr/games/tmorph" --version)" = "tmorph $version" || fail "the packaged program does not answer"
cmp "$root/usr/share/doc/tmorph/copyright" "$source/packaging/debian/copyright" ||
    fail "the packaged copyright is not packaging/debian/copyright"
