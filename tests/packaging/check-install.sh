#!/bin/sh
# cmake --install honours the prefix and DESTDIR and installs exactly the
# program, its manual page, its copyright and changelog, and what lintian is
# told about it; with --strip, the program has no symbols left.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /opt/tmorph-test --strip >/dev/null
(cd "$work/root" && find . -type f | sort) > "$work/found"
cat > "$work/expected" <<'LIST'
./opt/tmorph-test/games/tmorph
./opt/tmorph-test/share/doc/tmorph/changelog.gz
./opt/tmorph-test/share/doc/tmorph/copyright
./opt/tmorph-test/share/lintian/overrides/tmorph
./opt/tmorph-test/share/man/man6/tmorph.6.gz
LIST
diff -u "$work/expected" "$work/found"
program="$work/root/opt/tmorph-test/games/tmorph"
test -x "$program"
if readelf -S "$program" | grep -q -e '\.symtab' -e '\.comment'; then
    echo "the installed program keeps its symbols or the compiler's notes" >&2
    exit 1
fi
"$program" --version | grep -q '^tmorph '
