// The descriptor owner and the small-file reader: ownership that closes exactly once, errno kept
// across a failed open, the kinds of file that are refused, caps, and files that change size
// between the open and the read.
#include "Foundation/FileDescriptor.hpp"
#include "Foundation/SmallFile.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

using detail::FileDescriptor;
using detail::SmallFile;
using test::TempDirectory;

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

void appendTo(const std::filesystem::path& path, std::string_view bytes) {
    const FileDescriptor fd = FileDescriptor::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(fd.writeAll(bytes), 0);
}

TEST(FileDescriptor, ownershipMovesAndTheDescriptorIsClosedOnceByItsLastOwner) {
    TempDirectory dir;
    dir.write("f", "x");
    int raw = -1;
    {
        FileDescriptor first = FileDescriptor::open(dir / "f", O_RDONLY | O_CLOEXEC);
        ASSERT_TRUE(first.valid());
        raw = first.get();
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.valid());
        FileDescriptor third;
        third = std::move(second);
        EXPECT_FALSE(second.valid());
        EXPECT_EQ(third.get(), raw);
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));

    FileDescriptor held = FileDescriptor::open(dir / "f", O_RDONLY | O_CLOEXEC);
    const int released = held.release();
    EXPECT_FALSE(held.valid());
    EXPECT_TRUE(isOpen(released));
    held.reset(released);
    EXPECT_EQ(held.close(), 0);
    EXPECT_FALSE(isOpen(released));
    EXPECT_EQ(held.close(), 0) << "closing what holds nothing is not an error";
}

// Callers assign a failed open over a held descriptor and then read errno to say why it failed.
TEST(FileDescriptor, replacingAHeldDescriptorKeepsTheErrnoOfTheFailedOpen) {
    TempDirectory dir;
    dir.write("f", "x");
    FileDescriptor fd = FileDescriptor::open(dir / "f", O_RDONLY | O_CLOEXEC);
    const int previous = fd.get();
    fd = FileDescriptor::open(dir / "missing", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fd.valid());
    EXPECT_FALSE(isOpen(previous));

    fd = FileDescriptor::open(dir / "f", O_RDONLY | O_CLOEXEC);
    errno = EEXIST;
    fd.reset();
    EXPECT_EQ(errno, EEXIST);
}

TEST(FileDescriptor, writesEverythingAndReadsAtAnOffsetUntilFullOrTheEnd) {
    TempDirectory dir;
    dir.write("f", "");
    {
        const FileDescriptor out = FileDescriptor::open(dir / "f", O_WRONLY | O_CLOEXEC);
        const std::string big(300000, 'q');
        ASSERT_EQ(out.writeAll("head:"), 0);
        ASSERT_EQ(out.writeAll(big), 0);
    }
    const FileDescriptor in = FileDescriptor::open(dir / "f", O_RDONLY | O_CLOEXEC);
    std::string buffer(8, '\0');
    EXPECT_EQ(in.readFully(buffer, 0), 8U);
    EXPECT_EQ(buffer, "head:qqq");
    EXPECT_EQ(in.readFully(buffer, 300000 + 5 - 3), 3U) << "a short count at the end of the file";
    EXPECT_EQ(buffer.substr(0, 3), "qqq");
    EXPECT_EQ(in.readFully(buffer, 400000), 0U);

    const FileDescriptor writeOnly = FileDescriptor::open(dir / "f", O_WRONLY | O_CLOEXEC);
    EXPECT_FALSE(writeOnly.readFully(buffer, 0));
    EXPECT_EQ(errno, EBADF);
    const FileDescriptor readOnly = FileDescriptor::open(dir / "f", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(readOnly.writeAll("x"), EBADF);
}

TEST(SmallFile, opensOnlyRegularFilesAndNeverWaitsOnAPipe) {
    TempDirectory dir;
    dir.write("regular", "0123456789");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "regular", dir / "link");

    struct Case {
        const char* name;
        int error;
        int64_t size;
    };
    const Case cases[] = {
        {"regular", 0, 10}, {"link", 0, 10}, {"missing", ENOENT, 0}, {"folder", EISDIR, 0}, {"pipe", EINVAL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opening = std::async(std::launch::async, [&] { return SmallFile::open(dir / c.name); });
        ASSERT_EQ(opening.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the open blocked";
        SmallFile file = opening.get();
        EXPECT_EQ(file.error(), c.error);
        EXPECT_EQ(file.size(), c.size);
        EXPECT_EQ(file.read(100).has_value(), c.error == 0);
    }
    if (::geteuid() != 0) {
        ::chmod((dir / "regular").c_str(), 0);
        EXPECT_EQ(SmallFile::open(dir / "regular").error(), EACCES);
    }
}

TEST(SmallFile, readsUpToTheCapWhateverTheFileDidSinceItWasOpened) {
    TempDirectory dir;
    const std::string big(100000, 'z');
    struct Case {
        const char* name;
        std::string initial;
        std::function<void(const std::filesystem::path&)> change;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"capped", "0123456789", nullptr, 4, "0123"},
        {"cap of nothing", "0123456789", nullptr, 0, ""},
        {"cap above the size", "0123456789", nullptr, 100, "0123456789"},
        {"large", big, nullptr, 1 << 20, big},
        {"grew", "0123", [](const auto& path) { appendTo(path, "4567"); }, 100, "01234567"},
        {"grew past the cap", "0123", [](const auto& path) { appendTo(path, "4567"); }, 6, "012345"},
        {"shrank", "0123456789", [](const auto& path) { ASSERT_EQ(::truncate(path.c_str(), 3), 0); }, 100, "012"},
        {"emptied", big, [](const auto& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }, 1 << 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("f", c.initial);
        SmallFile file = SmallFile::open(dir / "f");
        ASSERT_EQ(file.error(), 0);
        if (c.change) {
            c.change(dir / "f");
        }
        EXPECT_EQ(file.read(c.limit), c.expected);
    }
}

TEST(SmallFile, readSmallFileIsAbsentForWhatIsTooLargeOrNotARegularFile) {
    TempDirectory dir;
    dir.write("f", "0123456789");
    EXPECT_EQ(detail::readSmallFile(dir / "f", 10), "0123456789");
    EXPECT_EQ(detail::readSmallFile(dir / "f", 9), std::nullopt) << "larger than the cap is absent, not cut";
    EXPECT_EQ(detail::readSmallFile(dir / "f"), "0123456789");
    dir.write("empty", "");
    EXPECT_EQ(detail::readSmallFile(dir / "empty"), "");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(detail::readSmallFile(dir / "folder"), std::nullopt);
    EXPECT_EQ(detail::readSmallFile(dir / "missing"), std::nullopt);
}

} // namespace
} // namespace tw
