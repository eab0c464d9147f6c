#pragma once

#include <string_view>

#include "show/ShowText.h"

namespace tmorph {

class DataSegment;

// The show's texts and numbers as stored in the data segment's constant
// pool; the script writes its texts from there.
// (Skeleton: the real layout is built by the data segment work.)
class ConstantPool {
public:
    explicit ConstantPool(DataSegment& segment);
    std::string_view text(ShowText which) const;
};

}  // namespace tmorph
