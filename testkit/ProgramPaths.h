#pragma once

// Where the build put the programs under test; the build passes them in.
namespace tmorph::testkit::paths {

inline constexpr const char* shippedProgram = TMORPH_PATH;
inline constexpr const char* steppedProgram = TMORPH_STEPPED_PATH;
// A show that raises a run-time error after its one pause.
inline constexpr const char* failingShow = TMORPH_FAILING_SHOW_PATH;
// A library to preload that disturbs the start (testkit/shim/ModeChangeShim.cpp).
inline constexpr const char* modeChangeShim = TMORPH_MODE_CHANGE_SHIM_PATH;
// A library to preload that notes each write to the terminal
// (testkit/shim/WriteLogShim.cpp).
inline constexpr const char* writeLogShim = TMORPH_WRITE_LOG_SHIM_PATH;
// A program that makes the calls its arguments name (testkit/calls/KnownCallsMain.cpp).
inline constexpr const char* knownCalls = TMORPH_KNOWN_CALLS_PATH;

}  // namespace tmorph::testkit::paths
