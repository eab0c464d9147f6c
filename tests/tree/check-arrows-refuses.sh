#!/bin/sh
# tools/check-arrows against a small tree: each forbidden include planted in
# it alone must fail the check and be named, and the allowed ones must pass.
#
#   check-arrows-refuses.sh <path of tools/check-arrows>
set -eu

check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

plant() {
    rm -rf "$tree/console" "$tree/show"
    mkdir -p "$tree/$(dirname "$1")"
    printf '#pragma once\n\n%s\n' "$2" > "$tree/$1"
}

failures=0

# file, include line, whether the check must refuse it
while IFS='|' read -r file include refused; do
    [ -n "$file" ] || continue
    plant "$file" "$include"
    if output=$(sh "$check" "$tree" 2>&1); then outcome=passed; else outcome=refused; fi
    if [ "$outcome" = refused ] && [ "$refused" = yes ] && printf '%s' "$output" | grep -qF "$file"; then
        continue
    fi
    if [ "$outcome" = passed ] && [ "$refused" = no ]; then
        continue
    fi
    echo "$file including $include: the check $outcome it" >&2
    printf '%s\n' "$output" >&2
    failures=$((failures + 1))
done <<'TABLE'
console/screen/Bad.h|#include "console/terminal/TerminalRenderer.h"|yes
console/screen/Bad.cpp|#include "console/frame/ProgramFrame.h"|yes
console/screen/Bad.h|#include "show/ShowText.h"|yes
console/screen/Bad.h|#include <term.h>|yes
console/machine/Bad.cpp|#include "console/screen/TextScreen.h"|yes
console/machine/Bad.h|   #  include "console/frame/Pace.h"|yes
console/machine/Bad.h|#include "show/ShowCounters.h"|yes
console/terminal/Bad.cpp|#include "console/frame/SignalWatch.h"|yes
console/terminal/Bad.h|#include "show/Stage.h"|yes
show/Bad.cpp|#include "console/terminal/OutputChannel.h"|yes
show/Bad.cpp|#include <termios.h>|yes
console/frame/Bad.cpp|#include "testkit/PseudoTerminal.h"|yes
console/frame/Bad.h|#include "show/ConversionShow.h"|yes
console/frame/Bad.cpp|  #include <show/Stage.h>|yes
show/Bad.h|#include "tests/golden/x.h"|yes
console/screen/Bad.h|#include "../terminal/GlyphEncoder.h"|yes
console/screen/Bad.h|#include "console/machine/RaiseError.h"|no
console/terminal/Bad.h|#include "console/screen/TextScreen.h"|no
console/frame/Bad.cpp|#include "console/terminal/TerminalRenderer.h"|no
show/Bad.cpp|#include "console/screen/TextScreen.h"|no
show/Bad.cpp|#include "console/frame/Pace.h"|no
console/terminal/Bad.cpp|#include <term.h>|no
TABLE

[ "$failures" -eq 0 ]
