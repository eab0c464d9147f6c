#pragma once

#include <string>
#include <termios.h>

#include "console/frame/OwnOutputDescriptor.h"
#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/OutputChannel.h"
#include "console/terminal/PictureColours.h"
#include "console/terminal/TerminalCapabilities.h"
#include "console/terminal/TerminalRenderer.h"
#include "console/terminal/WriteInterruption.h"

namespace tmorph {

class SignalWatch;

// Screen mode: the terminal on standard output taken over for the show. It
// holds the screen the show draws on and what draws it, turns echo off (and
// back on), and acts on what signals ask: ending, stopping and continuing,
// resizing. Every way out gives the terminal back as it was.
//
// The output processing that would move bytes from where the renderer puts
// them (carriage return or line feed translated, lower case raised, fill
// characters) is off while the show runs; ONLCR stays as the user had it,
// and the renderer counts with it.
class TerminalTakeover final : public WriteInterruption {
public:
    struct Size {
        int rows = 0;
        int columns = 0;
    };

    // The kernel's idea of the size, or else the entry's (caps may be null).
    static Size sizeOf(int fd, const TerminalCapabilities* caps);

    TerminalTakeover(const TerminalCapabilities& caps, const GlyphEncoder& glyphs,
                     PictureColours::Depth colours, SignalWatch& signals);
    ~TerminalTakeover() override;
    TerminalTakeover(const TerminalTakeover&) = delete;
    TerminalTakeover& operator=(const TerminalTakeover&) = delete;

    TextScreen& screen() { return screen_; }

    // Takes the terminal modes, then reads the size, then acts on whatever
    // signal came since the handlers were installed. Draws nothing.
    void start();

    // At a pace point: ends, stops, continues or redraws as the signals ask.
    void actOnSignals();

    // Sends what the terminal lacks of the screen's picture (nothing before
    // the show's first screen operation). A hang-up ends the program by
    // SIGHUP; any other failure raises the run-time error that names it, and
    // the output counts as broken from then on.
    void bringUpToDate();
    bool outputBroken() const { return broken_; }

    // The normal way out: scroll region, attributes, cursor and echo back as
    // they were, for the terminal's size now, waiting for the terminal to
    // take it all; where asked, with the cursor on a line of its own below
    // the picture.
    enum class Cursor { whereTheShowLeftIt, onAFreshLine };
    void giveBack(Cursor cursor = Cursor::whereTheShowLeftIt);

    // Gives the terminal back, the cursor on a line of its own below the
    // picture, and dies of the signal.
    [[noreturn]] void endBySignal(int signal);

    // Asked by a write that came back early, possibly with the output
    // blocked: a signal that ends the program ends it here, one that stops it
    // stops it here and drops the rest of the output (all is redrawn).
    bool carryOn() override;

private:
    void takeModes();
    termios showModes() const;
    termios modesWhileGivingBack() const;
    void giveBackModes();
    int handBack(int ending, bool onAFreshLine);
    std::string restoreBytes(bool onAFreshLine);
    void moveToAFreshLine(int rows, std::string& out) const;
    Size useTheSizeNow();
    void suspend(int signal);
    [[noreturn]] void dieOf(int signal);
    void resumed();
    void resized();
    void refreshEmergencyRestore();
    [[noreturn]] void outputFailed(int error);
    bool isHangUp(int error) const;

    TerminalCapabilities caps_;
    TerminalRenderer renderer_;
    TextScreen screen_;
    OwnOutputDescriptor ownOutput_;
    OutputChannel output_;
    SignalWatch& signals_;
    termios savedModes_{};
    bool modesTaken_ = false;
    bool drawn_ = false;  // whether anything was sent since the terminal was last given back
    bool broken_ = false;
    bool stoppedWhileWriting_ = false;
};

}  // namespace tmorph
