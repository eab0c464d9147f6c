#pragma once

namespace tmorph {

// A descriptor of the program's own for its writes to the terminal on
// standard output: the same terminal opened anew, a new open file
// description, so that its file status flags (which a signal's handler makes
// non-blocking for a moment) belong to no one else. Standard output's own
// open file is shared with the shell and every program on the terminal, and
// its flags are never changed.
//
// Where the terminal cannot be opened anew (another user's, an exclusive
// one, standard output not open for writing) it is standard output itself.
class OwnOutputDescriptor {
public:
    OwnOutputDescriptor();
    ~OwnOutputDescriptor();
    OwnOutputDescriptor(const OwnOutputDescriptor&) = delete;
    OwnOutputDescriptor& operator=(const OwnOutputDescriptor&) = delete;

    int fd() const { return fd_; }
    // Whether it is the program's own, not standard output.
    bool own() const { return own_; }

private:
    int fd_;
    bool own_ = false;
};

}  // namespace tmorph
