#pragma once

#include <cstdint>

#include "console/machine/Single.h"

namespace tmorph {

class ConstantPool;
struct Stage;

// The 1,024 generated characters under "Reading BIOS/CMOS...": letters,
// signs and accented letters, the same in every run since the generator
// starts from the same state.
class NoiseBlock {
public:
    // The heading on row 13, an empty line, then one character per draw,
    // counted by outerIndex from 1 to 1024.
    static void show(Stage& stage);

    // The character code for a drawn value: 65 plus the integer part of the
    // value times 100, the product kept exact.
    static std::int16_t characterCode(const ConstantPool& pool, Single drawn);

private:
    static void showCharacter(Stage& stage);
};

}  // namespace tmorph
