#include "shell/PracticeLoop.h"

#include <cmath>
#include <utility>

CPracticeLoop::Press CPracticeLoop::Mark(double atS)
{
    if (m_fromS < 0) {
        m_fromS = atS;
        return Press::from;
    }
    if (m_toS < 0) {
        if (std::abs(atS - m_fromS) < kShortestS) return Press::none;
        m_toS = atS;
        if (m_toS < m_fromS) std::swap(m_fromS, m_toS);
        return Press::loop;
    }
    Forget();
    return Press::cleared;
}

void CPracticeLoop::Forget()
{
    m_fromS = -1.0;
    m_toS = -1.0;
}

bool CPracticeLoop::CameRound(double elapsedS, std::uint64_t jumps)
{
    // A jump of its own (a skip, a seek) since the last tick was counted already.
    const bool round = plays() && jumps == m_tickJumps && elapsedS + kShortestS < m_tickS;
    m_tickS = elapsedS;
    m_tickJumps = round ? jumps + 1 : jumps;
    return round;
}
