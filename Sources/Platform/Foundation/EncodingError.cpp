// The error an encoder raises for a value JSON cannot hold.
#include "Foundation/EncodingError.hpp"

namespace tw {

const std::string& EncodingError::message() const noexcept {
    static const std::string text = "The data couldn\u2019t be written because it isn\u2019t in the correct format.";
    return text;
}

} // namespace tw
