#include "console/machine/RunTimeError.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <regex>
#include <source_location>
#include <string>
#include <string_view>

#include "console/machine/NumberSteps.h"
#include "console/screen/TextScreen.h"
#include "testkit/RaisedError.h"

namespace tmorph {
namespace {

// The words of each error the program can raise, as its report shows them.
TEST(RunTimeError, EveryNumberHasItsOwnWords) {
    struct Words {
        std::uint16_t number;
        std::string_view message;
    };
    constexpr Words table[] = {
        {5, "Illegal function call"},
        {6, "Overflow"},
        {11, "Division by zero"},
        {24, "Device timeout"},
        {25, "Device fault"},
        {57, "Device I/O error"},
        {61, "Disk full"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {0, "Unprintable error"},
        {12, "Unprintable error"},
        {65535, "Unprintable error"},
    };
    for (const Words& words : table) {
        EXPECT_EQ(RunTimeError::messageFor(words.number), words.message) << words.number;
        EXPECT_EQ(RunTimeError(words.number, std::source_location::current()).message(),
                  words.message)
            << words.number;
    }
}

RunTimeError raisedHere(std::source_location where = std::source_location::current()) {
    return RunTimeError(RunTimeError::overflow, where);
}

std::string addressOfABadMove() {
    TextScreen screen;
    const std::optional<RunTimeError> error = testkit::errorRaisedBy([&] { screen.moveCursor(0); });
    return error ? error->address() : "no error";
}

TEST(RunTimeError, TheAddressIsFourHexDigitsAColonAndFourMore) {
    const std::regex form("[0-9A-F]{4}:[0-9A-F]{4}");
    EXPECT_TRUE(std::regex_match(raisedHere().address(), form)) << raisedHere().address();
    EXPECT_TRUE(std::regex_match(addressOfABadMove(), form)) << addressOfABadMove();
}

// The same failing step reports the same address every time; another step,
// even one on the same line, reports another.
TEST(RunTimeError, EachPointOfFailureHasAnAddressOfItsOwn) {
    EXPECT_EQ(addressOfABadMove(), addressOfABadMove());
    std::array<std::string, 3> fromOneSite;
    for (std::string& address : fromOneSite) address = raisedHere().address();
    EXPECT_EQ(fromOneSite[0], fromOneSite[1]);
    EXPECT_EQ(fromOneSite[0], fromOneSite[2]);

    const std::array<RunTimeError, 2> sameLine = {raisedHere(), raisedHere()};
    EXPECT_NE(sameLine[0].address(), sameLine[1].address());
    const RunTimeError nextLine = raisedHere();
    EXPECT_NE(nextLine.address(), sameLine[0].address());
    // One source file, one segment.
    EXPECT_EQ(nextLine.address().substr(0, 4), sameLine[0].address().substr(0, 4));
}

// The segment comes from the source file's name alone, not from where the
// tree was built: the 16-bit fold (upper half XOR lower half) of the 32-bit
// FNV-1a hash of "TextScreen.cpp" and of "NumberSteps.cpp", worked out once
// with a throwaway script.
TEST(RunTimeError, TheSegmentNamesTheSourceFileWhereverItWasBuilt) {
    EXPECT_EQ(addressOfABadMove().substr(0, 5), "505E:");
    const std::optional<RunTimeError> error =
        testkit::errorRaisedBy([] { characterFromCode(256); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->address().substr(0, 5), "655D:");
}

}  // namespace
}  // namespace tmorph
