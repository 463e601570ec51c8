#pragma once
// Lists of listeners, the one mechanism every level uses: the progress of
// long work (platform/SgProgress.h), the selection handler's clicks, the
// document's events (engine/document/SgDocumentEvents.h), what the facade
// tells its hosts (facade/HostListeners.h) and the control's events. Any
// number of listeners, called in the order they subscribed, each taken off
// by the token Subscribe returns when the token goes or is reset. A token
// may outlive the list; it then has nothing left to take off. A listener may
// take itself or others off while it runs (one taken off is not called
// again) and may subscribe new ones (they hear the next notice).
//
// SgListeners is for one thread, the UI thread that owns the document. A list
// that other threads report to (the progress of a download) keeps its own
// registry behind a lock; its listeners hold the same token.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>
#include "platform/PlatformExport.h"

class PLATFORM_API SgSubscription {
public:
    // What a token takes itself off: a list's record of its listeners.
    class Registry {
    public:
        virtual ~Registry() = default;
        // After Remove returns the listener of `id` is not called again.
        virtual void Remove(std::uint64_t id) = 0;
        virtual bool Contains(std::uint64_t id) const = 0;
    };

    SgSubscription() = default;
    SgSubscription(std::weak_ptr<Registry> registry, std::uint64_t id) : m_registry(std::move(registry)), m_id(id) {}
    SgSubscription(SgSubscription &&other) noexcept
        : m_registry(std::move(other.m_registry)), m_id(std::exchange(other.m_id, 0))
    {
    }
    SgSubscription &operator=(SgSubscription &&other) noexcept
    {
        if (this != &other) {
            Reset();
            m_registry = std::move(other.m_registry);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    SgSubscription(const SgSubscription &) = delete;
    SgSubscription &operator=(const SgSubscription &) = delete;
    ~SgSubscription() { Reset(); }

    void Reset()
    {
        if (auto registry = m_registry.lock())
            registry->Remove(m_id);
        m_registry.reset();
        m_id = 0;
    }
    // Still listening: subscribed, not reset, and the list is still there.
    bool IsActive() const
    {
        auto registry = m_registry.lock();
        return registry && registry->Contains(m_id);
    }
    // Subscribed and not reset (the list itself may have gone).
    bool IsSubscribed() const { return m_id != 0; }

private:
    std::weak_ptr<Registry> m_registry;
    std::uint64_t m_id = 0;
};

template <class Signature>
class SgListeners;

template <class Result, class... Args>
class SgListeners<Result(Args...)> {
public:
    using Listener = std::function<Result(Args...)>;

    SgListeners() : m_registry(std::make_shared<ListRegistry>()) {}
    SgListeners(const SgListeners &) = delete;
    SgListeners &operator=(const SgListeners &) = delete;

    // A null listener subscribes nothing (the token is inactive).
    [[nodiscard]] SgSubscription Subscribe(Listener listener)
    {
        if (!listener)
            return {};
        auto entry = std::make_shared<Entry>();
        entry->id = m_registry->nextId++;
        entry->listener = std::move(listener);
        m_registry->entries.push_back(entry);
        return SgSubscription(m_registry, entry->id);
    }

    // Every listener in turn.
    void Notify(Args... args) const
    {
        for (const auto &entry : Round())
            if (entry->active)
                entry->listener(args...);
    }

    // Listeners that answer whether they took the notice: the first that
    // does ends the round. True when one did.
    bool NotifyUntilTaken(Args... args) const
    {
        static_assert(std::is_same_v<Result, bool>, "only listeners that answer can take a notice");
        for (const auto &entry : Round())
            if (entry->active && entry->listener(args...))
                return true;
        return false;
    }

    int GetCount() const { return static_cast<int>(m_registry->entries.size()); }
    bool IsEmpty() const { return m_registry->entries.empty(); }

private:
    struct Entry {
        std::uint64_t id = 0;
        bool active = true;
        Listener listener;
    };
    struct ListRegistry final : SgSubscription::Registry {
        std::vector<std::shared_ptr<Entry>> entries;
        std::uint64_t nextId = 1;

        void Remove(std::uint64_t id) override
        {
            auto it = std::find_if(entries.begin(), entries.end(), [id](const auto &entry) { return entry->id == id; });
            if (it == entries.end())
                return;
            (*it)->active = false;
            entries.erase(it);
        }
        bool Contains(std::uint64_t id) const override
        {
            return std::any_of(entries.begin(), entries.end(), [id](const auto &entry) { return entry->id == id; });
        }
    };

    // The entries of one round, each held until it returns: a listener may
    // drop the list's owner, or take itself off, while it runs.
    std::vector<std::shared_ptr<Entry>> Round() const { return m_registry->entries; }

    std::shared_ptr<ListRegistry> m_registry;
};

// Listeners that answer nothing, by the arguments they hear.
template <class... Args>
using SgSubscribers = SgListeners<void(Args...)>;
