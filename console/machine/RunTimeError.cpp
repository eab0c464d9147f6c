#include "console/machine/RunTimeError.h"

#include <cstdio>

namespace tmorph {

namespace {

// The code segment: a 16-bit FNV-1a hash of the source file's base name, so
// the address does not depend on where the tree was built.
std::uint16_t segmentOf(const char* file) {
    const char* base = file;
    for (const char* p = file; *p != '\0'; ++p) {
        if (*p == '/') base = p + 1;
    }
    std::uint32_t hash = 2166136261u;
    for (const char* p = base; *p != '\0'; ++p) {
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    }
    // Folds the upper half of the hash into the lower, so all 32 bits influence the 16 kept.
    return static_cast<std::uint16_t>((hash >> 16) ^ hash);
}

}  // namespace

RunTimeError::RunTimeError(std::uint16_t number, std::source_location where)
    : number_(number),
      segment_(segmentOf(where.file_name())),
      offset_(static_cast<std::uint16_t>(where.line() * 16 + where.column() % 16)) {}

std::string RunTimeError::address() const {
    char text[10];
    // Two 16-bit numbers fill exactly nine characters.
    (void)std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(segment_),
                        static_cast<unsigned>(offset_));
    return text;
}

std::string_view RunTimeError::messageFor(std::uint16_t number) {
    switch (number) {
        case illegalFunctionCall: return "Illegal function call";
        case overflow: return "Overflow";
        case divisionByZero: return "Division by zero";
        case deviceTimeout: return "Device timeout";
        case deviceFault: return "Device fault";
        case deviceIoError: return "Device I/O error";
        case diskFull: return "Disk full";
        case deviceUnavailable: return "Device unavailable";
        case permissionDenied: return "Permission denied";
        default: return "Unprintable error";
    }
}

}  // namespace tmorph
