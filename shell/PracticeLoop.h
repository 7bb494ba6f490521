#pragma once
// The practice loop, in seconds of the medium's time: the loop key marks A, then B (the stretch
// between them plays again and again), then clears the loop. It also tells, tick by tick, when
// the loop came round and moved the position back by itself. Window thread only.

#include <cstdint>

class CPracticeLoop {
public:
    // What a press of the loop key did.
    enum class Press {
        none,     // B too close to A: nothing marked
        from,     // A marked
        loop,     // B marked: the loop plays
        cleared,  // the loop is gone
    };
    // B closer to A than this marks nothing: a loop of nothing would only stutter.
    static constexpr double kShortestS = 0.05;

    // The loop key at `atS`; B marked before A makes the same loop.
    Press Mark(double atS);
    // No marks: another medium.
    void Forget();

    bool plays() const { return m_toS > m_fromS; }
    double fromS() const { return m_fromS; }
    double toS() const { return m_toS; }

    // Each tick, with the elapsed time and the count of the position's jumps so far: true when
    // the loop came round since the last tick (the time went back with no jump of its own
    // counted), which the caller counts as one more jump.
    bool CameRound(double elapsedS, std::uint64_t jumps);

private:
    double m_fromS = -1.0;          // A, when ≥ 0
    double m_toS = -1.0;            // B; the loop plays when m_toS > m_fromS
    double m_tickS = 0.0;           // the elapsed time at the last tick
    std::uint64_t m_tickJumps = 0;  // the jumps counted then, its own round included
};
