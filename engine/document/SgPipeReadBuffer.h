#pragma once
// The bytes of a named pipe (a FIFO, or a shell's `<(...)` name) as a stream
// buffer, read without waiting for ever on a writer that never comes:
// opening a pipe for reading the ordinary way waits until something opens
// it for writing, which held a window (and its scripts and signals) for as
// long as nobody did. A pipe that a writer holds reads as a file does, to
// the writer's end.
//
//   SgPipeReadBuffer pipe(path);
//   if (!pipe.IsOpen()) ...pipe.GetError()...
//   std::istream in(&pipe);
//   ...read...; a read that found nothing gives GetError() why
#include <streambuf>
#include <string>

class SgPipeReadBuffer : public std::streambuf {
public:
    // How long a pipe with no writer is waited on for one, in milliseconds.
    static constexpr int kWriterWaitMs = 5000;

    explicit SgPipeReadBuffer(const std::string &path);
    ~SgPipeReadBuffer() override;
    SgPipeReadBuffer(const SgPipeReadBuffer &) = delete;
    SgPipeReadBuffer &operator=(const SgPipeReadBuffer &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Why the pipe could not be opened, or why its bytes stopped before a
    // writer closed it ("" when they did not).
    const std::string &GetError() const { return m_error; }
    // Whether any byte came.
    bool GotAny() const { return m_gotAny; }

protected:
    int_type underflow() override;

private:
    int m_fd = -1;
    bool m_writerSeen = false;
    bool m_gotAny = false;
    std::string m_error;
    char m_buffer[65536];
};
