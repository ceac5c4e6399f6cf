// The one source of "now" for everything that is not an elapsed-time measurement. Tests pin it.
#pragma once

#include "Foundation/Date.hpp"

namespace tw {

class Clock {
public:
    static Date now();

    // Pins `now()` for the lifetime of the object, process-wide; nesting restores the outer value.
    class ScopedOverride {
    public:
        explicit ScopedOverride(Date pinned);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

        void set(Date pinned);
        void advance(double seconds);

    private:
        bool hadPrevious_ = false;
        Date previous_;
    };
};

} // namespace tw
