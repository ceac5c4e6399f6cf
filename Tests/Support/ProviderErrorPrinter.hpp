// How a test failure prints a ProviderError: its case and user text, instead of the raw bytes gtest
// would show. One definition for every test program, so provider tests never define their own.
#pragma once

#include "Providers/ProviderError.hpp"

#include <ostream>

namespace tw {

void PrintTo(const ProviderError& error, std::ostream* out);

} // namespace tw
