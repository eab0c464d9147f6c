# What the packaging checks share, sourced by each: a scratch directory,
# removed at the end, and the ways to fail and to be skipped (ctest's
# SKIP_RETURN_CODE, 77).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "$*" >&2
    exit 1
}
skip() {
    echo "$*" >&2
    exit 77
}

# The version that CMakeLists.txt of the tree gives.
tree_version() { # tree
    sed -n 's/^project(tmorph VERSION \([^ )]*\).*/\1/p' "$1/CMakeLists.txt"
}

# Fails unless the Debian package holds exactly what the install rules put
# below /usr, and the further entries named.
expect_package_files() { # package entry...
    package=$1
    shift
    dpkg-deb -c "$package" | awk '{ print $6 }' | sort > "$work/found"
    {
        [ $# -eq 0 ] || printf '%s\n' "$@"
        cat <<'LIST'
./usr/
./usr/games/
./usr/games/tmorph
./usr/share/
./usr/share/doc/
./usr/share/doc/tmorph/
./usr/share/doc/tmorph/changelog.gz
./usr/share/doc/tmorph/copyright
./usr/share/lintian/
./usr/share/lintian/overrides/
./usr/share/lintian/overrides/tmorph
./usr/share/man/
./usr/share/man/man6/
./usr/share/man/man6/tmorph.6.gz
LIST
    } | sort > "$work/expected"
    diff -u "$work/expected" "$work/found" || fail "$package holds other files"
}
