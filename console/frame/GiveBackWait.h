#pragma once

#include <termios.h>

#include "console/terminal/WriteInterruption.h"

namespace tmorph {

class SignalArrivals;

// How a write that gives the terminal back waits for it. As long as the
// terminal takes nothing (output held with Ctrl-S, a reader far behind) the
// write waits, so that the restore arrives whole. Meanwhile a stop stops the
// program there and then, the modes being given back already, and the write
// goes on once the program is continued; the first signal that ends the
// program lets the write go on too, and the next one ends the program at
// once, with the terminal modes set as they were. A hang-up ends the wait
// either way: the write fails, or its signal is the next one.
//
// Only async-signal-safe calls: a fault's handler waits this way too.
class GiveBackWait final : public WriteInterruption {
public:
    // signals: where arrivals are learnt of; modesAtTheEnd: what to set
    // before an early death (nullptr: nothing); ending: the signal the
    // program is ending by, 0 if none yet.
    GiveBackWait(SignalArrivals& signals, const termios* modesAtTheEnd, int ending)
        : signals_(signals), modesAtTheEnd_(modesAtTheEnd), ending_(ending) {}

    bool carryOn() override;

    // The signal the program is ending by, 0 if none came.
    int ending() const { return ending_; }

private:
    SignalArrivals& signals_;
    const termios* modesAtTheEnd_;
    int ending_;
};

}  // namespace tmorph
