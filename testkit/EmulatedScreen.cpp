/*
 * Feeds bytes to a libvterm terminal and reads its cells, colours and cursor back as ScreenPicture
 * values. feed() either passes the bytes straight on or splits them into controls first, so that
 * those which may blank cells run between a switch to the default colours and a switch back. For
 * the switch back, noteColours() follows the colour sequences going past, and currentColours()
 * joins the two strings it keeps into one sequence. Cell reads go through cellAt(), which turns
 * rows and columns counted from 1 into libvterm's, counted from 0; the cursor's visibility arrives
 * by callback instead.
 */
#include "testkit/EmulatedScreen.h"

#include <stdexcept>
#include <vector>
#include <vterm.h>

namespace tmorph::testkit {

namespace {

// A default colour in libvterm still carries an indexed or RGB value beside its flag, so the flag
// has to be tested first. The caller passes it in because foreground and background have separate
// flags. Red 0x12, green 0x34 and blue 0x56 pack into 0x123456.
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

// Nested in the class so that a plain function, as the C library needs, can set the private
// cursorVisible_.
struct EmulatedScreen::Callbacks {
    static int setTerminalProperty(VTermProp property, VTermValue* value, void* self) {
        if (property == VTERM_PROP_CURSORVISIBLE) {
            static_cast<EmulatedScreen*>(self)->cursorVisible_ = value->boolean != 0;
        }
        return 1;
    }

