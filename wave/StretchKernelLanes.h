#pragma once
// The layout shared by the kernels that sum many shifts at once (Portable, Avx2).
//
// Why many shifts at once: each sum must be added in its own order with a rounding to single
// precision after every addition, so one sum is a chain of dependent additions and
// conversions that no processor shortens. The sums of different shifts are independent, so
// they are run side by side, one shift per lane, each still in ascending order.
//
// With d = s − (L − 1), the sum of shift s adds frame[j] × output[j − d] for ascending j, over
// the j where both are samples (the other products of R × S are 0). A block of W consecutive
// shifts s0 … s0 + W − 1 runs j over the union of its lanes' ranges; a lane outside its own
// range adds an exact 0, which leaves its sum unchanged to the bit. The output samples are kept
// reversed and zero-padded, so that at each j the W lanes read W consecutive values.
//
// Values are held as doubles: a product of two 16-bit samples is exact in double (and equals
// the 32-bit integer product), and so is the sum of a single-precision integer and a product.

#include <algorithm>
#include <cstdint>
#include <vector>

class CStretchLanes {
public:
    CStretchLanes(int halfWidth, int lanes)
        : m_halfWidth(halfWidth), m_lanes(lanes), m_frame(std::size_t(halfWidth)),
          m_reversed(std::size_t(halfWidth + 2 * lanes - 2), 0.0)
    {
    }

    int HalfWidth() const { return m_halfWidth; }
    int Shifts() const { return 2 * m_halfWidth - 1; }

    // Takes one frame's L input samples and the L output samples at its nominal position.
    void Load(const std::int16_t* frame, const std::int16_t* output)
    {
        const int L = m_halfWidth;
        std::copy(frame, frame + L, m_frame.begin());
        // m_reversed[z] = output[L + W − 2 − z]; the W − 1 entries at each end stay 0.
        for (int x = 0; x < L; ++x)
            m_reversed[std::size_t(L + m_lanes - 2 - x)] = double(output[x]);
    }

    // The j range of the block starting at shift s0 (inclusive both ends).
    int First(int s0) const { return std::max(0, s0 - (m_halfWidth - 1)); }
    int Last(int s0) const { return std::min(m_halfWidth - 1, s0 + m_lanes - 1); }

    double Frame(int j) const { return m_frame[std::size_t(j)]; }
    // Lane l of the block at s0 multiplies Frame(j) by Segment(s0, j)[l].
    const double* Segment(int s0, int j) const { return m_reversed.data() + (m_lanes - 1 - j + s0); }

private:
    int m_halfWidth;
    int m_lanes;
    std::vector<double> m_frame;     // frame[j], j = 0 … L − 1
    std::vector<double> m_reversed;  // the output samples, reversed, with W − 1 zeros on each side
};
