// While alive, every new thread of the process fails to start, as under an exhausted thread limit:
// the default stack asked for is larger than any address space. For tests of code that must cope
// when the system refuses it another thread.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace tw::test {

class ThreadsRefused {
public:
    ThreadsRefused() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t(1) << 46);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~ThreadsRefused() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;

private:
    pthread_attr_t saved_;
};

} // namespace tw::test
