#!/bin/sh
# tools/package makes the same bytes whatever the umask, the build
# directory's path and the clock: two builds, under umask 077 and 002, in
# directories of different paths, a while apart and without
# SOURCE_DATE_EPOCH, give the same package, whose members all carry the
# usual modes and the date of packaging/changelog's first entry.
#
#   check-reproducible-package.sh <source-dir>
set -eu
source=$1
. "$(dirname "$0")/common.sh"
unset SOURCE_DATE_EPOCH

build() { # umask directory tools/package-argument...
    mask=$1
    mkdir -p "$2"
    cd "$2"
    shift 2
    (umask "$mask" && CMAKE_BUILD_PARALLEL_LEVEL=2 "$source/tools/package" "$@" > "$work/output" 2>&1) ||
        { cat "$work/output" >&2; fail "tools/package under umask $mask failed"; }
}
build 077 "$work" one
first=$(ls "$work"/one/tmorph_*.deb)
# A cmake option first, with no build directory before it: the default one,
# build-package, below the current directory. The option names the default
# maintainer, so that the package is the same.
build 002 "$work/a/longer/path/to/the/second" \
    -DTMORPH_PACKAGE_MAINTAINER="tmorph developers <tmorph@example.org>"
second=$(ls "$work"/a/longer/path/to/the/second/build-package/tmorph_*.deb)
cmp "$first" "$second" || fail "two builds of the package differ"

# The package's own members, as dpkg-deb makes them: 0644, owned by root.
ar tv "$first" | awk '$1 != "rw-r--r--" || $2 != "0/0" { print "member " $0; bad = 1 } END { exit bad }' >&2 ||
    fail "the package's members do not carry mode 0644 and owner 0/0"

changelog_date=$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog" | head -n 1)
expected_time=$(TZ=UTC date -d "$changelog_date" '+%Y-%m-%d %H:%M')
TZ=UTC dpkg-deb -c "$first" > "$work/listing"
TZ=UTC awk -v time="$expected_time" '
    $4 " " $5 != time { print "dated " $4 " " $5 ": " $6; bad = 1 }
    $6 ~ /\/$/ && $1 != "drwxr-xr-x" { print "directory " $1 ": " $6; bad = 1 }
    $6 == "./usr/games/tmorph" && $1 != "-rwxr-xr-x" { print "program " $1; bad = 1 }
    $6 !~ /\/$/ && $6 != "./usr/games/tmorph" && $1 != "-rw-r--r--" { print "file " $1 ": " $6; bad = 1 }
    $2 != "root/root" { print "owned by " $2 ": " $6; bad = 1 }
    END { exit bad }' "$work/listing" >&2 ||
    fail "the package's files are not dated $expected_time with the usual modes and owner"
