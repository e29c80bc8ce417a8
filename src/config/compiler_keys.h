// The keys of a [C_COMPILER...] section of tolvex.ini that hold a field of
// HCompiler: one table drives reading them, telling a value that the file
// lacks, and writing them back, in this order.
#pragma once

#include <span>
#include <string>

#include "toolchain/compiler.h"

namespace tolvex {

struct CompilerKey {
  enum class Form { kAsWritten, kDropSlash };  // kDropSlash: one trailing separator goes
  enum class Write { kAlways, kWhenSet };      // kWhenSet: no line for an empty value

  const char* key;  // its exact lower-case spelling
  std::string HCompiler::*field;
  bool HCompiler::*given;  // the value came from the file
  Form form;
  Write write;
};

std::span<const CompilerKey> CompilerKeys();

}  // namespace tolvex
