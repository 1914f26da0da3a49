// What the parts of layoutc share: the report of an error in the source
// being read.
#pragma once
#include <string>

namespace layoutc {

// Prints "FILE:LINE: what" for the source line being read and ends the
// program with exit code 1.
[[noreturn]] void fail(const std::string& what);

}  // namespace layoutc
