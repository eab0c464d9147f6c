#!/bin/sh
# cpack builds a Debian package holding the program and its manual page under
# /usr, depending on the terminfo library.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/tmorph_*.deb)
dpkg-deb -c "$deb" | awk '{ print $6 }' | sort > "$work/found"
cat > "$work/expected" <<'LIST'
./usr/
./usr/bin/
./usr/bin/tmorph
./usr/share/
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/tmorph.1
LIST
diff -u "$work/expected" "$work/found"
dpkg-deb -f "$deb" Depends | grep -q 'libtinfo6' || { echo "no dependency on libtinfo6" >&2; exit 1; }
test "$(dpkg-deb -f "$deb" Package)" = tmorph
