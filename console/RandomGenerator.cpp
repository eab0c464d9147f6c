/*
 * Answers each draw with 0, whatever the argument.
 */
#include "console/RandomGenerator.h"

namespace tmorph {

Single RandomGenerator::draw(Single) { return 0.0f; }

}  // namespace tmorph
