#pragma once

#include <ostream>
#include <string>

namespace tmorph::testkit {

// A child's raw wait status, comparable and printable in test failures:
// EXPECT_EQ(status, WaitStatus::exited(0)).
struct WaitStatus {
    int raw = 0;

    static WaitStatus exited(int code);
    static WaitStatus killedBy(int signal);

    bool exitedNormally() const;
    int exitCode() const;  // only when exitedNormally()
    bool signalled() const;
    int signal() const;  // only when signalled()

    std::string describe() const;

    friend bool operator==(const WaitStatus& a, const WaitStatus& b) { return a.raw == b.raw; }
    friend std::ostream& operator<<(std::ostream& out, const WaitStatus& status) {
        return out << status.describe();
    }
};

}  // namespace tmorph::testkit
