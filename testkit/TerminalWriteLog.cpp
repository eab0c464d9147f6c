/*
 * Prepares a launch so that the program's writes are logged to a file, and reads that file back as
 * separate writes. The log is a run of records, each a decimal byte count, a line feed and that
 * many bytes. Both methods use the same file in the object's temporary directory, so the object
 * must outlive the program's run.
 */
#include "testkit/TerminalWriteLog.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "testkit/ProgramPaths.h"
#include "testkit/WholeNumber.h"

namespace tmorph::testkit {

namespace {

constexpr const char* logName = "writes";

}  // namespace

ProgramLaunch TerminalWriteLog::noting(ProgramLaunch launch) const {
    launch.extraEnvironment.push_back(std::string("LD_PRELOAD=") + paths::writeLogShim);
    launch.extraEnvironment.push_back("TMORPH_SHIM_WRITES=" + directory_.file(logName).string());
    // A sanitized build would refuse a library loaded before it.
    launch.extraEnvironment.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return launch;
}

std::vector<std::string> TerminalWriteLog::writes() const {
    const std::string log = TemporaryDirectory::read(directory_.file(logName));
    std::vector<std::string> writes;
    std::string_view rest = log;
    // A log that does not exist reads as empty and gives no writes.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::optional<std::size_t> length =
            end == std::string_view::npos ? std::nullopt
                                          : wholeNumber<std::size_t>(rest.substr(0, end));
        // The length is tested first because without a line feed end is npos and the subtraction
        // means nothing. For "3\nabc", end is 1 and 5 - 1 - 1 leaves 3 bytes, just enough.
        if (!length || rest.size() - end - 1 < *length) {
            throw std::runtime_error("TerminalWriteLog: the log is damaged after " +
                                     std::to_string(writes.size()) + " writes");
        }
        writes.emplace_back(rest.substr(end + 1, *length));
        rest.remove_prefix(end + 1 + *length);
    }
    return writes;
}

}  // namespace tmorph::testkit
