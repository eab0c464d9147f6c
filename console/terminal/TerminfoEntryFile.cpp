#include "console/terminal/TerminfoEntryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <span>
#include <unistd.h>
#include <vector>

#include "console/machine/LittleEndian.h"

namespace tmorph {

namespace {

// Where terminfo keeps its entries when no variable says otherwise.
constexpr const char* systemDirectories[] = {"/etc/terminfo", "/lib/terminfo",
                                             "/usr/share/terminfo", "/usr/lib/terminfo",
                                             "/usr/local/share/terminfo"};

std::vector<std::string> databaseDirectories() {
    std::vector<std::string> directories;
    if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') {
        directories.emplace_back(own);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        directories.push_back(std::string(home) + "/.terminfo");
    }
    if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
        const std::string all = list;
        for (std::size_t start = 0; start <= all.size();) {
            const std::size_t end = std::min(all.find(':', start), all.size());
            if (end > start) directories.push_back(all.substr(start, end - start));
            start = end + 1;
        }
    }
    directories.insert(directories.end(), std::begin(systemDirectories),
                       std::end(systemDirectories));
    return directories;
}

// The compiled format: a header of six little-endian 16-bit numbers (the
// magic number, then the sizes of the names, the flags, the numbers, the
// string offsets and the string table), the names, one byte per flag, a
// padding byte to an even offset, the numbers, the offsets, the table.
constexpr int legacyMagic = 0432;
constexpr int wideNumbersMagic = 01036;  // numbers of 32 bits
constexpr std::size_t headerSize = 12;
// The flag that marks a generic type such as "unknown" (gn), by its place.
constexpr std::size_t genericFlag = 6;
// No sound entry comes near this; more is read only to see it is too long.
constexpr std::size_t longestEntry = 1 << 17;

int headerNumber(const std::vector<unsigned char>& bytes, std::size_t index) {
    const std::span<const unsigned char> header(bytes);
    return static_cast<std::int16_t>(LittleEndian::read<std::uint16_t>(header.subspan(2 * index)));
}

TerminfoEntryFile::Content contentOf(const std::vector<unsigned char>& bytes) {
    using Content = TerminfoEntryFile::Content;
    if (bytes.size() < headerSize || bytes.size() > longestEntry) return Content::damaged;
    const int magic = headerNumber(bytes, 0);
    if (magic != legacyMagic && magic != wideNumbersMagic) return Content::damaged;
    const int names = headerNumber(bytes, 1);
    const int flags = headerNumber(bytes, 2);
    const int numbers = headerNumber(bytes, 3);
    const int strings = headerNumber(bytes, 4);
    const int table = headerNumber(bytes, 5);
    if (names <= 0 || flags < 0 || numbers < 0 || strings < 0 || table < 0) {
        return Content::damaged;
    }
    const std::size_t numberSize = magic == legacyMagic ? 2 : 4;
    std::size_t end = headerSize + static_cast<std::size_t>(names + flags);
    end += end % 2;
    end += numberSize * static_cast<std::size_t>(numbers) + 2 * static_cast<std::size_t>(strings) +
           static_cast<std::size_t>(table);
    if (end > bytes.size()) return Content::damaged;
    const std::size_t flagsStart = headerSize + static_cast<std::size_t>(names);
    const bool generic =
        static_cast<std::size_t>(flags) > genericFlag && bytes[flagsStart + genericFlag] == 1;
    return generic ? Content::generic : Content::sound;
}

}  // namespace

// Under the type's first letter, or that letter's code in hexadecimal, as
// terminfo files them.
std::optional<TerminfoEntryFile> TerminfoEntryFile::find(const std::string& type) {
    if (type.empty() || type.find('/') != std::string::npos || type.front() == '.') {
        return std::nullopt;
    }
    char hex[3];
    (void)std::snprintf(hex, sizeof hex, "%02x",
                        static_cast<unsigned char>(type.front()));  // 2 digits
    for (const std::string& directory : databaseDirectories()) {
        for (const std::string& letter : {std::string(1, type.front()), std::string(hex)}) {
            std::string path = directory + "/" + letter + "/" + type;
            if (access(path.c_str(), F_OK) == 0) return TerminfoEntryFile(std::move(path));
        }
    }
    return std::nullopt;
}

TerminfoEntryFile::Content TerminfoEntryFile::read(int& error) const {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return Content::unreadable;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    ssize_t n = 0;
    while (bytes.size() <= longestEntry && (n = ::read(fd, chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const int readError = n < 0 ? errno : 0;
    (void)close(fd);  // read only: nothing to lose
    if (readError != 0) {
        error = readError;
        return Content::unreadable;
    }
    return contentOf(bytes);
}

}  // namespace tmorph
