#pragma once

#include <string>
#include <string_view>

#include "testkit/ScreenPicture.h"

struct VTerm;
struct VTermScreen;

namespace tmorph::harness {

// A terminal emulator (libvterm, UTF-8) fed with what a program writes, so
// that tests look at the cells a user would see rather than at escape
// sequences. Rows and columns count from 1.
class EmulatedScreen {
public:
    EmulatedScreen(int rows, int columns);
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

    VTerm* terminal_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
};

}  // namespace tmorph::harness
