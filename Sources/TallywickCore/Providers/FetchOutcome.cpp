// Holding the thrown error of a fetch.
#include "Providers/FetchOutcome.hpp"

#include "Concurrency/Task.hpp"
#include "HostAPI/HTTPAPIError.hpp"

namespace tw {

bool FetchOutcome::wasCancelled() const {
    if (snapshot || !error) {
        return false;
    }
    if (dynamic_cast<const CancellationError*>(error.get()) != nullptr) {
        return true;
    }
    const auto* http = dynamic_cast<const HTTPAPIError*>(error.get());
    return http != nullptr && http->isCancelled();
}

namespace detail {

std::shared_ptr<const Error> capturedError(std::exception_ptr error) {
    if (!error) {
        return nullptr;
    }
    try {
        std::rethrow_exception(error);
    } catch (const Error& ours) {
        // The exception object lives as long as an exception_ptr refers to it; the aliasing pointer
        // keeps that reference and points at the object itself, whatever its dynamic type.
        auto holder = std::make_shared<std::exception_ptr>(error);
        return std::shared_ptr<const Error>(holder, &ours);
    } catch (const std::exception& other) {
        return std::make_shared<UnknownError>(other.what());
    } catch (...) {
        return std::make_shared<UnknownError>("An unknown error occurred.");
    }
}

} // namespace detail

} // namespace tw
