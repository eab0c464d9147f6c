#include "show/ConstantPool.h"

#include "console/DataSegment.h"

namespace tmorph {

ConstantPool::ConstantPool(DataSegment&) {}

std::string_view ConstantPool::text(ShowText which) const {
    return showTextLiterals[static_cast<std::size_t>(which)];
}

}  // namespace tmorph
