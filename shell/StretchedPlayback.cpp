/*
 * Holds a reference to the growing result's mapping only from MapFirstPart until Opened, End or
 * Prepare drops it.
 */
#include "shell/StretchedPlayback.h"

#include "platform/mm/file_error.h"

void CStretchedPlayback::Prepare(std::uint64_t reserveBytes)
{
    m_state = State::idle;
    m_mapping.reset();
    m_reserveBytes = reserveBytes;
}

bool CStretchedPlayback::MapFirstPart(const std::string& file)
{
    try {
        // The assignment happens only once the mapping is built, so a throw leaves m_mapping and
        // the state as they were.
        m_mapping = std::make_shared<const platform::mm::FileMapping>(file, m_reserveBytes);
    } catch (const platform::mm::FileError&) {
        return false;
    }
    m_state = State::following;
    return true;
}

void CStretchedPlayback::Opened(bool plays)
{
    m_mapping.reset();
    m_state = plays ? State::following : State::unplayed;
}

CStretchedPlayback::State CStretchedPlayback::End()
{
    const State was = m_state;
    m_state = State::idle;
    m_mapping.reset();
    return was;
}
