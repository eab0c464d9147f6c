/*
 * Lets an interrupted restore write go on until a second ending signal kills the program.
 */
#include "console/frame/GiveBackWait.h"

#include <unistd.h>

#include "console/frame/SignalWatch.h"

namespace tmorph {

bool GiveBackWait::carryOn() {
    // Comes before the flags are taken: a signal landing after it leaves the output non-blocking,
    // so the write cannot block unaware of it.
    SignalWatch::settleOutput();
    if (const int signal = SignalWatch::takeEnding()) {
        if (ending_ != 0) {
            if (modesAtTheEnd_ != nullptr) tcsetattr(STDOUT_FILENO, TCSANOW, modesAtTheEnd_);
            SignalWatch::dieOf(signal);
        }
        ending_ = signal;
    }
    if (const int stop = SignalWatch::takeStop()) SignalWatch::stopNow(stop);
    return true;
}

}  // namespace tmorph
