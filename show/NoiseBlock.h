#pragma once

namespace tmorph {

struct Stage;

// The 1,024 generated characters under "Reading BIOS/CMOS...".
// (Skeleton: built by the noise block work.)
class NoiseBlock {
public:
    static void show(Stage& stage);
};

}  // namespace tmorph
