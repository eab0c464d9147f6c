#pragma once

#include <unistd.h>

#include "console/screen/TextScreen.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/OutputChannel.h"
#include "console/terminal/StreamWriter.h"

namespace tmorph {

// Stream mode: standard output is not a terminal, and the screen's texts go
// there as a stream of lines.
struct StreamOutput {
    explicit StreamOutput(const GlyphEncoder& glyphs) : writer(glyphs, channel), screen(writer) {}
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    OutputChannel channel{STDOUT_FILENO};
    StreamWriter writer;
    TextScreen screen;
};

}  // namespace tmorph
