#pragma once

#include <cstdint>
#include <string>

namespace tmorph {

// The steps that turn a computed value into a printable character.

// The largest integral value not greater than the argument, at the
// argument's full precision: nothing is rounded to a Single first.
double roundDown(double value);

// The nearest integral value, ties to even, whatever rounding mode is in
// force.
double nearestEven(double value);

// The nearest integer, ties to even, whatever rounding mode is in force.
// Raises run-time error 6, Overflow, when that lies outside -32768 to 32767.
std::int16_t roundToInteger(double value);

// A one-character string holding the code as its byte. Raises run-time
// error 5, Illegal function call, for a code outside 0 to 255.
std::string characterFromCode(std::int16_t code);

}  // namespace tmorph
