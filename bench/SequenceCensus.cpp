/*
 * Splits terminal output into text bytes, control bytes and escape sequences in one pass from left
 * to right, and adds up bytes and items for each kind. A sequence is measured first and then
 * sorted by its last byte, so each byte is charged to exactly one kind. Totals grow from call to
 * call, but no parsing state is carried over.
 */
#include "bench/SequenceCensus.h"

namespace tmorph {

namespace {

constexpr char escape = '\x1B';
constexpr char lineFeedCode = '\n';
constexpr std::string_view cursorFinals = "HfGdABCDEF`ae";
constexpr std::string_view scrollFinals = "STr";
constexpr std::string_view insertDeleteFinals = "@PLM";
constexpr std::string_view eraseFinals = "KJX";

bool isParameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinal(char c) { return c >= 0x40 && c <= 0x7E; }
bool isPrivateFinal(char c) { return c >= 0x30 && c <= 0x3F; }
// UTF-8 continuation bytes have the form 10xxxxxx. For the two bytes C3 A9, only A9 matches, so
// they add two bytes but one character.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
bool contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

}  // namespace

void SequenceCensus::count(std::string_view stream) {
    std::size_t at = 0;
    while (at < stream.size()) {
        const char c = stream[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == escape) {
            // At least 1 even for a lone ESC, so the loop moves on.
            const std::size_t length = escapeLength(stream.substr(at));
            add(escapeKind(stream.substr(at, length)), length);
            at += length;
        } else if (byte < 0x20 || byte == 0x7F) {
            add(controlKind(c), 1);
            ++at;
        } else {
            add(text, 1, isContinuation(byte) ? 0 : 1);
            ++at;
        }
    }
}

// ESC [ parameters intermediates final, or ESC intermediates final, where
// the final may also be a private one (0x30 to 0x3F: ESC 7, ESC =).
std::size_t SequenceCensus::escapeLength(std::string_view rest) {
    std::size_t length = 1;
    const bool controlSequence = length < rest.size() && rest[length] == '[';
    if (controlSequence) {
        ++length;
        while (length < rest.size() && isParameter(rest[length])) ++length;
    }
    while (length < rest.size() && isIntermediate(rest[length])) ++length;
    // A byte that cannot end the sequence stays outside it and is sorted on the next round: a line
    // feed after ESC [ 2 still counts as a line feed.
    if (length < rest.size() &&
        (isFinal(rest[length]) || (!controlSequence && isPrivateFinal(rest[length])))) {
        ++length;
    }
    return length;
}

SequenceCensus::Kind SequenceCensus::escapeKind(std::string_view sequence) {
    if (sequence.size() < 2) return other;
    const char last = sequence.back();
    if (sequence[1] != '[') {
        // The size test keeps out sequences with intermediates: ESC # 8 also ends in 8 but has
        // three bytes, so it is other.
        if (sequence.size() == 2 && contains("DME", last)) return scroll;
        if (sequence.size() == 2 && contains("78", last)) return cursorMove;
        return other;
    }
    if (contains(cursorFinals, last)) return cursorMove;
    if (contains(scrollFinals, last)) return scroll;
    if (contains(insertDeleteFinals, last)) return insertDelete;
    if (contains(eraseFinals, last)) return erase;
    if (last == 'b') return repeat;
    if (last == 'm') return attributes;
    if (last == 'h' || last == 'l') return modes;
    return other;
}

SequenceCensus::Kind SequenceCensus::controlKind(char c) {
    if (c == lineFeedCode) return lineFeed;
    if (c == '\r' || c == '\b' || c == '\t') return cursorMove;
    return other;
}

void SequenceCensus::add(Kind kind, std::size_t bytes, std::size_t items) {
    bytes_[kind] += bytes;
    items_[kind] += items;
}

}  // namespace tmorph
