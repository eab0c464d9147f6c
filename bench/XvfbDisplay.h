#pragma once

#include <string>
#include <sys/types.h>

namespace tmorph::bench {

// A virtual X display (Xvfb) for running a real terminal emulator on, for as
// long as the object lives. It picks a free display number itself and says
// which on a pipe once it takes connections, so nothing waits for a guess.
class XvfbDisplay {
public:
    static constexpr const char* serverPath = "/usr/bin/Xvfb";

    // Throws std::runtime_error when the server cannot be started.
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":<number>", for DISPLAY.
    const std::string& name() const { return name_; }

private:
    pid_t server_ = -1;
    std::string name_;
};

}  // namespace tmorph::bench
