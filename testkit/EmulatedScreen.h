#pragma once

#include <string>
#include <string_view>

#include "testkit/ScreenPicture.h"

struct VTerm;
struct VTermScreen;

namespace tmorph::testkit {

// A terminal emulator (libvterm, UTF-8) fed with what a program writes, so
// that tests look at the cells a user would see rather than at escape
// sequences. Rows and columns count from 1.
//
// libvterm fills the cells it erases, scrolls in or shifts in with the
// current colours, as a terminal with back-colour erase does. Erasing in the
// default colours makes it behave like one without (screen, tmux, vt100):
// every control that may blank cells then runs with the default colours.
// Scrolling in the default colours is the third way, some terminals' that
// say they have no back-colour erase (kitty): erases and shifts blank in the
// current colours, but the rows that a scroll brings in come in the
// default ones.
class EmulatedScreen {
public:
    enum class Erase { inCurrentColours, inDefaultColours, scrollingInDefaultColours };

    EmulatedScreen(int rows, int columns, Erase erase = Erase::inCurrentColours);
    ~EmulatedScreen();
    EmulatedScreen(const EmulatedScreen&) = delete;
    EmulatedScreen& operator=(const EmulatedScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    char32_t character(int row, int column) const;
    // The row's characters as UTF-8, all columns, trailing blanks kept.
    std::string rowText(int row) const;
    ScreenPicture::Colour foreground(int row, int column) const;
    ScreenPicture::Colour background(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }

    ScreenPicture picture() const;
    std::string dump() const { return picture().dump(); }

private:
    struct Callbacks;
    ScreenPicture::Cell cellAt(int row, int column) const;
    void feedBlankingInDefaultColours(std::string_view bytes);
    bool blanksInDefaultColours(std::string_view control) const;
    void write(std::string_view bytes);
    void noteColours(std::string_view parameters);
    std::string currentColours() const;

    VTerm* terminal_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    Erase erase_;
    std::string unfinished_;  // a control sequence cut off at the end of a feed
    // SGR parameters that set the current colours again.
    std::string foreground_ = "39";
    std::string background_ = "49";
};

}  // namespace tmorph::testkit
