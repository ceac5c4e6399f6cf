// Where the walkthrough finds the widget gallery: the widget program beside the application when an
// executable one is there, else the bare name for a PATH search.
#include "Model/WidgetGallery.hpp"

#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace tw {
namespace {

TEST(WidgetGallery, theProgramBesideTheApplicationElseTheOneOnPath) {
    test::TempDirectory dir;
    std::filesystem::create_directories(dir / "installed");
    dir.write("installed/TallywickWidget", "#!/bin/sh\n");
    ::chmod((dir / "installed" / "TallywickWidget").c_str(), 0700);
    std::filesystem::create_directories(dir / "unexecutable");
    dir.write("unexecutable/TallywickWidget", "#!/bin/sh\n");
    ::chmod((dir / "unexecutable" / "TallywickWidget").c_str(), 0600);
    std::filesystem::create_directories(dir / "folder" / "TallywickWidget");

    struct Case {
        const char* name;
        std::filesystem::path directory;
        std::string expected;
    };
    const Case cases[] = {
        {"installed beside", dir / "installed", (dir / "installed" / "TallywickWidget").string()},
        {"not executable", dir / "unexecutable", "TallywickWidget"},
        {"a folder of that name", dir / "folder", "TallywickWidget"},
        {"nothing beside", dir / "missing", "TallywickWidget"},
        {"no directory known", {}, "TallywickWidget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WidgetGallery::executable(c.directory), c.expected);
    }
}

} // namespace
} // namespace tw
