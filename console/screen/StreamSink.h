#pragma once

#include <string_view>

namespace tmorph {

// Where the screen sends its characters when standard output is not a
// terminal. The bytes are code page 437 codes; line ends arrive as 13, 10.
class StreamSink {
public:
    virtual ~StreamSink() = default;
    virtual void put(std::string_view cp437Bytes) = 0;
};

}  // namespace tmorph
