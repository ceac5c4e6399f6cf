// A private temporary folder per test, removed with everything in it.
#include "Support/TempDirectory.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

namespace tw::test {

// Makes a uniquely named folder under the system's temporary directory and works on files inside
// it. mkdtemp overwrites the X characters of the pattern in place and creates the folder, so path_
// is set only once that has succeeded. The members write and read join a name to path_ and hand
// over to the free functions, which throw on failure, while the destructor swallows its errors.
TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallywick-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    // The error_code overloads are used because an exception leaving a destructor would end the
    // program.
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // This runs before the increment, so the owner can already open a folder when the iterator
        // steps into it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(std::string_view name, std::string_view contents) const {
    writeFile(path_ / name, contents);
}

std::string TempDirectory::read(std::string_view name) const {
    return readFile(path_ / name);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

unsigned fileMode(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw std::runtime_error("cannot stat " + path.string());
    }
    // The mask drops the file type bits, so a regular file with st_mode 0100600 gives 0600.
    return static_cast<unsigned>(st.st_mode & 07777);
}

} // namespace tw::test
