#pragma once
// A first-in first-out queue of untyped pointers with a counting semaphore, so that a consumer
// can wait for an item. The FIFO does not own the items: those left in it at destruction are
// dropped, not freed.
//
// Threads: Put and Get run on different threads (a producer and a consumer). The semaphore
// counts the items; m_listLock guards the list and is held only around a list change, never
// during the wait.

#include "platform/thread/ptr_list.h"
#include "platform/thread/semaphore.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CPtrFifo : public platform::thread::PtrList {
public:
    // Most items counted by the semaphore at once.
    static constexpr std::int32_t kMaxCounted = 10000;

    CPtrFifo();
    ~CPtrFifo();

    // Appends `item` at the tail, then lets one Get through.
    void Put(void* item);
    // Waits (without a time limit) until an item is there, then removes the head and returns it.
    void* Get();

private:
    std::unique_ptr<platform::thread::Semaphore> m_semaphore;
    std::mutex m_listLock;  // guards the list and m_uncounted
    // Items put while the semaphore was at its maximum: each Get hands one of them a count, so
    // every item can still be taken (counted + uncounted = items in the list).
    std::int32_t m_uncounted = 0;
};
