#pragma once

// Where the build put the programs under test; the build passes them in.
namespace tmorph::harness::paths {

inline constexpr const char* shippedProgram = TMORPH_PATH;
inline constexpr const char* steppedProgram = TMORPH_STEPPED_PATH;

}  // namespace tmorph::harness::paths
