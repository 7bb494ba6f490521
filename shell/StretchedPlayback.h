#pragma once
// The speed change's result while it plays as it is written: the file being written, mapped at
// its first growth with the address space it may grow into, and the sound the change started
// from, to go back to when it is cancelled. Window thread only.

#include "platform/mm/file_mapping.h"

#include <cstdint>
#include <memory>
#include <string>

class CStretchedPlayback {
public:
    enum class State {
        idle,       // the result is not heard while it is written (none yet, or the run is over)
        following,  // it plays, and the player follows it as it grows
        unplayed,   // it was opened but could not play: it stays open, unplayed, while written
    };

    // What the running speed change re-times: the window's file as it was at the press.
    struct Source {
        std::string curPath, fileName, fileExt;
        int isPcm = 0;
        std::int64_t fileBytes = 0;
    };

    // The press: what is re-timed, to go back to on a cancel.
    void Remember(Source source) { m_source = std::move(source); }
    const Source& source() const { return m_source; }

    // The run starts: nothing heard yet; the result may grow to `reserveBytes`.
    void Prepare(std::uint64_t reserveBytes);
    // The first of the result is written: `file` mapped (the writer may rename it at any moment,
    // and the mapping follows the file, not the name), and the state following while it opens.
    // False when it cannot be mapped; the state stays idle.
    bool MapFirstPart(const std::string& file);
    // The mapping the open plays from, while it opens; none otherwise.
    const std::shared_ptr<const platform::mm::FileMapping>& mapping() const { return m_mapping; }
    // The open is over: the wave holds the mapping now; `plays` says whether the result plays.
    void Opened(bool plays);

    State state() const { return m_state; }
    bool growing() const { return m_state != State::idle; }
    bool following() const { return m_state == State::following; }
    // The writer is done or cancelled: the state it was in, and idle from now on.
    State End();

private:
    State m_state = State::idle;
    std::shared_ptr<const platform::mm::FileMapping> m_mapping;
    std::uint64_t m_reserveBytes = 0;
    Source m_source;
};
