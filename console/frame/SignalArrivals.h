#pragma once

namespace tmorph {

// The signals the frame has taken over, as the parts that wait learn of
// them: the pace's sleep, the error report's key prompt, and a write that
// gives the terminal back. A handler only flags an arrival; whoever waits
// takes the flags and acts on them, with the acts that go with them.
// SignalWatch is the one implementation.
//
// Every call is async-signal-safe: a fault's handler gives the terminal back
// through these too.
class SignalArrivals {
public:
    // A descriptor that becomes readable whenever a flagged signal arrives,
    // so that a wait on it ends even for a signal that came just before the
    // wait began; -1 where no signal is taken over.
    virtual int wakeDescriptor() const = 0;
    // Empties it, once the waiter is about to look at the flags.
    virtual void clearWakeUps() = 0;

    // Whether the signal arrived since the last call; clears its flag.
    virtual bool take(int signal) = 0;
    // Whether any signal has been flagged since the last call: what spares a
    // look at every flag at every pace point.
    virtual bool takeAny() = 0;
    // The first pending signal that ends the program, or 0; clears its flag.
    virtual int takeEnding() = 0;
    // The first pending signal that stops the program, or 0; clears its flag.
    virtual int takeStop() = 0;

    // The program's output descriptor blocking again, if a handler made it
    // non-blocking.
    virtual void settleOutput() = 0;
    // Stops the program by the signal's default action (the terminal already
    // given back) and returns once it is continued; a process group the
    // kernel will not stop returns at once.
    virtual void stopNow(int signal) = 0;
    // Restores the signal's default action and raises it; does not return.
    [[noreturn]] virtual void dieOf(int signal) = 0;

protected:
    SignalArrivals() = default;
    ~SignalArrivals() = default;
    SignalArrivals(const SignalArrivals&) = default;
    SignalArrivals& operator=(const SignalArrivals&) = default;
};

}  // namespace tmorph
