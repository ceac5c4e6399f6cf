// The result of one fetch: the snapshot or the error that ended it, and a record of every strategy
// that was tried. A plain value, never stored on disk.
#pragma once

#include "Foundation/Error.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct FetchOutcome {
    struct Attempt {
        std::string strategyID;
        bool succeeded = false;
        // Absent on success; "cancelled" for an attempt ended by cancellation; otherwise the error's
        // text, redacted.
        std::optional<std::string> message;

        bool operator==(const Attempt&) const = default;
    };

    // For a probe, the throwaway account's id.
    UUID accountID;
    // Present exactly when a strategy succeeded.
    std::optional<UsageSnapshot> snapshot;
    // The error that ended the fetch, as thrown, unless one of its texts held a secret value of the
    // fetch: then a copy without it. Not pattern-redacted: callers redact when they store, log or
    // show it. Null on success.
    std::shared_ptr<const Error> error;
    // One per strategy whose fetch was called, in calling order.
    std::vector<Attempt> attempts;

    bool isSuccess() const { return snapshot.has_value(); }
    // No snapshot, and the error is a CancellationError or HTTPAPIError::cancelled. A time-out is not.
    bool wasCancelled() const;

    // The error as T, or null when there is none or it is another type.
    template <class T> const T* as() const { return dynamic_cast<const T*>(error.get()); }
};

namespace detail {

// The exception `error` refers to, kept alive and seen as a tw::Error without copying it (so the
// outcome holds exactly the value that was thrown). Exceptions that are not ours become UnknownError
// with their text.
std::shared_ptr<const Error> capturedError(std::exception_ptr error);

} // namespace detail

} // namespace tw
