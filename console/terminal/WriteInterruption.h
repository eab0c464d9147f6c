#pragma once

namespace tmorph {

// Whoever owns an output channel and must not wait on it for ever: a write
// that a signal interrupted, that came back short, or that found the
// descriptor unable to take more asks carryOn() before it tries again.
class WriteInterruption {
public:
    virtual ~WriteInterruption() = default;
    // Whether to go on writing; false drops what is left of the output.
    virtual bool carryOn() = 0;
};

}  // namespace tmorph
