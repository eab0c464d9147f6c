#include "show/NoiseBlock.h"

namespace tmorph {

void NoiseBlock::show(Stage&) {}

}  // namespace tmorph
