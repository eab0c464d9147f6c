#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tmorph {

// Sorts a terminal byte stream into the kinds of thing it asks for, to see
// where a renderer's bytes go: the characters themselves, cursor moves,
// scrolling, character insertion and deletion, erasing, repetition,
// attributes and modes. Line feeds are a kind of their own, since they move
// the cursor down or scroll the region depending on where it stands.
class SequenceCensus {
public:
    enum Kind {
        text,
        cursorMove,
        lineFeed,
        scroll,
        insertDelete,
        erase,
        repeat,
        attributes,
        modes,
        other,
        kindCount
    };
    static constexpr std::array<std::string_view, kindCount> names = {
        "text", "moves", "LF", "scroll", "ins/del", "erase", "repeat", "attrs", "modes", "other"};

    // Counts whole sequences; a stream is expected to end between them.
    void count(std::string_view stream);

    std::size_t bytes(Kind kind) const { return bytes_[kind]; }
    // Characters for text, sequences for every other kind.
    std::size_t items(Kind kind) const { return items_[kind]; }

private:
    static std::size_t escapeLength(std::string_view rest);
    static Kind escapeKind(std::string_view sequence);
    static Kind controlKind(char c);
    void add(Kind kind, std::size_t bytes, std::size_t items = 1);

    std::array<std::size_t, kindCount> bytes_{};
    std::array<std::size_t, kindCount> items_{};
};

}  // namespace tmorph
