// Prints a ProviderError in test failures.
#include "Support/ProviderErrorPrinter.hpp"

namespace tw {

void PrintTo(const ProviderError& error, std::ostream* out) {
    *out << "ProviderError(kind " << static_cast<int>(error.kind()) << ": " << error.what() << ")";
}

} // namespace tw
