#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tmorph {

// Every text the show writes, in the order the constant pool stores them.
// A text written twice is stored once.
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

inline constexpr std::array<std::string_view, 31> showTextLiterals = {
    "ZARQUE MECHANICALS ",
    "Freeware - share it free!",
    "TURBOMORPH CHIP SPEED UPGRADER",
    "",
    "For more information, read the README.1ST",
    "Please be patient...    Weird characters at the bottom of",
    "your screen is NORMAL.",
    "Reading ROM...",
    "Reading RAM...",
    " ",
    "Reading BIOS/CMOS...",
    "Analyzing your system configuration...",
    "Testing conventional RAM/EMS/XMS...",
    "Reading DOS version...",
    "Co-processor test...",
    "Adding EMULATION 486...",
    "CONVERTING FROM YOUR CONFIGURATION (386) to 486 /66MHZ.",
    "Writing changes to memory...",
    "Testing speed...",
    "66 MHZ.   Successfull!",
    "Processor type :",
    "386",
    "Modifying CPU  (All changes are temporary, till' you reset computer)",
    "486-66",
    "conversion successfull...",
    "MATH CO-PROCESSOR EMULATION INSTALLED.",
    "486-66 CPU INSTALLED.",
    "CPU CO-PROCESSOR INSTALLED.",
    "Done.  Your 386 has been converted to a 486-66!   Now you can",
    "enjoy 486-66 speed, without paying extra money.   ",
    "Resetting your computer will put it back to normal.",
};

static_assert(showTextLiterals[static_cast<std::size_t>(ShowText::sharewareNotice)].size() == 25);

}  // namespace tmorph
