#pragma once

#include <string>
#include <string_view>

#include "console/screen/StreamSink.h"

namespace tmorph::testkit {

// A stream for the screen's stream mode that keeps every byte it is given,
// in order, as one text.
class CapturingSink final : public StreamSink {
public:
    void put(std::string_view cp437Bytes) override { text.append(cp437Bytes); }

    std::string text;
};

}  // namespace tmorph::testkit
