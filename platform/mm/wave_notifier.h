#pragma once
// The thread that delivers one wave handle's notices, in the order they were pushed.
//
// The wave front end pushes a notice while it holds its own lock; this thread then posts it or
// calls the completion function with no lock held, so a completion function may call back into
// the wave services on the same handle.

#include "platform/mm/wave_types.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::mm::detail {

class WaveNotifier {
public:
    using Deliver = std::function<void(std::uint32_t message, WAVEHDR* header)>;

    // Starts the thread. Null when it could not be started.
    static std::shared_ptr<WaveNotifier> start(Deliver deliver);

    // Queues one notice. Any thread; never waits for a delivery.
    void push(std::uint32_t message, WAVEHDR* header);

    // Ends the thread after every notice pushed so far was delivered. Waits for that, except when
    // called on the notifier's own thread (from inside a delivery), where it only asks.
    void finish();

    bool isCurrentThread() const;

    struct State;
    explicit WaveNotifier(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

}  // namespace platform::mm::detail
