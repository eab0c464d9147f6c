#include "console/terminal/CompiledEntry.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "console/machine/LittleEndian.h"

namespace tmorph {

namespace {

using Content = CompiledEntry::Content;

constexpr int legacyMagic = 0432;
constexpr int wideNumbersMagic = 01036;  // numbers of 32 bits
// The library's limits: the longest names, the counts of the standard
// capabilities, the size its counts are held to (smaller for the legacy
// form).
constexpr int longestNames = 512;
constexpr int standardFlags = 44;
constexpr int standardNumbers = 39;
constexpr int standardStrings = 414;
constexpr int legacyLimit = 4096;
constexpr int wideLimit = 32768;
// The flags that turn a type away, by their places: generic (gn), such as
// "unknown", and hardcopy (hc).
constexpr std::size_t genericFlag = 6;
constexpr std::size_t hardcopyFlag = 7;
// A flag's byte: unset, set, or cancelled (also unset).
constexpr unsigned char flagSet = 1;
constexpr unsigned char flagCancelled = 0xfe;
// A string offset's two values that point nowhere: absent, cancelled.
constexpr int absentString = -1;
constexpr int cancelledString = -2;

// The entry's bytes read in order; every read that the bytes cannot give
// fails, and the reader stays failed.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    std::size_t left() const { return bytes_.size() - at_; }

