#include "show/MemoryTicker.h"

namespace tmorph {

void MemoryTicker::sweep(Stage&, Single, Single, Single, Single) {}
void MemoryTicker::blankRow(Stage&) {}

}  // namespace tmorph
