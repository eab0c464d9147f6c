#pragma once

#include <filesystem>
#include <string_view>

namespace tmorph::testkit {

// A file a tool makes: written whole, replacing what was there, and named on
// standard output once it is written.
class OutputFile {
public:
    // Throws std::runtime_error naming the file when it cannot be written.
    static void write(const std::filesystem::path& file, std::string_view content);
};

}  // namespace tmorph::testkit
