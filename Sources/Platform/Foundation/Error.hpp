// The one base of every error the system throws. `what()` is the fixed user-facing text; callers
// pass it through redaction before they store, log or show it.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tw {

class Error : public std::exception {
public:
    const char* what() const noexcept override { return message().c_str(); }
    std::string localizedDescription() const { return message(); }

protected:
    virtual const std::string& message() const noexcept = 0;
};

// An error whose text is fixed when it is made; most typed errors derive from this.
class MessageError : public Error {
public:
    explicit MessageError(std::string text)
        : text_(std::move(text)) {}

protected:
    const std::string& message() const noexcept override { return text_; }

private:
    std::string text_;
};

// Anything that is not one of ours (library exceptions, bad_alloc) wrapped at a module boundary.
class UnknownError : public MessageError {
public:
    using MessageError::MessageError;
};

} // namespace tw
