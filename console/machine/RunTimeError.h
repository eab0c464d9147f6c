#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace tmorph {

// A numbered run-time error on its way from the failing step to the frame,
// which reports it and ends the program. Raised only through
// raiseError (console/machine/RaiseError.h).
class RunTimeError {
public:
    static constexpr std::uint16_t illegalFunctionCall = 5;
    static constexpr std::uint16_t overflow = 6;
    // Never raised: nothing the show computes divides by one of its values,
    // so no step checks for a zero divisor. The number keeps its place and
    // its words in the table of run-time errors, which is the PC program's
    // whole table, so a future step that divides reports it as that did.
    static constexpr std::uint16_t divisionByZero = 11;
    static constexpr std::uint16_t deviceTimeout = 24;
    static constexpr std::uint16_t deviceFault = 25;
    static constexpr std::uint16_t deviceIoError = 57;
    static constexpr std::uint16_t diskFull = 61;
    static constexpr std::uint16_t deviceUnavailable = 68;
    static constexpr std::uint16_t permissionDenied = 70;

    RunTimeError(std::uint16_t number, std::source_location where);

    std::uint16_t number() const { return number_; }
    std::string_view message() const { return messageFor(number_); }

    // The point of the failing call as "SSSS:OOOO": derived from the source
    // position so that the same fault always reports the same address.
    std::string address() const;

    static std::string_view messageFor(std::uint16_t number);

private:
    std::uint16_t number_;
    std::uint16_t segment_;
    std::uint16_t offset_;
};

}  // namespace tmorph
