#pragma once

#include "console/screen/StreamSink.h"
#include "console/terminal/GlyphEncoder.h"
#include "console/terminal/OutputChannel.h"

namespace tmorph {

// The screen's stream mode output: code page 437 codes converted like the
// screen's glyphs and gathered for standard output.
class StreamWriter : public StreamSink {
public:
    StreamWriter(const GlyphEncoder& glyphs, OutputChannel& output)
        : glyphs_(glyphs), output_(output) {}

    // Line ends (13, 10) pass as they are; every other code becomes its glyph.
    void put(std::string_view cp437Bytes) override;

private:
    const GlyphEncoder& glyphs_;
    OutputChannel& output_;
};

}  // namespace tmorph
