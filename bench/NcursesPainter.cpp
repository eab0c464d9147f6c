#include "bench/NcursesPainter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"

// Last: curses.h defines macros (clear, erase, scroll) that would rename
// members declared in the headers above.
#include <curses.h>
#include <term.h>

namespace tmorph {

namespace {

// After start_color, without use_default_colors, pair 0 is white on black,
// which ncurses sends as setaf 7 and setab 0: light grey on black.
constexpr short ownPair = 1;

std::string entrySource(const std::string& name, const std::string& terminalType) {
    return name + "|" + terminalType +
           " without the alternate screen,\n\tsmcup@, rmcup@, use=" + terminalType + ",\n";
}

void runTic(const std::string& directory, const std::string& source) {
    const std::string tic = "tic";
    const std::string output = "-o" + directory;
    char* arguments[] = {const_cast<char*>(tic.c_str()), const_cast<char*>("-x"),
                         const_cast<char*>(output.c_str()), const_cast<char*>(source.c_str()),
                         nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "tic", nullptr, nullptr, arguments, environ) != 0) {
        throw std::runtime_error("cannot start tic");
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("tic could not compile the terminal entry");
    }
}

cchar_t cellOf(std::uint8_t code, short pair) {
    const wchar_t text[] = {static_cast<wchar_t>(GlyphEncoder::unicodeOf(code)), L'\0'};
    cchar_t cell{};
    setcchar(&cell, text, A_NORMAL, pair, nullptr);
    return cell;
}

}  // namespace

NcursesPainter::NcursesPainter(int fd, const std::string& terminalType, Colours colours)
    : previous_(cur_term) {
    compileEntry(terminalType);
    openScreen(fd);
    chooseSettings(colours);
}

NcursesPainter::~NcursesPainter() {
    if (screen_ != nullptr) {
        select();
        if (!ended_) endwin();
        delscreen(screen_);
    }
    set_curterm(previous_);
    // Everything written has been counted already; nothing is left to lose.
    if (output_ != nullptr) (void)std::fclose(output_);
    if (input_ != nullptr) (void)std::fclose(input_);
    if (!entryDirectory_.empty()) std::filesystem::remove_all(entryDirectory_);
}

// set_curterm also hands the terminal to the current screen, so select()
// gives ncurses its own back explicitly.
void NcursesPainter::select() {
    set_term(screen_);
    set_curterm(own_);
}

void NcursesPainter::giveBack() { set_curterm(previous_); }

void NcursesPainter::compileEntry(const std::string& terminalType) {
    const auto pattern = std::filesystem::temp_directory_path() / "tmorph-bench-XXXXXX";
    std::string directory = pattern.string();
    if (mkdtemp(directory.data()) == nullptr) throw std::runtime_error("cannot make a directory");
    entryDirectory_ = directory;
    entryName_ = terminalType + "-nocup";
    const std::string source = directory + "/" + entryName_ + ".src";
    std::ofstream(source) << entrySource(entryName_, terminalType);
    runTic(directory, source);
}

void NcursesPainter::openScreen(int fd) {
    output_ = fdopen(dup(fd), "w");
    input_ = fdopen(dup(fd), "r");
    if (output_ == nullptr || input_ == nullptr) {
        throw std::runtime_error("cannot open the terminal");
    }
    // The size must come from the terminal itself, not from the environment.
    (void)unsetenv("LINES");    // a valid name: it cannot fail
    (void)unsetenv("COLUMNS");  // a valid name: it cannot fail
    const char* saved = std::getenv("TERMINFO");
    const std::string savedTerminfo = saved != nullptr ? saved : "";
    (void)setenv("TERMINFO", entryDirectory_.c_str(),
                 1);  // a valid name: only memory could fail it
    screen_ = newterm(entryName_.c_str(), output_, input_);
    if (saved != nullptr) {
        (void)setenv("TERMINFO", savedTerminfo.c_str(),
                     1);  // a valid name: only memory could fail it
    } else {
        (void)unsetenv("TERMINFO");  // a valid name: it cannot fail
    }
    if (screen_ == nullptr) throw std::runtime_error("newterm failed");
    own_ = cur_term;
    if (LINES < TextScreen::height || COLS < TextScreen::width) {
        throw std::runtime_error("ncurses sees a terminal smaller than 80 by 25");
    }
}

// The settings that let ncurses do its best: line and character insertion,
// the text window as the scroll region, no translation of line feeds, no
// polling for typed keys in the middle of a refresh, and the cursor left
// where it is while the model hides it.
void NcursesPainter::chooseSettings(Colours colours) {
    start_color();
    if (colours == Colours::ownPair) {
        init_pair(ownPair, COLOR_WHITE, COLOR_BLACK);
        pair_ = ownPair;
    }
    const cchar_t blank = cellOf(Cell::blankCode, pair_);
    wbkgrnd(stdscr, &blank);
    idlok(stdscr, TRUE);
    idcok(stdscr, TRUE);
    scrollok(stdscr, TRUE);
    wsetscrreg(stdscr, TextScreen::windowTop - 1, TextScreen::windowBottom - 1);
    nonl();
    typeahead(-1);
    leaveok(stdscr, TRUE);
}

void NcursesPainter::paint(const TextScreen& screen) {
    const int scrolls = std::min(screen.pendingScrolls(), TextScreen::windowBottom);
    if (scrolls > 0) wscrl(stdscr, scrolls);
    const int firstScrolledIn = TextScreen::windowBottom - scrolls + 1;
    for (int row = 1; row <= TextScreen::height; ++row) {
        if (row >= firstScrolledIn && row <= TextScreen::windowBottom) {
            putCells(screen, row, 1, TextScreen::width);
        } else if (screen.rowDirty(row)) {
            putCells(screen, row, screen.firstDirtyColumn(row), screen.lastDirtyColumn(row));
        }
    }
    placeCursor(screen);
    wrefresh(stdscr);
}

// wadd_wchnstr neither moves the cursor nor wraps, so a write into the last
// column of row 24 cannot scroll the window as waddch's would.
void NcursesPainter::putCells(const TextScreen& screen, int row, int first, int last) const {
    std::array<cchar_t, TextScreen::width> cells{};
    const int count = last - first + 1;
    for (int i = 0; i < count; ++i) cells[i] = cellOf(screen.cell(row, first + i).code, pair_);
    mvwadd_wchnstr(stdscr, row - 1, first - 1, cells.data(), count);
}

void NcursesPainter::placeCursor(const TextScreen& screen) {
    if (!screen.cursorVisible()) {
        leaveok(stdscr, TRUE);
        curs_set(0);
        return;
    }
    leaveok(stdscr, FALSE);
    const int column = std::min(screen.cursorColumn(), TextScreen::width);
    wmove(stdscr, screen.cursorRow() - 1, column - 1);
    curs_set(1);
}

void NcursesPainter::end() {
    endwin();
    ended_ = true;
}

}  // namespace tmorph
