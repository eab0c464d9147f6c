#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tmorph {

// The compiled entry of a terminal type in the terminfo database, found where
// terminfo looks for it (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's
// directories), and what it holds. Asked where setupterm turned the type
// down, it tells the causes apart that setupterm reports alike.
class TerminfoEntryFile {
public:
    enum class Content { unreadable, damaged, generic, sound };

    // The first file of the type's entry, where the database has one.
    static std::optional<TerminfoEntryFile> find(const std::string& type);

    const std::string& path() const { return path_; }
    // What the file holds, read now. Where it cannot be opened or read,
    // error is the errno of the failed call.
    Content read(int& error) const;

private:
    explicit TerminfoEntryFile(std::string path) : path_(std::move(path)) {}

    std::string path_;
};

}  // namespace tmorph
