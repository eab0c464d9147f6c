#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>

namespace tmorph::testkit {

// The terminal of a running program as the next program on it meets it: the
// test opens the same pseudo-terminal (through the program's standard input)
// and may read its modes or write to it, before and after the program ends.
//
// The peer never reads, so it takes no typed keys away; it keeps the
// terminal open, so the program's end does not hang it up.
class TerminalPeer {
public:
    // The terminal that the process has as standard input.
    explicit TerminalPeer(pid_t process);
    // The terminal device at that path, say PseudoTerminal::deviceName():
    // for the moments before the program has it and after it is gone.
    explicit TerminalPeer(const std::string& device);
    ~TerminalPeer();
    TerminalPeer(const TerminalPeer&) = delete;
    TerminalPeer& operator=(const TerminalPeer&) = delete;

    termios modes() const;
    bool echoes() const { return (modes().c_lflag & ECHO) != 0; }
    // The bytes typed and not yet read that a reader would get now; in
    // canonical mode only whole lines count.
    int queuedInput() const;
    // The pseudo-terminal hands typed keys on to the line discipline a
    // moment after they are typed: a key typed just before a program changes
    // the terminal's modes may meet the new ones. Waits, within a limit,
    // until at least this many bytes are queued, by which time every key
    // typed before them has been taken in (echoed or not, its signal sent).
    bool awaitQueuedInput(int bytes) const;

    // Writes to the terminal as a program would: the bytes pass the output
    // processing of the line discipline and come out on the master side.
    void write(std::string_view bytes) const;

    static constexpr std::chrono::seconds queueTimeout{10};

private:
    int fd_ = -1;
};

}  // namespace tmorph::testkit
