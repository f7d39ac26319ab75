#include "UeventMonitor.h"

#include "UeventParser.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace tavik {

namespace {
constexpr unsigned kKernelUeventGroup = 1;
}

UeventMonitor::UeventMonitor(UniqueFd socket, bool kernelOnly)
    : socket_(std::move(socket))
    , wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , kernelOnly_(kernelOnly)
{
    socketDead_ = !socket_.Valid();
}

std::optional<HotPlugNotice> UeventMonitor::WaitNotice()
{
    std::array<char, 8192> buffer;
    for (;;) {
        pollfd fds[2] = { { wake_.Get(), POLLIN, 0 }, { socketDead_ ? -1 : socket_.Get(), POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(wake_.Get(), &count, sizeof count);
            return std::nullopt;
        }
        if (!(fds[1].revents & POLLIN)) {
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
                socketDead_ = true; // nothing more can arrive; wait for Wake alone
            continue;
        }

        sockaddr_nl sender {};
        iovec iov { buffer.data(), buffer.size() };
        msghdr msg {};
        msg.msg_name = &sender;
        msg.msg_namelen = sizeof sender;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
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
        if (msg.msg_flags & MSG_TRUNC)
            continue;
        if (kernelOnly_ && (msg.msg_namelen != sizeof sender || sender.nl_pid != 0))
            continue;
        if (auto notice = ParseUevent({ buffer.data(), static_cast<std::size_t>(n) }))
            return notice;
    }
}

void UeventMonitor::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake_.Get(), &one, sizeof one);
}

UniqueFd OpenKernelUeventSocket()
{
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT));
    if (!fd.Valid())
        return {};
    // A burst of devices (a hub plugged in) must not overrun the queue.
    const int size = 1 << 20;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelUeventGroup;
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        return {};
    return fd;
}

} // namespace tavik
