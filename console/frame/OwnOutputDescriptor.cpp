#include "console/frame/OwnOutputDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tmorph {

namespace {

bool writable(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

bool sameDevice(int fd, int other) {
    struct stat first {};
    struct stat second {};
    return fstat(fd, &first) == 0 && fstat(other, &second) == 0 && S_ISCHR(first.st_mode) &&
           first.st_rdev == second.st_rdev;
}

// O_NOCTTY: a program without a controlling terminal must not gain one.
int openAnew(const char* path) {
    if (path == nullptr) return -1;
    const int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (sameDevice(fd, STDOUT_FILENO)) return fd;
    (void)close(fd);  // never written to
    return -1;
}

}  // namespace

// A descriptor that cannot write must keep failing as standard output does.
OwnOutputDescriptor::OwnOutputDescriptor() : fd_(STDOUT_FILENO) {
    if (!writable(STDOUT_FILENO)) return;
    int fd = openAnew("/proc/self/fd/1");
    if (fd < 0) fd = openAnew(ttyname(STDOUT_FILENO));
    if (fd < 0) return;
    fd_ = fd;
    own_ = true;
}

OwnOutputDescriptor::~OwnOutputDescriptor() {
    // What it wrote has reached the terminal: a terminal's close loses nothing.
    if (own_) (void)close(fd_);
}

}  // namespace tmorph