    static const VTermScreenCallbacks& table() {
        // libvterm keeps a pointer to the table, not a copy, so the table must outlive the screens
        // that use it. The callbacks left null are skipped.
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = &setTerminalProperty;
            return c;
        }();
        return callbacks;
    }
};

EmulatedScreen::EmulatedScreen(int rows, int columns, Erase erase)
    : terminal_(vterm_new(rows, columns)), rows_(rows), columns_(columns), erase_(erase) {
    // The destructor does not run when the constructor throws; with a null terminal there is
    // nothing to free.
    if (terminal_ == nullptr) throw std::runtime_error("EmulatedScreen: vterm_new failed");
    vterm_set_utf8(terminal_, 1);
    vterm_output_set_callback(terminal_, &dropReply, nullptr);
    screen_ = vterm_obtain_screen(terminal_);
    // Set before the reset, so that properties reported during it reach this object. libvterm
    // holds on to the pointer, so the object must stay at its address.
    vterm_screen_set_callbacks(screen_, &Callbacks::table(), this);
    vterm_screen_reset(screen_, 1);
}

// The screen belongs to the terminal and is freed with it.
EmulatedScreen::~EmulatedScreen() { vterm_free(terminal_); }

void EmulatedScreen::feed(std::string_view bytes) {
    if (erase_ == Erase::inCurrentColours) {
        write(bytes);
    } else {
        feedBlankingInDefaultColours(bytes);
    }
}

void EmulatedScreen::write(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(terminal_, bytes.data(), bytes.size());
}

// Whether the control (a C0 control, an escape or a control sequence) blanks
// the cells it may blank in the default colours: with erasing in them, every
// control that may blank cells; with scrolling in them, those that may bring
// rows in.
bool EmulatedScreen::blanksInDefaultColours(std::string_view control) const {
    const bool csi = control.size() > 2 && control[1] == '[';
    // A longer escape such as ESC ( B, with an intermediate byte, is neither kind and so counts as
    // blanking nothing.
    const bool escape = control.size() == 2 && control[0] == 0x1B;
    const char final = control.back();
    // Whether a line feed really scrolls depends on the cursor and the scroll region, which are
    // not tracked here, so each one counts. Where nothing scrolls, the switch of colours has no
    // effect on the cells.
    const bool scrolls =
        control == "\n" || control == "\v" || control == "\f" ||
        (escape && std::string_view("DEM").find(final) != std::string_view::npos) ||
        (csi && std::string_view("LMST").find(final) != std::string_view::npos);
    if (erase_ == Erase::scrollingInDefaultColours) return scrolls;
    const bool blanks = (csi && std::string_view("JKX@P").find(final) != std::string_view::npos) ||
                        (escape && final == 'c');
    return scrolls || blanks;
}

// Splits the stream into text, C0 controls, escape and control sequences;
// each control that blanks in the default colours is wrapped in a switch to
// them and back.
void EmulatedScreen::feedBlankingInDefaultColours(std::string_view bytes) {
    // Takes up what the last feed left over. A moved-from string has an unspecified value, hence
    // the clear() below; rest points into stream, so stream must not change during the loop.
    std::string stream = std::move(unfinished_);
    stream.append(bytes);
    unfinished_.clear();
    std::string_view rest = stream;
    while (!rest.empty()) {
        const auto c = static_cast<unsigned char>(rest[0]);
        if (c != 0x1B) {
            std::size_t length = 1;
            // A run of text goes out in one write. Bytes from 0x80 up belong to it, so UTF-8
            // characters are not split here.
            if (c >= 0x20) {
                while (length < rest.size() && static_cast<unsigned char>(rest[length]) >= 0x20 &&
                       rest[length] != 0x7F) {
                    ++length;
                }
            }
            const bool inDefault = length == 1 && blanksInDefaultColours(rest.substr(0, 1));
            if (inDefault) write("\x1b[39;49m");
            write(rest.substr(0, length));
            if (inDefault) write(currentColours());
            rest.remove_prefix(length);
            continue;
        }
        // ESC, then intermediates and a final byte; or CSI, then parameters,
        // intermediates and a final byte.
        const bool csi = rest.size() > 1 && rest[1] == '[';
        // For "\x1b[0;31m" end starts at 2, passes "0;31" and stops at 6, on the final byte 'm';
        // the sequence is then 7 bytes long.
        std::size_t end = csi ? 2 : 1;
        if (csi) {
            while (end < rest.size() && rest[end] >= 0x30 && rest[end] <= 0x3F) ++end;
        }
        while (end < rest.size() && rest[end] >= 0x20 && rest[end] <= 0x2F) ++end;
        // The final byte has not come yet. The piece is copied, since stream dies on return, and
        // nothing of it is written until a later feed completes it.
        if (end >= rest.size()) {
            unfinished_ = std::string(rest);
            return;
        }
        const char final = rest[end];
        const std::string_view sequence = rest.substr(0, end + 1);
        rest.remove_prefix(end + 1);
        // Colour sequences are noted as well as written, or the switch back after a later control
        // would restore stale colours. The substr drops ESC, '[' and 'm': "\x1b[0;31m" leaves
        // "0;31".
        if (csi && final == 'm') {
            write(sequence);
            noteColours(sequence.substr(2, sequence.size() - 3));
            continue;
        }
        const bool inDefault = blanksInDefaultColours(sequence);
        // With red on blue current, an erase goes out as "\x1b[39;49m", "\x1b[K", "\x1b[31;44m".
        // Only the two colours are switched; bold and other attributes stay as they are.
        if (inDefault) write("\x1b[39;49m");
        write(sequence);
        if (inDefault) write(currentColours());
    }
}

// Keeps the foreground and background that the SGR parameters leave, as
// parameters that set them again. 38 and 48 take 5;n or 2;r;g;b after them,
// or the same joined by colons into one parameter, which is kept whole.
void EmulatedScreen::noteColours(std::string_view parameters) {
    if (!parameters.empty() && parameters[0] >= '<') return;  // a private form
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t split = parameters.find(';', start);
        // At the last field split is npos, and substr cuts the oversized count at the end. Empty
        // parameters give one empty field.
        fields.emplace_back(parameters.substr(start, split - start));
        if (split == std::string_view::npos) break;
        start = split + 1;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string number = fields[i].substr(0, fields[i].find(':'));
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        // A missing number means 0, so a bare "\x1b[m" resets both colours.
        const int value = number.empty() ? 0 : std::stoi(number);
        // Moves i past the fields it takes, so that they are not read as colours of their own: in
        // "38;5;41" the 41 is a palette index, not a background. "38;5;208;44" gives foreground
        // "38;5;208", then background "44".
        auto extended = [&]() {
            std::string text = fields[i];
            if (text.find(':') != std::string::npos) return text;
            const std::size_t count = i + 1 < fields.size() && fields[i + 1] == "2" ? 4 : 2;
            for (std::size_t k = 0; k < count && i + 1 < fields.size(); ++k)
                text += ";" + fields[++i];
            return text;
        };
        if (value == 0) {
            foreground_ = "39";
            background_ = "49";
        } else if ((value >= 30 && value <= 37) || value == 39 || (value >= 90 && value <= 97)) {
            foreground_ = fields[i];
        } else if ((value >= 40 && value <= 47) || value == 49 || (value >= 100 && value <= 107)) {
            background_ = fields[i];
        } else if (value == 38) {
            foreground_ = extended();
        } else if (value == 48) {
            background_ = extended();
        }
    }
}

std::string EmulatedScreen::currentColours() const {
    return "\x1b[" + foreground_ + ";" + background_ + "m";
}

void EmulatedScreen::resize(int rows, int columns) {
    vterm_set_size(terminal_, rows, columns);
    // cellAt() checks against these sizes and picture() loops over them, so they must follow the
    // emulator's.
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
    // The right half of a wide glyph reads as a blank, so such a glyph adds itself and a space to
    // the text.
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

// A copy of the present state: later feeds do not change a picture already taken.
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

}  // namespace tmorph::testkit
