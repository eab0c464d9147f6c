/*
 * Reads a process's state from /proc and waits for conditions on it. Each question reads its file
 * anew, so an answer is a snapshot that may be out of date when the caller acts on it. A process
 * that has gone yields empty text, which the methods turn into 0, false or nothing.
 */
#include "testkit/ProcessProbe.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>

namespace tmorph::testkit {

namespace {

constexpr std::chrono::milliseconds lookInterval{1};

// The guarded calls do not exist on every architecture; some offer only the newer forms.
constexpr std::array inputWaits = {
    long{SYS_read},       long{SYS_readv}, long{SYS_pread64},
    long{SYS_pselect6},   long{SYS_ppoll}, long{SYS_epoll_pwait},
#ifdef SYS_poll
    long{SYS_poll},
#endif
#ifdef SYS_select
    long{SYS_select},
#endif
#ifdef SYS_epoll_wait
    long{SYS_epoll_wait},
#endif
};

std::string procFile(pid_t process, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(process) + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields of /proc/<pid>/stat after the command's closing parenthesis.
std::istringstream statFields(pid_t process) {
    const std::string stat = procFile(process, "stat");
    // The command may itself hold spaces and parentheses, so the last one ends it: "7 (a) b) S 1"
    // leaves " S 1".
    const std::size_t commandEnd = stat.rfind(')');
    return std::istringstream(commandEnd == std::string::npos ? "" : stat.substr(commandEnd + 1));
}

}  // namespace

char ProcessProbe::state() const {
    std::istringstream fields = statFields(pid_);
    char state = 0;
    fields >> state;
    return state;
}

pid_t ProcessProbe::foregroundGroup() const {
    std::istringstream fields = statFields(pid_);
    std::string state;
    long parent = 0, group = 0, session = 0, terminal = 0, foreground = 0;
    // The foreground group is the sixth field after the command, so the five before it are read
    // only to pass them. Without a controlling terminal the kernel gives -1.
    fields >> state >> parent >> group >> session >> terminal >> foreground;
    return static_cast<pid_t>(foreground);
}

bool ProcessProbe::blockedInWrite(int fd) const {
    if (state() != 'S' && state() != 'D') return false;
    std::istringstream call(procFile(pid_, "syscall"));
    std::string number, descriptor;
    // The call number is decimal but the arguments are hexadecimal: descriptor 10 reads as 0xa.
    return call >> number >> descriptor && number == std::to_string(SYS_write) &&
           std::stol(descriptor, nullptr, 16) == fd;
}

// /proc/<pid>/syscall holds the number of the system call the process sleeps
// in, then its arguments; "running" while it runs.
bool ProcessProbe::waitsForInput() const {
    if (state() != 'S') return false;
    std::istringstream call(procFile(pid_, "syscall"));
    long number = -1;
    if (!(call >> number)) return false;
    return std::find(inputWaits.begin(), inputWaits.end(), number) != inputWaits.end();
}

std::optional<pid_t> ProcessProbe::onlyChild() const {
    std::istringstream children(procFile(pid_, "task/" + std::to_string(pid_) + "/children"));
    pid_t child = 0;
    if (children >> child) return child;
    return std::nullopt;
}

bool ProcessProbe::await(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock, so even a zero limit gives it one look.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(lookInterval);
    }
    return true;
}

}  // namespace tmorph::testkit
