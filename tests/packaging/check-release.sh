#!/bin/sh
# tools/release makes tmorph-<version>.tar.gz of the files git tracks, the
# same bytes whatever the umask and the output directory: every entry below
# tmorph-<version>/, owned by root (0), with modes 0644 and 0755 as git has
# them, dated as packaging/changelog's first entry or SOURCE_DATE_EPOCH, and
# gzip's own header without a name or a time. A tree whose files disagree on
# the version, or that git does not track, gets no tarball.
#
#   check-release.sh <source-dir>
set -eu
source=$1
. "$(dirname "$0")/common.sh"
command -v git >/dev/null 2>&1 || skip "git is not installed"
git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "$source is no git work tree"
unset SOURCE_DATE_EPOCH
version=$(tree_version "$source")
name=tmorph-$version

first=$(umask 077 && "$source/tools/release" "$work/one")
test "$first" = "$work/one/$name.tar.gz" || fail "tools/release names '$first'"
second=$(cd "$work" && umask 002 && "$source/tools/release")
test "$second" = "$work/build-release/$name.tar.gz" || fail "tools/release names '$second'"
cmp "$first" "$second" || fail "two runs of tools/release differ"

# gzip's header: bytes 4 to 7 are its time stamp, bit 3 of byte 3 says that
# a file name follows.
header=$(od -An -tu1 -N8 "$first" | tr -s ' ' ' ')
case "$header" in
    " 31 139 8 0 0 0 0 0") ;;
    *) fail "the gzip header keeps a name or a time: $header" ;;
esac

# Every file that git tracks, with its mode; the folders they lie in.
git -C "$source" ls-files -s | awk -v top="$name/" '
    { mode = $1 == "100755" ? "-rwxr-xr-x" : "-rw-r--r--"
      path = substr($0, index($0, "\t") + 1)
      print mode " " top path
      while (sub(/\/[^\/]*$/, "", path)) print "drwxr-xr-x " top path "/"
    }
    END { print "drwxr-xr-x " top }' | sort -u > "$work/expected"
TZ=UTC tar -tvzf "$first" --numeric-owner > "$work/listing"
awk '{ print $1 " " $6 }' "$work/listing" | sort > "$work/found"
diff -u "$work/expected" "$work/found" || fail "the tarball does not hold the tracked files as git has them"

# tar -tv: mode, owner, size, date, time, path.
changelog_date=$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog" | head -n 1)
dated() { # tarball "YYYY-MM-DD HH:MM"
    TZ=UTC tar -tvzf "$1" --numeric-owner |
        awk -v time="$2" '$2 != "0/0" { print "owned by " $2 ": " $6; bad = 1 }
            $4 " " $5 != time { print "dated " $4 " " $5 ": " $6; bad = 1 }
            END { exit bad }' >&2
}
dated "$first" "$(TZ=UTC date -d "$changelog_date" '+%Y-%m-%d %H:%M')" ||
    fail "the entries are not root's, or not dated as the changelog's first entry"
SOURCE_DATE_EPOCH=1700000000 "$source/tools/release" "$work/epoch" > /dev/null
dated "$work/epoch/$name.tar.gz" "2023-11-14 22:13" || fail "the entries are not dated SOURCE_DATE_EPOCH"

# A copy of the tree, tracked by a git of its own, in which one file at a
# time names another version.
copy="$work/copy"
mkdir "$copy"
git -C "$source" ls-files -z > "$work/files"
tar -C "$source" --null --no-recursion --files-from="$work/files" -cf - | tar -C "$copy" -xf -
refused() { # why
    if out=$("$copy/tools/release" "$work/refused" 2> "$work/errors"); then
        fail "tools/release made $out though $1"
    fi
    test ! -e "$work/refused/$name.tar.gz" || fail "a tarball was left though $1"
}
refused "the copy is no git work tree"
grep -q "no git work tree" "$work/errors" || fail "the refusal does not say why: $(cat "$work/errors")"
git -C "$copy" init -q
git -C "$copy" add -A
# A checkout made under another umask, at another time, gives the same.
chmod -R g+w,o-r "$copy"
find "$copy" -exec touch -d '2001-02-03 04:05' {} +
"$copy/tools/release" "$work/copied" > /dev/null
cmp "$first" "$work/copied/$name.tar.gz" || fail "the copy's tarball differs from the tree's"
# file | how it is made to name 9.9.9 | the start of the refusal
while IFS='|' read -r file expression refusal; do
    cp "$copy/$file" "$work/saved"
    sed -i "$expression" "$copy/$file"
    cmp -s "$copy/$file" "$work/saved" && fail "'$expression' changes nothing in $file"
    refused "$file names another version"
    grep -q "^tools/release: $refusal" "$work/errors" ||
        fail "the refusal is not '$refusal': $(cat "$work/errors")"
    cp "$work/saved" "$copy/$file"
done <<TABLE
packaging/changelog|s/^tmorph ($version)/tmorph (9.9.9)/|packaging/changelog names version '9.9.9', CMakeLists.txt $version
packaging/debian/changelog|s/^tmorph ($version-/tmorph (9.9.9-/|packaging/debian/changelog names version '9.9.9'
NEWS.md|s/^## $version/## 9.9.9/|NEWS.md names version '9.9.9'
man/tmorph.6|s/"tmorph $version"/"tmorph 9.9.9"/|man/tmorph.6 names version '9.9.9'
CMakeLists.txt|s/^project(tmorph VERSION $version /project(tmorph VERSION 9.9.9 /|packaging/changelog names version '$version', CMakeLists.txt 9.9.9
TABLE
