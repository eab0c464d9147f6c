#!/bin/sh
# tools/package builds a Debian package that lintian passes: the program in
# /usr/games, stripped and hardened; its manual page in section 6, copyright
# and changelog, compressed where Debian wants them; dependencies from the
# shared libraries; the maintainer the packager names.
#
#   check-package.sh <source-dir>
set -eu
source=$1
. "$(dirname "$0")/common.sh"

# Without lintian the package cannot be judged: the test is skipped (77).
command -v lintian >/dev/null 2>&1 || skip "lintian is not installed"
# tools/package runs lintian, which fails it on any error, warning or
# information tag; only the overridden tag, which lintian leaves out, may be.
CMAKE_BUILD_PARALLEL_LEVEL=2 "$source/tools/package" "$work/build" > "$work/output" 2>&1 ||
    { cat "$work/output" >&2; fail "tools/package failed (lintian's findings above)"; }
if grep -q '^[EWI]:' "$work/output"; then cat "$work/output" >&2; fail "lintian has findings"; fi
deb=$(ls "$work"/build/tmorph_*.deb)

expect_package_files "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
test "$(field Package)" = tmorph || fail "package named $(field Package)"
test "$(field Section)" = games || fail "section $(field Section)"
field Depends | grep -q 'libtinfo6' || fail "no dependency on libtinfo6: $(field Depends)"
field Depends | grep -q 'libc6' || fail "no dependency on libc6: $(field Depends)"
field Maintainer | grep -q '^tmorph ' || fail "the default maintainer is $(field Maintainer)"
field Description | awk 'NR == 1 && length($0) > 80 { print "synopsis too long"; bad = 1 }
    NR > 1 && length($0) > 80 { print "long line: " $0; bad = 1 }
    END { if (NR < 3) { print "no long description"; bad = 1 }; exit bad }' >&2 ||
    fail "the description is not wrapped"

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/games/tmorph"
readelf -S "$program" | grep -q '\.symtab' && fail "the program is not stripped"
readelf -d "$program" | grep -q 'BIND_NOW' || fail "the program is not bound at start (no BIND_NOW)"
readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "the program has no read-only relocations"
nm -D "$program" | grep -q ' __stack_chk_fail' || fail "the program has no stack protector"
nm -D "$program" | grep -q '_chk@' || fail "the program calls no fortified function"
gzip -dc "$root/usr/share/man/man6/tmorph.6.gz" | cmp -s - "$source/man/tmorph.6" ||
    fail "the packaged manual page is not man/tmorph.6"
gzip -dc "$root/usr/share/doc/tmorph/changelog.gz" | head -n 1 |
    grep -q "^tmorph ($(field Version)) " || fail "the changelog's first entry is not this version"
# The copyright file holds LICENSE line for line, as the paragraph of the
# licence (the one that stands on its own after an empty line).
awk 'on { print } prev == "" && $0 == "License: Expat" { on = 1 } { prev = $0 }' \
    "$root/usr/share/doc/tmorph/copyright" | sed 's/^ \.$//; s/^ //' > "$work/licence"
diff -u "$source/LICENSE" "$work/licence" || fail "the copyright file does not carry LICENSE"

# A packager's name goes into the package without a rebuild of the program.
cmake -S "$source" -B "$work/build" -DTMORPH_PACKAGE_MAINTAINER="A Packager <packager@example.org>" \
    >/dev/null
(cd "$work/build" && cpack -G DEB >/dev/null)
test "$(field Maintainer)" = "A Packager <packager@example.org>" ||
    fail "the maintainer set is not the package's: $(field Maintainer)"
# The changelog's entries signed with the placeholder are signed by them too.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tmorph/changelog.gz | gzip -dc > "$work/changelog"
grep -q '^ -- A Packager <packager@example.org>  ' "$work/changelog" ||
    fail "the changelog is not signed by the maintainer set: $(grep '^ -- ' "$work/changelog")"
if grep -q '^ -- tmorph developers ' "$work/changelog"; then
    fail "the changelog still names the placeholder maintainer"
fi
