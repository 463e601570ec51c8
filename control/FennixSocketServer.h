#pragma once
// The scripting channel's Unix-domain socket: the user's own (mode 0600, in a
// private 0700 folder unless the caller names a path), never TCP. Any number
// of clients, each with its own FennixChannel. The server never blocks and
// never runs a thread: the owner's event loop watches Fds() and calls Poll
// (the window's loop on the UI thread, or a headless loop).
#include <memory>
#include <string>
#include <vector>
#include "control/FennixExport.h"

namespace fennix {

class FennixControl;
class FennixChannel;

class FENNIX_API FennixSocketServer {
public:
    // sun_path holds 108 bytes with the closing zero.
    static constexpr std::size_t kMaxPath = 107;
    // A client that reads nothing while this much more is written for it is
    // dropped.
    static constexpr std::size_t kMaxPending = 64u << 20;
    // A client's lines wait while this much of its replies is still unread:
    // a client that reads slowly slows itself down, and is never dropped
    // for it.
    static constexpr std::size_t kServeBelow = 1u << 20;

    explicit FennixSocketServer(FennixControl &control);
    ~FennixSocketServer();
    FennixSocketServer(const FennixSocketServer &) = delete;
    FennixSocketServer &operator=(const FennixSocketServer &) = delete;

    // Listens on path, or (empty path) on "fennix.sock" in a new private
    // folder under $XDG_RUNTIME_DIR, or under the temporary folder when that
    // is unset. False with a message for the user when it cannot.
    bool Listen(const std::string &path, std::string &error);
    const std::string &GetPath() const { return m_path; }
    // The listening socket and each client's that may be read now, for the
    // owner's loop (one whose lines or replies still wait is taken up by the
    // next Poll).
    std::vector<int> Fds() const;
    // One round: accepts, and gives each client with something to do one
    // turn (a bounded read and a few of its lines, its replies flushed after
    // it); waits at most timeoutMs (0: not at all) for something to be ready
    // when nothing waits already. Whether the round did anything: an owner's
    // loop runs its other work between rounds and polls again soon while
    // they do something. A call made from inside a request (a loop that a
    // method or an event's listener runs) does nothing: what arrives
    // meanwhile waits for the next Poll, so requests are answered one at a
    // time and in order, and no client goes while a call of its runs.
    bool Poll(int timeoutMs);
    // Whether a request is being answered now.
    bool IsServing() const { return m_serving; }
    int GetClientCount() const { return static_cast<int>(m_clients.size()); }
    // Whether a client's request waits, or its work (a large picture) is
    // under way.
    bool HasWaitingRequests() const;
    // Closes every socket and removes the socket file (and the folder it
    // made). Called while a request is answered, the clients go when it is.
    void Close();

private:
    struct Client;
    void Accept();
    // Whether the client's queued lines may be answered now (its replies
    // are not piling up unread).
    static bool MayServe(const Client &client);
    // Whether the client's socket is read on its next turn.
    static bool WantsInput(const Client &client);
    // One turn of the client's: reads a chunk when nothing is queued, then
    // answers a few lines. Whether it did anything.
    bool Turn(Client &client);
    bool Flush(Client &client);
    // Closes and forgets the clients that are gone.
    void DropGone();

    FennixControl &m_control;
    int m_listen = -1;
    std::string m_path;
    std::string m_madeFolder;
    std::vector<std::unique_ptr<Client>> m_clients;
    bool m_serving = false;
    bool m_closeWanted = false;
    bool m_acceptFailureTold = false;
};

} // namespace fennix
