#pragma once

#include <string_view>

namespace tmorph::testkit {

// Terminal types for the tests of the picture's colours, the window around
// it and whole pictures, as terminfo source for CompiledTerminfo: the host's
// database need not have the real ones (xterm-direct, xterm-kitty). Each
// starts from xterm-256color. The capabilities go on a line of their own:
// tic may take a capability of its own making (RGB, Sync) that follows the
// description on its line as more of the names.
inline constexpr std::string_view colourTerminalTypes =
    // setaf and setab as ncurses' direct-colour entries have them: values
    // below 8 are the palette's, the others 0xRRGGBB (here in the colon
    // form without a colour space, which the test emulator reads). Not
    // declared: the others declare it each in its own way.
    "tmorph-direct-forms|direct colours in setaf and setab for the types below,\n"
    "\tcolors#0x1000000,"
    " setaf=\\E[%?%p1%{8}%<%t3%p1%d%e38:2:%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,"
    " setab=\\E[%?%p1%{8}%<%t4%p1%d%e48:2:%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,"
    " use=xterm-256color,\n"
    // RGB as a flag, as xterm-direct has it.
    "tmorph-direct|RGB as a flag,\n\tRGB, use=tmorph-direct-forms,\n"
    // RGB as a number of bits for each primary.
    "tmorph-direct-bits|RGB as a number,\n\tRGB#8, use=tmorph-direct-forms,\n"
    // RGB as the bits of each primary listed.
    "tmorph-direct-listed|RGB as a string,\n\tRGB=8/8/8, use=tmorph-direct-forms,\n"
    // Direct colours in forms of their own for red, green and blue apart.
    "tmorph-rgb-forms|setrgbf and setrgbb,\n\tRGB, setrgbf=\\E[38;2;%p1%d;%p2%d;%p3%dm,"
    " setrgbb=\\E[48;2;%p1%d;%p2%d;%p3%dm, use=tmorph-direct-forms,\n"
    // Synchronized output, declared as kitty's entry declares it.
    "tmorph-sync|synchronized output,\n\tSync=\\EP=%p1%ds\\E\\\\, use=xterm-256color,\n"
    // No colours at all, the rest as xterm's.
    "tmorph-mono|without colours,\n\tcolors@, pairs@, setaf@, setab@, setf@, setb@, op@,"
    " use=xterm-256color,\n"
    // No back-colour erase, as kitty's entry has it.
    "tmorph-no-bce|without bce,\n\tbce@, use=xterm-256color,\n";

}  // namespace tmorph::testkit
