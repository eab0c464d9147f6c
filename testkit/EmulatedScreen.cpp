#include "testkit/EmulatedScreen.h"

#include <stdexcept>
#include <vterm.h>

namespace tmorph::harness {

namespace {

ScreenPicture::Colour colourOf(const VTermColor& colour, bool isDefault) {
    if (isDefault) return ScreenPicture::Colour::terminalDefault();
    if (VTERM_COLOR_IS_INDEXED(&colour)) return ScreenPicture::Colour::palette(colour.indexed.idx);
    return ScreenPicture::Colour::direct(static_cast<std::uint32_t>(colour.rgb.red) << 16 |
                                         static_cast<std::uint32_t>(colour.rgb.green) << 8 |
                                         colour.rgb.blue);
}

// The emulator's answers to queries would go back to the program as input;
// the program asks nothing, so they are dropped.
void dropReply(const char*, size_t, void*) {}

}  // namespace

struct EmulatedScreen::Callbacks {
    static int setTerminalProperty(VTermProp property, VTermValue* value, void* self) {
        if (property == VTERM_PROP_CURSORVISIBLE) {
            static_cast<EmulatedScreen*>(self)->cursorVisible_ = value->boolean != 0;
        }
        return 1;
    }

    static const VTermScreenCallbacks& table() {
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = &setTerminalProperty;
            return c;
        }();
        return callbacks;
    }
};

EmulatedScreen::EmulatedScreen(int rows, int columns)
    : terminal_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    if (terminal_ == nullptr) throw std::runtime_error("EmulatedScreen: vterm_new failed");
    vterm_set_utf8(terminal_, 1);
    vterm_output_set_callback(terminal_, &dropReply, nullptr);
    screen_ = vterm_obtain_screen(terminal_);
    vterm_screen_set_callbacks(screen_, &Callbacks::table(), this);
    vterm_screen_reset(screen_, 1);
}

EmulatedScreen::~EmulatedScreen() { vterm_free(terminal_); }

void EmulatedScreen::feed(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void EmulatedScreen::resize(int rows, int columns) {
    vterm_set_size(terminal_, rows, columns);
    rows_ = rows;
    columns_ = columns;
}

ScreenPicture::Cell EmulatedScreen::cellAt(int row, int column) const {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        throw std::out_of_range("EmulatedScreen: no cell at row " + std::to_string(row) +
                                ", column " + std::to_string(column));
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    ScreenPicture::Cell result;
    // 0 is an untouched cell, (uint32_t)-1 the right half of a wide glyph.
    const std::uint32_t first = cell.chars[0];
    result.character = first == 0 || first == static_cast<std::uint32_t>(-1) ? U' ' : first;
    result.foreground = colourOf(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    result.background = colourOf(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    return result;
}

char32_t EmulatedScreen::character(int row, int column) const {
    return cellAt(row, column).character;
}

std::string EmulatedScreen::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += utf8Of(character(row, column));
    return text;
}

ScreenPicture::Colour EmulatedScreen::foreground(int row, int column) const {
    return cellAt(row, column).foreground;
}

ScreenPicture::Colour EmulatedScreen::background(int row, int column) const {
    return cellAt(row, column).background;
}

int EmulatedScreen::cursorRow() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.row + 1;
}

int EmulatedScreen::cursorColumn() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.col + 1;
}

ScreenPicture EmulatedScreen::picture() const {
    ScreenPicture picture(rows_, columns_);
    for (int row = 1; row <= rows_; ++row) {
        for (int column = 1; column <= columns_; ++column) {
            picture.cell(row, column) = cellAt(row, column);
        }
    }
    picture.cursorRow = cursorRow();
    picture.cursorColumn = cursorColumn();
    picture.cursorVisible = cursorVisible_;
    return picture;
}

}  // namespace tmorph::harness
