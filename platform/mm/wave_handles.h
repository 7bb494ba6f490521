#pragma once
// The live wave handles. A handle is the address of a small object that exists from open until
// close; calls look it up here, so a closed or made-up handle is refused instead of followed.
// (An address can be given out again after its handle was closed: a stale handle may then name
// the newer one, as stale handles do.)

#include "platform/mm/wave_stream.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform::mm {

struct WaveOutDevice {};
struct WaveInDevice {};

namespace detail {

template <typename Object>
class HandleRegistry {
public:
    Object* reserve() { return new Object; }
    void unreserve(Object* handle) { delete handle; }

    void add(Object* handle, std::shared_ptr<WaveStream> stream)
    {
        std::lock_guard lock(m_mutex);
        m_live.emplace(handle, std::move(stream));
    }
    std::shared_ptr<WaveStream> find(Object* handle) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_live.find(handle);
        return it == m_live.end() ? nullptr : it->second;
    }
    // Forgets the handle and frees its object; calls in progress keep their stream.
    void remove(Object* handle)
    {
        {
            std::lock_guard lock(m_mutex);
            m_live.erase(handle);
        }
        delete handle;
    }

private:
    mutable std::mutex m_mutex;  // guards m_live
    std::map<Object*, std::shared_ptr<WaveStream>> m_live;
};

}  // namespace detail
}  // namespace platform::mm
