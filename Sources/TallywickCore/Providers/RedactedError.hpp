// The error that ends a fetch, with every secret value of that fetch taken out of its texts, so the
// outcome handed to callers (and from them to the account state, the log and the report) can quote
// it freely. Same case and payloads otherwise.
#pragma once

#include "Foundation/Error.hpp"
#include "HostAPI/FetchSecrets.hpp"

#include <memory>

namespace tw::detail {

// `error` itself when none of its texts holds a noted value (or it is null). Otherwise a copy of the
// same type and case with those texts scrubbed; an error of a type not known here becomes an
// UnknownError carrying its scrubbed text.
std::shared_ptr<const Error> redactedError(const std::shared_ptr<const Error>& error, const FetchSecrets& secrets);

} // namespace tw::detail
