#pragma once

#include <cstdio>
#include <string>

struct screen;
struct term;

namespace tmorph {

class TextScreen;

// ncurses as the yardstick: brings a terminal up to date with a TextScreen
// the way a careful ncurses program would. Scrolls of the text window are
// told with wscrl inside a scroll region of rows 1 to 24, line and character
// insertion are allowed (idlok, idcok), and only the changed cells are put
// into the window before each refresh. Cells are light grey on black: by
// default in pair 0, which ncurses returns to after every refresh and so
// never has to switch; as an option in a pair of their own, the way most
// programs set colours up, which ncurses switches in and out every refresh.
//
// The terminal type is the given one without the alternate screen, compiled
// with tic into a private directory, so that the picture stays where the
// show left it and both renderers pay for the same things.
//
// ncurses and the renderer share libtinfo's current terminal: select() makes
// ncurses' own current, giveBack() the one that was current before.
class NcursesPainter {
public:
    enum class Colours { pairZero, ownPair };

    // Sets ncurses up on the terminal behind fd as a terminal of the given
    // type; throws when it cannot.
    NcursesPainter(int fd, const std::string& terminalType, Colours colours);
    ~NcursesPainter();
    NcursesPainter(const NcursesPainter&) = delete;
    NcursesPainter& operator=(const NcursesPainter&) = delete;

    void select();
    void giveBack();

    // Scrolls, changed cells, cursor, refresh. Reads the screen's record of
    // changes and leaves it for the next renderer.
    void paint(const TextScreen& screen);
    // endwin: what ncurses sends to give the terminal back.
    void end();

private:
    void compileEntry(const std::string& terminalType);
    void openScreen(int fd);
    void chooseSettings(Colours colours);
    void putCells(const TextScreen& screen, int row, int first, int last) const;
    void placeCursor(const TextScreen& screen);

    std::string entryDirectory_;
    std::string entryName_;
    std::FILE* output_ = nullptr;
    std::FILE* input_ = nullptr;
    ::screen* screen_ = nullptr;
    ::term* previous_ = nullptr;
    ::term* own_ = nullptr;
    short pair_ = 0;
    bool ended_ = false;
};

}  // namespace tmorph
