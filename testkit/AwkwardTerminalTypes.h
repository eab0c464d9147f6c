#pragma once

#include <string_view>

namespace tmorph::testkit {

// Terminal types that tell the program less than it would like, or odd
// things, as terminfo source for CompiledTerminfo. Each starts from
// xterm-256color and takes something away or adds something.
inline constexpr std::string_view awkwardTerminalTypes =
    // The cursor can be hidden, but nothing shows it again.
    "tmorph-no-cnorm|civis without cnorm or cvvis, cnorm@, cvvis@, use=xterm-256color,\n"
    // Only the very visible cursor shows it again (one mode: the test
    // emulator takes only the first of several private modes).
    "tmorph-cvvis-only|civis and cvvis without cnorm, cnorm@, cvvis=\\E[?25h,"
    " use=xterm-256color,\n"
    // Automatic margins without the newline glitch, as on teraterm.
    "tmorph-am-no-xenl|am without xenl, xenl@, use=xterm-256color,\n"
    // The same, and autowrap can be turned off but not on again.
    "tmorph-no-smam|am without xenl, rmam without smam, xenl@, smam@, use=xterm-256color,\n"
    // Colours that nothing resets.
    "tmorph-no-sgr0|colours without sgr0 or op, sgr0@, op@, sgr@, use=xterm-256color,\n"
    // Colours that only the original pair resets.
    "tmorph-op-only|colours reset by op alone, sgr0@, sgr@, use=xterm-256color,\n"
    // A show-cursor string longer than any fixed buffer one might choose,
    // which shows the cursor only with its last bytes.
    "tmorph-long-cnorm|cnorm of 300 bytes that shows the cursor only at its end, cnorm="
    "\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?"
    "12l"
    "\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?"
    "12l"
    "\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?"
    "12l"
    "\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?12l\\E[?"
    "12l"
    "\\E[?25h, use=xterm-256color,\n"
    // No pad character, no flow control, and a delay after every cursor address.
    "tmorph-npc|npc and a padded cup, npc, cup=\\E[%i%p1%d;%p2%dH$<1>, use=xterm-256color,\n"
    // A vt100 without flow control, whose delays are then due.
    "tmorph-vt100-no-xon|vt100 without xon, xon@, use=vt100,\n"
    // Cursor addressing without a scroll region.
    "tmorph-no-csr|cup without csr, csr@, use=xterm-256color,\n";

}  // namespace tmorph::testkit