    std::span<const unsigned char> take(std::size_t count) {
        if (failed_ || count > left()) {
            failed_ = true;
            return {};
        }
        const std::span<const unsigned char> taken = bytes_.subspan(at_, count);
        at_ += count;
        return taken;
    }
    int number() {
        const std::span<const unsigned char> two = take(2);
        if (two.empty()) return 0;
        return static_cast<std::int16_t>(LittleEndian::read<std::uint16_t>(two));
    }
    void toEven(int size) {
        if (size % 2 != 0) take(1);
    }

private:
    std::span<const unsigned char> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

bool flagsSound(std::span<const unsigned char> flags) {
    return std::all_of(flags.begin(), flags.end(), [](unsigned char flag) {
        return flag == 0 || flag == flagSet || flag == flagCancelled;
    });
}

// The length of the string at offset in the table, or nothing where the
// offset is outside it or no NUL ends the string there.
std::optional<std::size_t> stringAt(std::span<const unsigned char> table, int offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
    const auto start = table.begin() + offset;
    const auto end = std::find(start, table.end(), 0);
    if (end == table.end()) return std::nullopt;
    return static_cast<std::size_t>(end - start);
}

bool pointsNowhere(int offset) { return offset == absentString || offset == cancelledString; }

// The offsets of the standard strings.
bool offsetsSound(Reader& offsets, int count, std::span<const unsigned char> table) {
    for (int i = 0; i < count; ++i) {
        const int offset = offsets.number();
        if (!pointsNowhere(offset) && !stringAt(table, offset)) return false;
    }
    return true;
}

// The extended section, which holds the capabilities the standard ones
// lack (with their names), after a sound standard part.
bool extendedSound(Reader& entry, std::size_t numberSize, int limit) {
    const int flags = entry.number();
    const int numbers = entry.number();
    const int strings = entry.number();
    const int items = entry.number();
    const int tableSize = entry.number();
    if (entry.failed()) return false;
    if (flags < 0 || numbers < 0 || strings < 0 || items < 0 || tableSize < 0) return false;
    // All naught: the library skips the section, and so nothing may follow.
    if (flags == 0 && numbers == 0 && strings == 0 && items == 0 && tableSize == 0) {
        return entry.atEnd();
    }
    const int names = flags + numbers + strings;
    if (names >= limit / 2 || strings + names >= limit / 2 || items >= limit ||
        tableSize >= limit) {
        return false;
    }
    if (!flagsSound(entry.take(static_cast<std::size_t>(flags)))) return false;
    entry.toEven(flags);
    entry.take(numberSize * static_cast<std::size_t>(numbers));
    std::span<const unsigned char> offsetBytes =
        entry.take(2 * static_cast<std::size_t>(strings + names));
    const std::span<const unsigned char> table = entry.take(static_cast<std::size_t>(tableSize));
    if (entry.failed()) return false;

    // The names follow the strings in the table; their offsets count from
    // the end of the last string.
    Reader offsets(offsetBytes);
    std::size_t namesStart = 0;
    for (int i = 0; i < strings; ++i) {
        const int offset = offsets.number();
        if (pointsNowhere(offset)) continue;
        const std::optional<std::size_t> length = stringAt(table, offset);
        if (!length) return false;
        namesStart += *length + 1;
    }
    if (namesStart > table.size()) return false;
    const std::span<const unsigned char> namesTable = table.subspan(namesStart);
    for (int i = 0; i < names; ++i) {
        const std::optional<std::size_t> length = stringAt(namesTable, offsets.number());
        if (!length || *length == 0) return false;
    }
    return entry.atEnd();
}

// The names end with their NUL, and there are some.
bool namesSound(std::span<const unsigned char> names) {
    return names.size() >= 2 && names.front() != 0 && names.back() == 0;
}

}  // namespace

Content CompiledEntry::check(std::span<const unsigned char> bytes) {
    if (bytes.size() > longest) return Content::damaged;
    Reader entry(bytes);
    const int magic = entry.number();
    const int namesSize = entry.number();
    const int flagCount = entry.number();
    const int numberCount = entry.number();
    const int stringCount = entry.number();
    const int tableSize = entry.number();
    if (entry.failed() || (magic != legacyMagic && magic != wideNumbersMagic)) {
        return Content::damaged;
    }
    const int limit = magic == legacyMagic ? legacyLimit : wideLimit;
    if (namesSize < 0 || namesSize > longestNames || flagCount < 0 || flagCount > standardFlags ||
        numberCount < 0 || numberCount > standardNumbers || stringCount < 0 ||
        stringCount > standardStrings || 2 * stringCount >= limit || tableSize < 0) {
        return Content::damaged;
    }
    const std::size_t numberSize = magic == legacyMagic ? 2 : 4;
    const std::span<const unsigned char> names = entry.take(static_cast<std::size_t>(namesSize));
    const std::span<const unsigned char> flags = entry.take(static_cast<std::size_t>(flagCount));
    entry.toEven(namesSize + flagCount);
    entry.take(numberSize * static_cast<std::size_t>(numberCount));
    Reader offsets(entry.take(2 * static_cast<std::size_t>(stringCount)));
    const std::span<const unsigned char> table = entry.take(static_cast<std::size_t>(tableSize));
    if (entry.failed() || !namesSound(names) || !flagsSound(flags) ||
        !offsetsSound(offsets, stringCount, table)) {
        return Content::damaged;
    }
    if (!entry.atEnd()) {
        entry.toEven(tableSize);
        if (!entry.atEnd() && !extendedSound(entry, numberSize, limit)) return Content::damaged;
    }
    const auto flag = [&flags](std::size_t index) {
        return index < flags.size() && flags[index] == flagSet;
    };
    if (flag(genericFlag)) return Content::generic;
    if (flag(hardcopyFlag)) return Content::hardcopy;
    return Content::sound;
}

bool CompiledEntry::names(std::span<const unsigned char> bytes, std::string_view type) {
    constexpr std::size_t headerSize = 12;
    if (bytes.size() < headerSize) return false;
    Reader header(bytes);
    header.number();
    const int namesSize = header.number();
    if (namesSize <= 0 || bytes.size() < headerSize + static_cast<std::size_t>(namesSize)) {
        return false;
    }
    const auto first = bytes.begin() + headerSize;
    const std::string all(first, std::find(first, first + namesSize, 0));
    std::string_view rest = all;
    while (!rest.empty()) {
        const std::size_t bar = std::min(rest.find('|'), rest.size());
        if (rest.substr(0, bar) == type) return true;
        rest.remove_prefix(std::min(bar + 1, rest.size()));
    }
    return false;
}

}  // namespace tmorph
