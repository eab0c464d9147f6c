#!/bin/sh
# cmake --install honours the prefix and DESTDIR and installs exactly the
# program and its manual page.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /opt/tmorph-test >/dev/null
(cd "$work/root" && find . -type f | sort) > "$work/found"
printf '%s\n' ./opt/tmorph-test/bin/tmorph ./opt/tmorph-test/share/man/man1/tmorph.1 > "$work/expected"
diff -u "$work/expected" "$work/found"
test -x "$work/root/opt/tmorph-test/bin/tmorph"
