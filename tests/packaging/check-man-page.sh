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
# A game's page, in section 6.
grep -q '^\.TH TMORPH 6 ' "$page" || { echo "the page is not in section 6" >&2; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT NOTES "SEE ALSO"; do
    grep -q "^\.SH \"*$section\"*\$" "$page" || { echo "missing section $section" >&2; exit 1; }
done
