/*
 * Replaces a file's content with the given bytes, unaltered, and prints its path after success.
 */
#include "tools/common/OutputFile.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tmorph::testkit {

void OutputFile::write(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes buffered bytes, so the check below catches late failures too.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::printf("%s\n", file.c_str());
}

}  // namespace tmorph::testkit
