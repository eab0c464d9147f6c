#pragma once

// Checks that a program has given its terminal back whole, as the next
// program meets it: written through a TerminalPeer and seen on the emulated
// screen. For the tests' own use (they need GoogleTest).

#include <chrono>
#include <gtest/gtest.h>
#include <string>

#include "testkit/ShowChecks.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {

// The cursor visible in column 1 of a row at or below the picture's last
// text row (the text window's bottom, row 24) that holds no text: the
// shell's next words land there, not on the picture.
inline ::testing::AssertionResult cursorOnAFreshLine(const ScreenPicture& picture) {
    constexpr int windowBottom = 24;
    if (picture.cursorVisible && picture.cursorColumn == 1 && picture.cursorRow >= windowBottom &&
        picture.rowBlank(picture.cursorRow)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the cursor is not on a fresh line below the picture:\n"
                                         << picture.dump();
}

// What the next program writes lands as written: the cursor shows, insert
// mode is off (a write replaces cells instead of shifting them), the
// attributes are the terminal's own, autowrap is on (a write past the last
// column goes on in the next row), and the scroll region spans the whole
// screen. Needs at least 4 rows of 80 columns.
inline ::testing::AssertionResult givenBackWhole(ShowSession& session, const TerminalPeer& peer) {
    session.refresh();
    const ScreenPicture before = session.screen().picture();
    if (!before.cursorVisible) {
        return ::testing::AssertionFailure() << "the cursor is hidden:\n" << before.dump();
    }
    const int lastColumn = before.columns();
    // Row 1: "XYZ", then "AB" over it. Row 2: two letters from the last
    // column on. Row 4, column 1: the sign that all of it has come out.
    peer.write("\x1b[1;1HXYZ\x1b[1;1HAB\x1b[2;" + std::to_string(lastColumn) + "HPQ\x1b[4;1H@");
    const auto limit = std::chrono::steady_clock::now() + PseudoTerminal::pauseTimeout;
    while (session.screen().character(4, 1) != U'@') {
        if (std::chrono::steady_clock::now() > limit) {
            return ::testing::AssertionFailure()
                   << "the peer's writes never came out; the screen:\n"
                   << session.screen().dump();
        }
        session.terminal().readOutput(std::chrono::milliseconds(50));
        session.refresh();
    }
    const ScreenPicture after = session.screen().picture();
    std::string faults;
    if (after.rowText(1).substr(0, 3) != "ABZ") faults += "insert mode is on; ";
    const ScreenPicture::Cell& written = after.cell(1, 1);
    if (written.foreground != ScreenPicture::Colour::terminalDefault() ||
        written.background != ScreenPicture::Colour::terminalDefault()) {
        faults += "the attributes are not the terminal's own; ";
    }
    if (after.character(3, 1) != U'Q') faults += "autowrap is off; ";
    if (!faults.empty()) {
        return ::testing::AssertionFailure() << faults << "the screen:\n" << after.dump();
    }
    return scrollsTheWholeScreen(session, peer);
}

}  // namespace tmorph::testkit
