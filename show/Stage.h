#pragma once

namespace tmorph {

struct Console;
struct ShowCounters;
class ConstantPool;

// Everything a step of the show works with: the run-time's services, the
// show's counters and its constant pool.
struct Stage {
    Console& console;
    ShowCounters& counters;
    const ConstantPool& pool;
};

}  // namespace tmorph
