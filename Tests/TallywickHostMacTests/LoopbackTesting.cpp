// The browser stand-in on a plain socket, and listening sockets matched between /proc/self/fd and
// the kernel's TCP tables by their inode.
#include "TallywickHostMacTests/LoopbackTesting.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tw::test {

namespace {

// Returns a connected descriptor the caller must close, or -1 after closing the socket itself;
// browse turns -1 into its "<refused>" answer.
int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until the peer closes, recv fails or five seconds have passed. Whatever arrived by then is
// returned, so a peer that never closes gives a partial answer instead of hanging the test.
std::string readAll(int fd) {
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[1024];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 50 ms, so the deadline is checked again even while the peer is
        // silent.
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
}

std::set<std::string> socketInodes() {
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with("socket:[") && target.ends_with("]")) {
            // The prefix takes 8 characters and the bracket one more: "socket:[12345]" has 14, so
            // substr(8, 5) gives "12345".
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    return inodes;
}

} // namespace

std::future<std::string> browse(uint16_t port, std::string request) {
    // The request is moved into the closure, so the thread does not depend on the caller's string.
    // Destroying the returned future waits for the thread to finish.
    return std::async(std::launch::async, [port, request = std::move(request)] {
        const int fd = connectTo(port);
        if (fd < 0) {
            return std::string("<refused>");
        }
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string answer = readAll(fd);
        ::close(fd);
        return answer;
    });
}

std::set<uint16_t> listeningPorts() {
    // The kernel's tables also list other processes' sockets; these inodes pick out our own. They
    // are collected first, so a socket opened after this line is not reported.
    const std::set<std::string> inodes = socketInodes();
    std::set<uint16_t> ports;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        // If a table cannot be opened, the reads fail and it adds no ports.
        std::ifstream file(table);
        std::string line;
        std::getline(file, line); // the column names
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            // State 0A is LISTEN; the port is the hexadecimal tail of the local address.
            if (state == "0A" && inodes.contains(inode)) {
                // For the local address "0100007F:1F90" the colon is at 8, and "1F90" read in base
                // 16 is port 8080.
                ports.insert(static_cast<uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
            }
        }
    }
    return ports;
}

} // namespace tw::test
