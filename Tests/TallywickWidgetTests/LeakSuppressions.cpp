// The session bus library keeps allocations for the life of the process on purpose; under a real
// X display Qt loads it, and only its allocations are not reported as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
