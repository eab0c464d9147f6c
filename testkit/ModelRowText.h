#pragma once

#include <string>

#include "console/screen/TextScreen.h"

namespace tmorph::testkit {

// The codes the model holds in columns first to last of a row, one byte per
// cell, as the program stored them: no glyph is looked up, so a test can
// compare them with the texts and codes the show writes.
std::string modelRowText(const TextScreen& screen, int row, int first = 1,
                         int last = TextScreen::width);

}  // namespace tmorph::testkit
