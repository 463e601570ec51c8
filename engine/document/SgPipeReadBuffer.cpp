#include "engine/document/SgPipeReadBuffer.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

SgPipeReadBuffer::SgPipeReadBuffer(const std::string &path)
{
    // Opened without waiting: with no writer the open returns at once, and
    // the reads below say whether one holds the pipe.
    do
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        m_error = std::strerror(errno);
}

SgPipeReadBuffer::~SgPipeReadBuffer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SgPipeReadBuffer::int_type SgPipeReadBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (m_fd < 0)
        return traits_type::eof();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kWriterWaitMs);
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer, sizeof(m_buffer));
        if (n > 0) {
            m_writerSeen = m_gotAny = true;
            setg(m_buffer, m_buffer, m_buffer + n);
            return traits_type::to_int_type(m_buffer[0]);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_error = std::strerror(errno);
            return traits_type::eof();
        }
        // Nothing now: an empty pipe that a writer holds (EAGAIN), or one
        // with no writer at all (0), which is its end once a writer came.
        if (n < 0)
            m_writerSeen = true;
        else if (m_writerSeen)
            return traits_type::eof();
        int waitMs = -1;
        if (!m_writerSeen) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
            if (left <= 0) {
                m_error = "nothing writes into it";
                return traits_type::eof();
            }
            waitMs = static_cast<int>(left);
        }
        pollfd ready{m_fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, waitMs);
        if (polled < 0 && errno == EINTR) {
            // A signal (the program asked to end) stops the wait rather than
            // being held up by the writer.
            m_error = "the read was interrupted";
            return traits_type::eof();
        }
        if (polled < 0) {
            m_error = std::strerror(errno);
            return traits_type::eof();
        }
        // A writer that came and went without writing leaves a hang-up.
        if (ready.revents & POLLHUP)
            m_writerSeen = true;
    }
}
