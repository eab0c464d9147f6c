#include "console/frame/GiveBackWait.h"

#include <unistd.h>

#include "console/frame/SignalArrivals.h"

namespace tmorph {

bool GiveBackWait::carryOn() {
    signals_.settleOutput();
    if (const int signal = signals_.takeEnding()) {
        if (ending_ != 0) {
            // The program dies of the signal whether or not the modes take.
            if (modesAtTheEnd_ != nullptr) (void)tcsetattr(STDOUT_FILENO, TCSANOW, modesAtTheEnd_);
            signals_.dieOf(signal);
        }
        ending_ = signal;
    }
    if (const int stop = signals_.takeStop()) signals_.stopNow(stop);
    return true;
}

}  // namespace tmorph
