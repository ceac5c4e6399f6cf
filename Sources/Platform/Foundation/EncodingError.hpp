// The error the JSON encoder throws for a value JSON cannot carry (NaN and the infinities).
#pragma once

#include "Foundation/Error.hpp"

#include <string>
#include <utility>

namespace tw {

class EncodingError : public Error {
public:
    enum class Kind { invalidValue };

    static EncodingError invalidValue(std::string debugDescription) {
        return EncodingError(Kind::invalidValue, std::move(debugDescription));
    }

    Kind kind() const { return kind_; }
    // What went wrong, for logs and tests; never shown to users.
    const std::string& debugDescription() const { return debugDescription_; }

protected:
    const std::string& message() const noexcept override;

private:
    EncodingError(Kind kind, std::string debugDescription)
        : kind_(kind)
        , debugDescription_(std::move(debugDescription)) {}

    Kind kind_;
    std::string debugDescription_;
};

} // namespace tw
