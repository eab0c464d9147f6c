#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <system_error>

#include "testkit/ProcessProbe.h"

namespace tmorph::testkit {

// Whether the process sits in write() on a descriptor of its terminal (the
// one on its standard output), whichever descriptor that is: a program may
// write to its terminal through a descriptor of its own.
inline bool blockedWritingToItsTerminal(pid_t process) {
    namespace fs = std::filesystem;
    const fs::path descriptors = "/proc/" + std::to_string(process) + "/fd";
    std::error_code error;
    const fs::path terminal = fs::read_symlink(descriptors / "1", error);
    if (error) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(descriptors, error)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) != terminal || linkError) continue;
        const int fd = std::stoi(entry.path().filename().string());
        if (ProcessProbe(process).blockedInWrite(fd)) return true;
    }
    return false;
}

}  // namespace tmorph::testkit
