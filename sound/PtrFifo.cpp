#include "sound/PtrFifo.h"

CPtrFifo::CPtrFifo() : PtrList(10), m_semaphore(std::make_unique<platform::thread::Semaphore>(0, kMaxCounted)) {}

CPtrFifo::~CPtrFifo()
{
    std::lock_guard lock(m_listLock);
    removeAll();
    m_semaphore.reset();
}

void CPtrFifo::Put(void* item)
{
    std::lock_guard lock(m_listLock);
    addTail(item);
    if (!m_semaphore->release()) ++m_uncounted;
}

void* CPtrFifo::Get()
{
    m_semaphore->wait();
    std::lock_guard lock(m_listLock);
    void* item = removeHead();
    // The count just taken leaves room for one that Put could not add.
    if (m_uncounted > 0 && m_semaphore->release()) --m_uncounted;
    return item;
}
