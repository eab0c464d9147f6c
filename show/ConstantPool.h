#pragma once

#include <cstdint>
#include <string_view>

#include "console/machine/Single.h"
#include "show/ShowNumber.h"
#include "show/ShowText.h"

namespace tmorph {

class DataSegment;

// The show's texts and Single numbers, each stored once in the data
// segment's constant pool, in a fixed order. A text is a header of two
// little-endian words (its length, then the offset of its first byte, right
// behind the header), its bytes, and a fill byte after an odd length so that
// every entry starts at an even offset. A number is a Single's four bytes.
//
// The script writes its texts from the segment and takes its numbers from
// there: what the memory ticker shows of the pool is what the show uses.
class ConstantPool {
public:
    // The pool's place in the segment: offsets 80 to 1145.
    static constexpr std::uint16_t start = 80;
    static constexpr std::uint16_t end = 1146;

    // Stores the pool into the segment.
    explicit ConstantPool(DataSegment& segment);

    // The text as its header in the segment gives it; the view points into
    // the segment.
    std::string_view text(ShowText which) const;
    Single number(ShowNumber which) const;

    static std::uint16_t headerOffset(ShowText which);
    static std::uint16_t numberOffset(ShowNumber which);

private:
    std::uint16_t wordAt(std::uint16_t offset) const;

    const DataSegment& segment_;
};

}  // namespace tmorph
