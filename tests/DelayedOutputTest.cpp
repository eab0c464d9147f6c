// Output that holds the delays a terminal without pad characters asks for:
// the channel sends the bytes around each delay and none of the mark's, and
// waits each delay out asking its interruption whether to go on, which can
// end the wait and drop the rest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "console/terminal/DelayMark.h"
#include "console/terminal/OutputChannel.h"
#include "console/terminal/WriteInterruption.h"

namespace tmorph {
namespace {

// A pipe that the channel writes into, read back whole afterwards.
class Pipe {
public:
    Pipe() {
        if (pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    }
    ~Pipe() {
        (void)close(ends_[0]);                     // done with it
        if (ends_[1] >= 0) (void)close(ends_[1]);  // done with it
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int writeEnd() const { return ends_[1]; }

    std::string readAll() {
        (void)close(ends_[1]);  // done with it
        ends_[1] = -1;
        std::string bytes;
        char chunk[256];
        for (ssize_t n = 0; (n = read(ends_[0], chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
        return bytes;
    }

private:
    int ends_[2] = {-1, -1};
};

// Says to go on as often as it is told to, then to stop; counts the asking.
class CountedInterruption final : public WriteInterruption {
public:
    explicit CountedInterruption(int goOns) : goOns_(goOns) {}
    bool carryOn() override { return asked_++ < goOns_; }
    int asked() const { return asked_; }

private:
    int goOns_;
    int asked_ = 0;
};

std::string delayOf(int tenthsOfMilliseconds) {
    std::string mark;
    DelayMark::append(mark, tenthsOfMilliseconds);
    return mark;
}

TEST(DelayedOutput, EachDelayIsWaitedOutAndNoneOfItsBytesSent) {
    Pipe pipe;
    CountedInterruption interruption(100);
    OutputChannel channel(pipe.writeEnd(), &interruption);
    channel.setDelaysMarked(true);
    // Delays at the start, between bytes and at the end; the lengths of two
    // of them (12.8 and 25.6 ms) hold NULs and a byte above 127.
    channel.buffer() = delayOf(1) + "\x1b[1;1H" + delayOf(0x80) + "AB" + delayOf(0x100) + "CD" +
                       delayOf(1) + delayOf(1) + "E" + delayOf(1);
    EXPECT_EQ(channel.flush(), 0);
    EXPECT_EQ(pipe.readAll(), "\x1b[1;1HABCDE");
    // Each delay asks whether to go on at least once, once waited.
    EXPECT_GE(interruption.asked(), 6);
    EXPECT_TRUE(channel.buffer().empty());
}

TEST(DelayedOutput, AnInterruptionDuringADelayDropsTheRest) {
    Pipe pipe;
    CountedInterruption interruption(0);
    OutputChannel channel(pipe.writeEnd(), &interruption);
    channel.setDelaysMarked(true);
    // Two seconds, of which the first check ends the wait.
    channel.buffer() = "before" + delayOf(20'000) + "after";
    EXPECT_EQ(channel.flush(), 0);
    EXPECT_EQ(pipe.readAll(), "before");
    EXPECT_EQ(interruption.asked(), 1);
    EXPECT_TRUE(channel.buffer().empty());
}

// Unless told, a NUL is a byte like any other: a pad character.
TEST(DelayedOutput, WithoutMarksNulBytesGoOutAsTheyAre) {
    Pipe pipe;
    OutputChannel channel(pipe.writeEnd());
    const std::string padded = "\x1b[1;1H" + std::string(21, '\0') + "A";
    channel.buffer() = padded;
    EXPECT_EQ(channel.flush(), 0);
    EXPECT_EQ(pipe.readAll(), padded);
}

}  // namespace
}  // namespace tmorph
