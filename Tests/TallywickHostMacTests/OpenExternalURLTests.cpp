// The browser opener: a stand-in xdg-open first on PATH records the arguments it was started with,
// so the test sees that an address arrives whole, as one argument, and that only https starts it.
#include "OpenExternalURL.hpp"

#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tw {
namespace {

// Puts `folder` first on PATH for the lifetime of the object.
class PathPrefix {
public:
    explicit PathPrefix(const std::filesystem::path& folder) {
        const char* path = std::getenv("PATH");
        if (path != nullptr) {
            previous_ = path;
        }
        const std::string value = folder.string() + (previous_ ? ":" + *previous_ : "");
        ::setenv("PATH", value.c_str(), 1);
    }
    ~PathPrefix() {
        if (previous_) {
            ::setenv("PATH", previous_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }
    PathPrefix(const PathPrefix&) = delete;
    PathPrefix& operator=(const PathPrefix&) = delete;

private:
    std::optional<std::string> previous_;
};

// A stand-in opener that writes its argument count and each argument in brackets, then renames the
// record into place so a reader never sees half of it.
void writeStandIn(const std::filesystem::path& folder) {
    const std::filesystem::path script = folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/calls\"\n"
                             "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$out.tmp\"\n"
                             "mv \"$out.tmp\" \"$out\"\n";
    ::chmod(script.c_str(), 0700);
}

std::optional<std::string> waitForRecord(const std::filesystem::path& file) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(file)) {
            std::stringstream text;
            text << std::ifstream(file).rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TEST(OpenExternalURL, onlyHTTPSStartsTheOpenerAndTheAddressArrivesWhole) {
    const test::TempDirectory folder;
    writeStandIn(folder.path());
    const PathPrefix path(folder.path());

    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "http://example.com/", "HTTP://example.com/",
          "mailto:someone@example.com", "https:no-host", "/relative/path", "tallywick://open"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(openExternalURL(*URL::make(refused)));
    }

    const std::string address = "https://auth.example.com/authorize?a=1;touch%20pwned&b=$(id)&c=%20two%20words#x";
    ASSERT_TRUE(openExternalURL(*URL::make(address)));
    const std::optional<std::string> record = waitForRecord(folder / "calls");
    ASSERT_TRUE(record) << "the opener was not started";
    EXPECT_EQ(*record, "1\n[" + address + "]\n") << "nothing but the one https address ever reached it";
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));

    // The scheme's letter case does not matter to https.
    std::filesystem::remove(folder / "calls");
    ASSERT_TRUE(openExternalURL(*URL::make("HTTPS://example.com/page")));
    EXPECT_EQ(waitForRecord(folder / "calls"), "1\n[HTTPS://example.com/page]\n");
}

TEST(OpenExternalURL, aMissingOpenerIsReportedNotThrown) {
    const test::TempDirectory folder;
    const char* previous = std::getenv("PATH");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("PATH", folder.path().c_str(), 1);
    const bool started = openExternalURL(*URL::make("https://example.com/"));
    ::setenv("PATH", kept.c_str(), 1);
    EXPECT_FALSE(started);
}

} // namespace
} // namespace tw
