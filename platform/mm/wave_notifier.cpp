#include "platform/mm/wave_notifier.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::mm::detail {

struct WaveNotifier::State {
    Deliver deliver;
    std::mutex mutex;  // guards notices, finishing and thread
    std::condition_variable ready;
    std::deque<std::pair<std::uint32_t, WAVEHDR*>> notices;
    bool finishing = false;
    std::thread thread;
    std::thread::id threadId;  // written before the thread starts delivering; read under mutex
};

std::shared_ptr<WaveNotifier> WaveNotifier::start(Deliver deliver)
{
    auto state = std::make_shared<State>();
    state->deliver = std::move(deliver);
    try {
        std::lock_guard lock(state->mutex);
        // The thread keeps the state alive: it may outlive the handle when a completion
        // function closes its own handle.
        state->thread = std::thread([state] {
            std::unique_lock lock(state->mutex);
            for (;;) {
                state->ready.wait(lock, [&] { return !state->notices.empty() || state->finishing; });
                if (state->notices.empty()) break;
                const auto [message, header] = state->notices.front();
                state->notices.pop_front();
                lock.unlock();
                state->deliver(message, header);
                lock.lock();
            }
        });
        state->threadId = state->thread.get_id();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return std::make_shared<WaveNotifier>(state);
}

void WaveNotifier::push(std::uint32_t message, WAVEHDR* header)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->notices.emplace_back(message, header);
    }
    m_state->ready.notify_one();
}

void WaveNotifier::finish()
{
    std::thread thread;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->finishing = true;
        thread = std::move(m_state->thread);
    }
    m_state->ready.notify_one();
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();  // we are inside a delivery; the loop ends when it returns
    } else {
        thread.join();
    }
}

bool WaveNotifier::isCurrentThread() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->threadId == std::this_thread::get_id();
}

}  // namespace platform::mm::detail
