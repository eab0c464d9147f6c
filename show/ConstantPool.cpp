/*
 * Places the show's texts and numbers at fixed offsets of the data segment and reads them back
 * from there. One table, poolEntries, drives everything: layOut() turns it into offsets while
 * compiling, and poolImage() walks it again to make the bytes the constructor stores. The two
 * agree only as long as both count the same sizes in the same order. text() and number() look up
 * an offset in the layout but take the value from the segment, not from the source tables.
 */
#include "show/ConstantPool.h"

#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/machine/DataSegment.h"
#include "console/machine/LittleEndian.h"

namespace tmorph {

namespace {

constexpr std::size_t textCount = showTexts.size();
constexpr std::size_t numberCount = showNumbers.size();
// Two 16-bit words: the text's length, then the offset of its first character.
constexpr std::size_t textHeaderSize = 4;
constexpr std::size_t numberSize = 4;

// The index is a position in showTexts or in showNumbers, as isText says, so the enumerators must
// follow the order of those arrays.
struct PoolEntry {
    bool isText = false;
    std::size_t index = 0;
    std::optional<std::uint8_t> fill;
};

constexpr PoolEntry text(ShowText which, std::optional<std::uint8_t> fill = std::nullopt) {
    return {true, static_cast<std::size_t>(which), fill};
}

constexpr PoolEntry number(ShowNumber which) {
    return {false, static_cast<std::size_t>(which), std::nullopt};
}

// The pool in storage order: the texts in the order the script first writes
// them, each number where the code first needs it. The fill bytes are what
// the program's image has always held there.
constexpr std::array poolEntries = {
    text(ShowText::maker, 0x50),
    text(ShowText::sharewareNotice, 0x6B),
    text(ShowText::title),
    text(ShowText::empty),
    text(ShowText::moreInformation, 0xB2),
    text(ShowText::patience, 0xE3),
    text(ShowText::screenIsNormal),
    text(ShowText::readingRom),
    number(ShowNumber::romStart),
    number(ShowNumber::one),
    number(ShowNumber::bellCode),
    number(ShowNumber::zero),
    number(ShowNumber::forty),
    number(ShowNumber::highestShownCode),
    number(ShowNumber::romWidth),
    number(ShowNumber::minusOne),
    number(ShowNumber::romLimit),
    text(ShowText::readingRam),
    number(ShowNumber::thousandTwentyFour),
    text(ShowText::blank, 0x22),
    text(ShowText::readingBiosCmos),
    number(ShowNumber::noiseScale),
    number(ShowNumber::noiseBaseCode),
    number(ShowNumber::shortPause),
    text(ShowText::analyzing),
    number(ShowNumber::mediumPause),
    text(ShowText::testingRam, 0x0A),
    text(ShowText::readingDos),
    text(ShowText::coprocessorTest),
    number(ShowNumber::longPause),
    text(ShowText::addingEmulation, 0xDF),
    text(ShowText::converting, 0xB1),
    text(ShowText::writingChanges),
    text(ShowText::testingSpeed),
    text(ShowText::successful),
    text(ShowText::processorType),
    text(ShowText::old386, 0x95),
    text(ShowText::modifyingCpu),
    text(ShowText::new486),
    text(ShowText::conversionSuccessful, 0xFA),
    text(ShowText::mathInstalled),
    text(ShowText::cpuInstalled, 0x49),
    text(ShowText::coprocessorInstalled, 0x66),
    text(ShowText::done, 0x89),
    text(ShowText::enjoy),
    text(ShowText::resetting, 0x55),
};

// A text of 5 characters with its fill byte takes 4 + 5 + 1 = 10 bytes, and so does one of 6
// without. With the fills right, every entry has an even size.
constexpr std::size_t entrySize(const PoolEntry& entry) {
    if (!entry.isText) return numberSize;
    return textHeaderSize + showTexts[entry.index].literal.size() + (entry.fill ? 1 : 0);
}

// Where each text's header and each number lies, and where the pool ends.
struct PoolLayout {
    std::array<std::uint16_t, textCount> textHeader{};
    std::array<std::uint16_t, numberCount> number{};
    // How often the table names each text and number; eachStoredOnce() wants exactly one.
    std::array<int, textCount> textEntries{};
    std::array<int, numberCount> numberEntries{};
    std::size_t end = ConstantPool::start;
    bool fillsMatchLengths = true;
};

// The running end is the offset of the entry at hand, so it is noted before the entry's size is
// added. An entry named twice would overwrite its first offset, which only the counts reveal.
constexpr PoolLayout layOut() {
    PoolLayout layout;
    for (const PoolEntry& entry : poolEntries) {
        const auto offset = static_cast<std::uint16_t>(layout.end);
        if (entry.isText) {
            layout.textHeader[entry.index] = offset;
            ++layout.textEntries[entry.index];
            const bool odd = showTexts[entry.index].literal.size() % 2 == 1;
            // Catches both mistakes: an odd text without a fill byte and an even one with it.
            if (odd != entry.fill.has_value()) layout.fillsMatchLengths = false;
        } else {
            layout.number[entry.index] = offset;
            ++layout.numberEntries[entry.index];
        }
        layout.end += entrySize(entry);
    }
    return layout;
}

constexpr PoolLayout layout = layOut();

// A count of 0 would leave the offset at its initial 0, and lookups would read from the start of
// the segment.
constexpr bool eachStoredOnce() {
    for (int count : layout.textEntries) {
        if (count != 1) return false;
    }
    for (int count : layout.numberEntries) {
        if (count != 1) return false;
    }
    return true;
}

static_assert(eachStoredOnce(), "every text and number belongs in the pool exactly once");
static_assert(layout.fillsMatchLengths, "a fill byte follows exactly the texts of odd length");
// The end is the offset just after the last byte. A text that changes its size moves everything
// behind it, and the build stops here unless the sizes still add up.
static_assert(layout.end == ConstantPool::end, "the pool fills offsets 80 to 1145");

void appendWord(std::vector<std::uint8_t>& bytes, std::size_t word) {
    LittleEndian::append(bytes, static_cast<std::uint16_t>(word));
}

// The header's offset comes from the bytes gathered so far, so the list must hold the pool from
// its start and nothing else. With a header at 80, a text of 5 characters gets the words 5 and 84,
// lies at 84 to 88 and has its fill byte at 89; the next entry starts at 90.
void appendText(std::vector<std::uint8_t>& bytes, const PoolEntry& entry) {
    const std::string_view literal = showTexts[entry.index].literal;
    const std::size_t header = ConstantPool::start + bytes.size();
    appendWord(bytes, literal.size());
    appendWord(bytes, header + textHeaderSize);
    bytes.insert(bytes.end(), literal.begin(), literal.end());
    // Not counted in the stored length, so text() leaves it out.
    if (entry.fill) bytes.push_back(*entry.fill);
}

// Stores the bit pattern, not a converted value; number() undoes exactly this.
void appendNumber(std::vector<std::uint8_t>& bytes, const PoolEntry& entry) {
    LittleEndian::append(bytes, std::bit_cast<std::uint32_t>(showNumbers[entry.index].value));
}

std::vector<std::uint8_t> poolImage() {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(layout.end - ConstantPool::start);
    for (const PoolEntry& entry : poolEntries) {
        if (entry.isText) {
            appendText(bytes, entry);
        } else {
            appendNumber(bytes, entry);
        }
    }
    return bytes;
}

}  // namespace

// The image must be in the segment before text() or number() is called, since both read it there.
ConstantPool::ConstantPool(DataSegment& segment) : segment_(segment) {
    segment.store(ConstantPool::start, poolImage());
}

// Follows the stored header: the first word gives the length, the second where the text begins.
std::string_view ConstantPool::text(ShowText which) const {
    const std::uint16_t header = headerOffset(which);
    const std::uint16_t length = wordAt(header);
    // The sum is an int, hence the cast back to a 16-bit offset.
    const std::uint16_t textStart = wordAt(static_cast<std::uint16_t>(header + 2));
    return segment_.view(textStart, length);
}

Single ConstantPool::number(ShowNumber which) const {
    const std::string_view bytes = segment_.view(numberOffset(which), sizeof(Single));
    return std::bit_cast<Single>(LittleEndian::read<std::uint32_t>(std::span(bytes)));
}

// Valid for every enumerator, because the assertions above prove that each has its place in the
// pool.
std::uint16_t ConstantPool::headerOffset(ShowText which) {
    return layout.textHeader[static_cast<std::size_t>(which)];
}

std::uint16_t ConstantPool::numberOffset(ShowNumber which) {
    return layout.number[static_cast<std::size_t>(which)];
}

std::uint16_t ConstantPool::wordAt(std::uint16_t offset) const {
    return LittleEndian::read<std::uint16_t>(std::span(segment_.view(offset, 2)));
}

}  // namespace tmorph
