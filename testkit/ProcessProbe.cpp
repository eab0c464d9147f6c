#include "testkit/ProcessProbe.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>

namespace tmorph::harness {

namespace {

constexpr std::chrono::milliseconds lookInterval{1};

std::string procFile(pid_t process, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(process) + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields of /proc/<pid>/stat after the command's closing parenthesis.
std::istringstream statFields(pid_t process) {
    const std::string stat = procFile(process, "stat");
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
    fields >> state >> parent >> group >> session >> terminal >> foreground;
    return static_cast<pid_t>(foreground);
}

bool ProcessProbe::blockedInWrite(int fd) const {
    if (state() != 'S' && state() != 'D') return false;
    std::istringstream call(procFile(pid_, "syscall"));
    std::string number, descriptor;
    return call >> number >> descriptor && number == std::to_string(SYS_write) &&
           std::stol(descriptor, nullptr, 16) == fd;
}

std::optional<pid_t> ProcessProbe::onlyChild() const {
    std::istringstream children(procFile(pid_, "task/" + std::to_string(pid_) + "/children"));
    pid_t child = 0;
    if (children >> child) return child;
    return std::nullopt;
}

bool ProcessProbe::await(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(lookInterval);
    }
    return true;
}

}  // namespace tmorph::harness
