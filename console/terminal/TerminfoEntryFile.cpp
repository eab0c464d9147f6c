/*
 * Finds the compiled entry of a terminal type and tells what kind of content it has. find() walks
 * the candidate places in search order and stops at the first hit: either bytes decoded from a
 * variable's own text or the path of an existing file. read() then classifies the held bytes, or
 * opens the file and classifies what it reads, so a file is looked at afresh on every call.
 */
#include "console/terminal/TerminfoEntryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <span>
#include <string_view>
#include <unistd.h>

#include "console/terminal/CompiledEntry.h"

namespace tmorph {

namespace {

// Where terminfo keeps its entries when no variable says otherwise; an
// empty part of TERMINFO_DIRS stands for the first.
constexpr const char* defaultDirectory = "/usr/share/terminfo";
constexpr const char* systemDirectories[] = {"/etc/terminfo", "/lib/terminfo",
                                             "/usr/share/terminfo", "/usr/lib/terminfo",
                                             "/usr/local/share/terminfo"};

// The order of this list is the order of the search. A variable that is set but empty counts as
// unset, and a directory named twice stays in twice.
std::vector<std::string> databaseDirectories() {
    std::vector<std::string> directories;
    if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') {
        directories.emplace_back(own);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        directories.push_back(std::string(home) + "/.terminfo");
    }
    if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr && *list != '\0') {
        const std::string all = list;
        // The bound is inclusive so that an empty part after a trailing colon still counts.
        // "/a::/b" gives "/a", the default directory for the empty part at 3, and "/b" from 4;
        // start is then 7, past the size of 6.
        for (std::size_t start = 0; start <= all.size();) {
            const std::size_t end = std::min(all.find(':', start), all.size());
            directories.push_back(end > start ? all.substr(start, end - start)
                                              : std::string(defaultDirectory));
            start = end + 1;
        }
    }
    directories.insert(directories.end(), std::begin(systemDirectories),
                       std::end(systemDirectories));
    return directories;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Both alphabets of base 64, the standard one and the one safe in file
// names.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// The high digit comes first: "1a" is 1 * 16 + 10 = 26. One bad character refuses the whole text.
std::optional<std::vector<unsigned char>> fromHex(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

// Groups of four digits; "=" only to fill the last one.
std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> bytes;
    for (std::size_t group = 0; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        // At most two "=" are taken off: "TWE=" keeps three digits, "TQ==" two. In "T===" the
        // second character is still "=", which base64Digit() refuses.
        std::size_t digits = 4;
        while (last && digits > 2 && text[group + digits - 1] == '=') --digits;
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int digit = i < digits ? base64Digit(text[group + i]) : 0;
            if (digit < 0) return std::nullopt;
            value = value * 64 + static_cast<unsigned>(digit);
        }
        // One byte fewer than there are digits, from the top of the 24-bit value. "TWE=" is 19,
        // 22, 4 and a filling 0, together 0x4d6100, and yields 0x4d and 0x61.
        for (std::size_t i = 0; i + 1 < digits; ++i) {
            bytes.push_back(static_cast<unsigned char>((value >> (16 - 8 * i)) & 0xff));
        }
    }
    return bytes;
}

// The bytes of an entry that the text holds itself; nothing where it holds
// none, and an empty list where it claims to but cannot be decoded.
std::optional<std::vector<unsigned char>> heldEntry(std::string_view text) {
    std::optional<std::vector<unsigned char>> bytes;
    if (text.starts_with("hex:")) {
        bytes = fromHex(text.substr(4));
    } else if (text.starts_with("b64:")) {
        bytes = fromBase64(text.substr(4));
    } else {
        return std::nullopt;
    }
    // A failed decoding becomes an empty list, so that find() can tell a bad entry from a plain
    // directory.
    return bytes ? std::move(bytes) : std::vector<unsigned char>{};
}

// How a held entry is named in a refusal.
std::string heldEntryName(const std::string& text) {
    constexpr std::size_t shown = 12;
    return "the entry held in " + text.substr(0, shown) + (text.size() > shown ? "..." : "");
}

// A value added to the check needs its own case here, or it would come out as sound.
TerminfoEntryFile::Content contentOf(const std::vector<unsigned char>& bytes) {
    switch (CompiledEntry::check(bytes)) {
        case CompiledEntry::Content::damaged: return TerminfoEntryFile::Content::damaged;
        case CompiledEntry::Content::generic: return TerminfoEntryFile::Content::generic;
        case CompiledEntry::Content::hardcopy: return TerminfoEntryFile::Content::hardcopy;
        case CompiledEntry::Content::sound: break;
    }
    return TerminfoEntryFile::Content::sound;
}

}  // namespace

// Under the type's first letter, as terminfo files them here.
std::optional<TerminfoEntryFile> TerminfoEntryFile::find(const std::string& type) {
    // The type becomes part of a path: a slash or ".." could lead out of the directory.
    if (type.empty() || type.find('/') != std::string::npos || type.front() == '.') {
        return std::nullopt;
    }
    for (const std::string& directory : databaseDirectories()) {
        if (std::optional<std::vector<unsigned char>> held = heldEntry(directory)) {
            // The library reads it before it knows whose it is.
            if (CompiledEntry::check(*held) == CompiledEntry::Content::damaged ||
                CompiledEntry::names(*held, type)) {
                // A damaged entry ends the search for any type, an undamaged one only if it names
                // this type.
                return TerminfoEntryFile(heldEntryName(directory), std::move(*held));
            }
        }
        std::string path = directory + "/" + type.front() + "/" + type;
        // Only existence is tested: a file that may not be opened still ends the search, and
        // read() reports it as unreadable.
        if (access(path.c_str(), F_OK) == 0) return TerminfoEntryFile(std::move(path));
    }
    return std::nullopt;
}

TerminfoEntryFile::Content TerminfoEntryFile::read(int& error) const {
    if (bytes_) return contentOf(*bytes_);
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return Content::unreadable;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    ssize_t n = 0;
    // Stops once more than the longest entry has been read, so a huge file is not taken in whole,
    // yet the check still sees that it is too long.
    while (bytes.size() <= CompiledEntry::longest && (n = ::read(fd, chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // Saved before close(), which may change errno. After end of file or a stop on length, n is
    // not negative.
    const int readError = n < 0 ? errno : 0;
    (void)close(fd);  // read only: nothing to lose
    if (readError != 0) {
        error = readError;
        return Content::unreadable;
    }
    return contentOf(bytes);
}

}  // namespace tmorph
