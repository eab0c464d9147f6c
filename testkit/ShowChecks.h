#pragma once

// Checks of what a show has put on its terminal, for the tests' own use
// (they need GoogleTest, which the test kit libraries do not).

#include <gtest/gtest.h>
#include <string>

#include "testkit/ReferenceShow.h"
#include "testkit/ScreenPicture.h"
#include "testkit/ShowColours.h"
#include "testkit/ShowEnding.h"
#include "testkit/ShowSession.h"
#include "testkit/TerminalPeer.h"

namespace tmorph::testkit {

inline ::testing::AssertionResult resultOf(const std::string& faults) {
    if (faults.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults;
}

// The show's last picture, with the cursor visible at row 24, column 1.
inline ::testing::AssertionResult showsFinalPicture(const ScreenPicture& picture) {
    return resultOf(ShowEnding::faultsIn(picture));
}

// The last picture's colours: the show's colours above, the terminal's own
// in the rows below and right of the picture.
inline ::testing::AssertionResult showsFinalColours(const ScreenPicture& picture,
                                                    const ShowColours& colours) {
    return resultOf(ShowEnding::colourFaultsIn(picture, colours));
}

// What the undisturbed show showed at the start of that pause, drawn in the
// given colours.
inline ::testing::AssertionResult showsPause(
    int pause, const ScreenPicture& picture,
    PictureColours::Depth colours = ReferenceShow::colours) {
    return resultOf(ReferenceShow::standard().differencesAt(pause, picture, colours));
}

// Whether the terminal's scroll region spans the whole screen again: a line
// feed on the bottom row, written as the next program would, must scroll
// every row up by one. A region left at rows 1 to 24 would leave the bottom
// row outside it, and the line feed would change nothing.
inline ::testing::AssertionResult scrollsTheWholeScreen(ShowSession& session,
                                                        const TerminalPeer& peer) {
    session.refresh();
    const ScreenPicture before = session.screen().picture();
    const int bottom = before.rows();
    peer.write("\x1b[" + std::to_string(bottom) + ";1H\n");
    if (!session.terminal().readOutput(PseudoTerminal::pauseTimeout)) {
        return ::testing::AssertionFailure() << "the line feed never came out of the terminal";
    }
    session.refresh();
    const ScreenPicture after = session.screen().picture();
    bool moved = false;  // a picture of identical rows could not tell
    bool scrolled = after.rowBlank(bottom);
    for (int row = 1; row < bottom && scrolled; ++row) {
        scrolled = after.rowText(row) == before.rowText(row + 1);
        moved = moved || after.rowText(row) != before.rowText(row);
    }
    if (scrolled && moved) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "a line feed on the bottom row did not scroll the whole screen; before:\n"
           << before.dump() << "after:\n"
           << after.dump();
}

}  // namespace tmorph::testkit
