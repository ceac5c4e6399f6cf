// Helpers for tests of the loopback sign-in: a browser stand-in that sends the listener one request
// from its own thread, and the TCP ports this process is listening on, read from /proc, so a test
// can tell that a listener it never saw the port of has let go of it.
#pragma once

#include <cstdint>
#include <future>
#include <set>
#include <string>

namespace tw::test {

// Connects to 127.0.0.1:`port`, sends `request` and returns everything the peer answers until it
// closes (or "<refused>" when nothing listens there).
std::future<std::string> browse(uint16_t port, std::string request);

// The local ports of this process's TCP sockets in the listening state, over IPv4 and IPv6.
std::set<uint16_t> listeningPorts();

} // namespace tw::test
