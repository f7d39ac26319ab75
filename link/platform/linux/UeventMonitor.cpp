/*
 * Waits for hidraw hot-plug messages on a netlink socket and turns them into notices.
 * WaitNoticeFor polls the socket together with an eventfd that Wake writes to, so another thread
 * can end a wait. Messages pass a size check and, if asked for, a sender check before ParseUevent
 * sees them; the ones it rejects leave the wait running towards the same deadline. The functions
 * at the end open the sockets that a monitor is built on.
 */
#include "link/platform/linux/UeventMonitor.h"

#include "link/platform/linux/UeventParser.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace tavik {

namespace {

constexpr unsigned kKernelUeventGroup = 1;
constexpr unsigned kUdevUeventGroup = 2;

UniqueFd OpenUeventGroup(unsigned group)
{
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT));
    if (!fd.Valid())
        return {};
    // A burst of devices (a hub plugged in) must not overrun the queue.
    const int size = 1 << 20;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    // The sender's credentials tell udevd's messages from anybody else's.
    const int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = group;
    // nl_pid stays 0, so the kernel picks a free port id, and nl_groups is a bit mask that joins
    // the group as part of the bind.
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        return {};
    return fd;
}

// The user id the message came with, when the socket passes credentials.
std::optional<uid_t> SenderUid(msghdr& msg)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
            ucred credentials {};
            // The payload is copied out rather than cast, so its alignment does not matter.
            std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
            return credentials.uid;
        }
    }
    return std::nullopt;
}

} // namespace

UeventMonitor::UeventMonitor(UniqueFd socket, bool checkSender)
    : socket_(std::move(socket))
    , wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , checkSender_(checkSender)
{
    // Without a valid socket the monitor still works as a timer that Wake can end.
    socketDead_ = !socket_.Valid();
}

// Returns nullopt for a timeout, a Wake and a failed poll alike, so the caller cannot tell them
// apart. Without a timeout it blocks until a notice or a Wake.
std::optional<HotPlugNotice> UeventMonitor::WaitNoticeFor(std::optional<std::chrono::milliseconds> timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
    std::array<char, 8192> buffer;
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            // Rounded up, so a wait never ends just short of the deadline and spins.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            // With 0.4 ms left this gives 1. A deadline already past gives 0, which polls once
            // without blocking; a negative value would make poll wait forever.
            waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        // poll skips a negative descriptor and reports no events for it, so a dead socket cannot
        // wake the loop over and over.
        pollfd fds[2] = { { wake_.Get(), POLLIN, 0 }, { socketDead_ ? -1 : socket_.Get(), POLLIN, 0 } };
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (ready == 0)
            return std::nullopt; // timed out
        // Wake is looked at before the socket, so a steady stream of events cannot hold it off.
        // The read sets the counter back to 0, so several Wakes before it end one wait only.
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(wake_.Get(), &count, sizeof count);
            return std::nullopt;
        }
        // Data is taken before a hang-up counts, so messages still queued when the other end
        // closes are delivered.
        if (!(fds[1].revents & POLLIN)) {
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
                socketDead_ = true; // nothing more can arrive; wait for Wake alone
            continue;
        }

        sockaddr_nl sender {};
        iovec iov { buffer.data(), buffer.size() };
        // Built anew for each message, because recvmsg overwrites the address and control lengths
        // with what it received.
        msghdr msg {};
        msg.msg_name = &sender;
        msg.msg_namelen = sizeof sender;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(ucred))> control {};
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
        const ssize_t n = ::recvmsg(socket_.Get(), &msg, MSG_DONTWAIT);
        if (n < 0) {
            // ENOBUFS: the kernel dropped messages on overrun; keep listening.
            if (errno != EAGAIN && errno != EINTR && errno != ENOBUFS)
                socketDead_ = true;
            continue;
        }
        if (n == 0) {
            socketDead_ = true; // the writing end of a socket pair closed
            continue;
        }
        // A cut-off message may have lost properties, so it is dropped rather than parsed in part.
        if (msg.msg_flags & MSG_TRUNC)
            continue;
        const std::span<const char> message(buffer.data(), static_cast<std::size_t>(n));
        if (checkSender_) {
            if (msg.msg_namelen != sizeof sender)
                continue;
            // Only the kernel sends kernel events; udev's come from udevd, which runs as root.
            const bool fromUdev = IsUdevMessage(message);
            // Port id 0 is the kernel's own address on netlink.
            if (!fromUdev && sender.nl_pid != 0)
                continue;
            // A message without credentials gives nullopt, which differs from uid 0, so it is
            // dropped too.
            if (fromUdev && (sender.nl_pid == 0 || SenderUid(msg) != uid_t { 0 }))
                continue;
        }
        if (auto notice = ParseUevent(message))
            return notice;
    }
}

void UeventMonitor::Wake()
{
    // The eventfd keeps the count until it is read, so a Wake sent before the wait begins ends
    // that wait at once.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake_.Get(), &one, sizeof one);
}

UniqueFd OpenKernelUeventSocket()
{
    return OpenUeventGroup(kKernelUeventGroup);
}

UniqueFd OpenUdevUeventSocket()
{
    return OpenUeventGroup(kUdevUeventGroup);
}

UniqueFd OpenUeventSocket(const std::filesystem::path& runRoot)
{
    std::error_code ec;
    // A failed check or a udev socket that cannot be opened both end in the kernel's socket.
    if (std::filesystem::exists(runRoot / "udev/control", ec))
        if (UniqueFd fd = OpenUdevUeventSocket(); fd.Valid())
            return fd;
    return OpenKernelUeventSocket();
}

} // namespace tavik
