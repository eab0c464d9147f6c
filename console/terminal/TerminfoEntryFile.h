#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tmorph {

// The compiled entry of a terminal type in the terminfo database that the
// terminal library would read first, found where it looks (TERMINFO,
// ~/.terminfo, TERMINFO_DIRS, the system's directories), and what it holds,
// checked whole (CompiledEntry). Where TERMINFO or a part of TERMINFO_DIRS
// is an entry itself ("hex:" or "b64:" and its bytes), the library reads
// those bytes, whatever type they name, before it looks further: such an
// entry counts too, and where it cannot be decoded it is damaged.
class TerminfoEntryFile {
public:
    enum class Content { unreadable, damaged, generic, hardcopy, sound };

    // The first entry of the type, where the database has one.
    static std::optional<TerminfoEntryFile> find(const std::string& type);

    // The entry's file, or the beginning of the variable that holds it.
    const std::string& path() const { return path_; }
    // What the entry holds, read now. Where its file cannot be opened or
    // read, error is the errno of the failed call.
    Content read(int& error) const;

private:
    explicit TerminfoEntryFile(std::string path) : path_(std::move(path)) {}
    TerminfoEntryFile(std::string path, std::vector<unsigned char> bytes)
        : path_(std::move(path)), bytes_(std::move(bytes)) {}

    std::string path_;
    std::optional<std::vector<unsigned char>> bytes_;  // an entry held by a variable
};

}  // namespace tmorph
