// The one error type of the crypto layer. Callers map it onto their own errors (a backup that does not open,
// a token that cannot be signed); its text never contains key material or plaintext.
#pragma once

#include "Foundation/Error.hpp"

#include <string>

namespace tw {

class CryptoError : public MessageError {
public:
    enum class Kind {
        invalidParameter,      // a key, nonce, salt or length of the wrong size or range
        authenticationFailure, // sealed data that is truncated, altered or sealed with another key
        randomFailure,         // the system random source gave no bytes
        internal,              // the crypto library refused an operation
    };

    static CryptoError invalidParameter(std::string what) { return {Kind::invalidParameter, std::move(what)}; }
    static CryptoError authenticationFailure() {
        return {Kind::authenticationFailure, "The data could not be authenticated."};
    }
    static CryptoError randomFailure() { return {Kind::randomFailure, "No random bytes are available."}; }
    static CryptoError internal(std::string what) { return {Kind::internal, std::move(what)}; }

    Kind kind() const noexcept { return kind_; }
    bool isAuthenticationFailure() const noexcept { return kind_ == Kind::authenticationFailure; }

private:
    CryptoError(Kind kind, std::string text)
        : MessageError(std::move(text))
        , kind_(kind) {}
    Kind kind_;
};

} // namespace tw
