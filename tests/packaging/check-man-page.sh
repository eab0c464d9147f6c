#!/bin/sh
# The manual page renders without a single groff warning.
set -eu
page=$1
warnings=$(groff -ww -z -man "$page" 2>&1)
if [ -n "$warnings" ]; then
    printf '%s\n' "$warnings" >&2
    exit 1
fi
MANWIDTH=80 man -l "$page" 2>&1 >/dev/null | { ! grep . >&2; }
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT NOTES; do
    grep -q "^\.SH \"*$section\"*\$" "$page" || { echo "missing section $section" >&2; exit 1; }
done
