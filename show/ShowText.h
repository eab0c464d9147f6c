/*
 * Keeps the show's wording in one compile-time table, so that other code names a text by
 * enumerator and gets its characters through literalOf. The lookup is plain indexing without a
 * search, which works only while the enumerators and the rows stand in the same order. A
 * static_assert checks that order wherever this header is compiled, so a misplaced row stops the
 * build. A new text needs an enumerator and a row at the same position.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tmorph {

// Every text the show writes. A text written twice is stored once.
enum class ShowText : std::size_t {
    maker,
    sharewareNotice,
    title,
    empty,
    moreInformation,
    patience,
    screenIsNormal,
    readingRom,
    readingRam,
    blank,
    readingBiosCmos,
    analyzing,
    testingRam,
    readingDos,
    coprocessorTest,
    addingEmulation,
    converting,
    writingChanges,
    testingSpeed,
    successful,
    processorType,
    old386,
    modifyingCpu,
    new486,
    conversionSuccessful,
    mathInstalled,
    cpuInstalled,
    coprocessorInstalled,
    done,
    enjoy,
    resetting,
};

// The name takes no part in the lookup; it is there for everyTextInItsRow to compare with the
// row's position.
struct ShowTextRow {
    ShowText name;
    std::string_view literal;
};

// Each text's name beside its literal; row i is the text whose name has the
// value i.
inline constexpr std::array showTexts = {
    ShowTextRow{ShowText::maker, "ZARQUE MECHANICALS "},
    ShowTextRow{ShowText::sharewareNotice, "Freeware - share it free!"},
    ShowTextRow{ShowText::title, "TURBOMORPH CHIP SPEED UPGRADER"},
    ShowTextRow{ShowText::empty, ""},
    ShowTextRow{ShowText::moreInformation, "For more information, read the README.1ST"},
    ShowTextRow{ShowText::patience, "Please be patient...    Weird characters at the bottom of"},
    ShowTextRow{ShowText::screenIsNormal, "your screen is NORMAL."},
    ShowTextRow{ShowText::readingRom, "Reading ROM..."},
    ShowTextRow{ShowText::readingRam, "Reading RAM..."},
    ShowTextRow{ShowText::blank, " "},
    ShowTextRow{ShowText::readingBiosCmos, "Reading BIOS/CMOS..."},
    ShowTextRow{ShowText::analyzing, "Analyzing your system configuration..."},
    ShowTextRow{ShowText::testingRam, "Testing conventional RAM/EMS/XMS..."},
    ShowTextRow{ShowText::readingDos, "Reading DOS version..."},
    ShowTextRow{ShowText::coprocessorTest, "Co-processor test..."},
    ShowTextRow{ShowText::addingEmulation, "Adding EMULATION 486..."},
    ShowTextRow{ShowText::converting, "CONVERTING FROM YOUR CONFIGURATION (386) to 486 /66MHZ."},
    ShowTextRow{ShowText::writingChanges, "Writing changes to memory..."},
    ShowTextRow{ShowText::testingSpeed, "Testing speed..."},
    ShowTextRow{ShowText::successful, "66 MHZ.   Successfull!"},
    ShowTextRow{ShowText::processorType, "Processor type :"},
    ShowTextRow{ShowText::old386, "386"},
    ShowTextRow{ShowText::modifyingCpu,
                "Modifying CPU  (All changes are temporary, till' you reset computer)"},
    ShowTextRow{ShowText::new486, "486-66"},
    ShowTextRow{ShowText::conversionSuccessful, "conversion successfull..."},
    ShowTextRow{ShowText::mathInstalled, "MATH CO-PROCESSOR EMULATION INSTALLED."},
    ShowTextRow{ShowText::cpuInstalled, "486-66 CPU INSTALLED."},
    ShowTextRow{ShowText::coprocessorInstalled, "CPU CO-PROCESSOR INSTALLED."},
    ShowTextRow{ShowText::done, "Done.  Your 386 has been converted to a 486-66!   Now you can"},
    ShowTextRow{ShowText::enjoy, "enjoy 486-66 speed, without paying extra money.   "},
    ShowTextRow{ShowText::resetting, "Resetting your computer will put it back to normal."},
};

constexpr bool everyTextInItsRow() {
    for (std::size_t row = 0; row < showTexts.size(); ++row) {
        // With the rows of title and empty swapped, row 2 would hold the name with value 3, and
        // the check would end there with false.
        if (showTexts[row].name != static_cast<ShowText>(row)) return false;
    }
    // The loop visits only rows that exist, so it would pass a table cut short at its end.
    // Dropping the row of resetting leaves enjoy at the back and fails here. A text appended after
    // resetting, with its row, also fails until this line names the new last text.
    return showTexts.back().name == ShowText::resetting;
}

static_assert(everyTextInItsRow(), "the rows of showTexts follow the order of ShowText");

// The argument must be one of the enumerators, as the index is not checked. The view refers to a
// string literal and stays valid for the whole run.
constexpr std::string_view literalOf(ShowText which) {
    return showTexts[static_cast<std::size_t>(which)].literal;
}

}  // namespace tmorph
