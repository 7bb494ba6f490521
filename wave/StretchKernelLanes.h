#pragma once
// The layout shared by the kernels that sum many shifts at once (Portable, Avx2).
//
// Why many shifts at once: each sum must be added in its own order with a rounding to single
// precision after every addition, so one sum is a chain of dependent additions and
// conversions that no processor shortens. The sums of different shifts are independent, so
// they are run side by side, one shift per lane, each still in ascending order.
//
// Frames of C interleaved channels: with d = s − (L − 1), the sum of shift s adds
// frame[j] × output[j − d × C] for ascending sample index j, over the j where both are samples
// (the other products of R × S are 0). A block of W consecutive shifts s0 … s0 + W − 1 runs j
// over the union of its lanes' ranges; a lane outside its own range adds an exact 0, which leaves
// its sum unchanged to the bit. Each channel's output samples are kept reversed and zero-padded,
// so that at each j the W lanes read W consecutive values.
//
// Values are held as doubles: a product of two 16-bit samples is exact in double (and equals
// the 32-bit integer product), and so is the sum of a single-precision integer and a product.

#include <algorithm>
#include <cstdint>
#include <vector>

class CStretchLanes {
public:
    CStretchLanes(int halfWidth, int channels, int lanes)
        : m_halfWidth(halfWidth), m_channels(channels), m_lanes(lanes), m_row(halfWidth + 2 * lanes - 2),
          m_frame(std::size_t(halfWidth) * std::size_t(channels)),
          m_reversed(std::size_t(m_row) * std::size_t(channels), 0.0)
    {
    }

    int HalfWidth() const { return m_halfWidth; }
    int Shifts() const { return 2 * m_halfWidth - 1; }

    // Takes one frame's L × C input samples and the L × C output samples at its nominal position.
    void Load(const std::int16_t* frame, const std::int16_t* output)
    {
        const int L = m_halfWidth;
        const int C = m_channels;
        std::copy(frame, frame + std::size_t(L) * std::size_t(C), m_frame.begin());
        // Row m: m_reversed[z] = output[(L + W − 2 − z) × C + m]; the W − 1 entries at each end stay 0.
        for (int m = 0; m < C; ++m) {
            double* row = &m_reversed[std::size_t(m) * std::size_t(m_row)];
            for (int x = 0; x < L; ++x)
                row[L + m_lanes - 2 - x] = double(output[std::size_t(x) * std::size_t(C) + std::size_t(m)]);
        }
    }

    // The sample range j of the block starting at shift s0 (inclusive both ends).
    int First(int s0) const { return std::max(0, s0 - (m_halfWidth - 1)) * m_channels; }
    int Last(int s0) const { return std::min(m_halfWidth - 1, s0 + m_lanes - 1) * m_channels + m_channels - 1; }

    double Frame(int j) const { return m_frame[std::size_t(j)]; }
    // Lane l of the block at s0 multiplies Frame(j) by Segment(s0, j)[l].
    const double* Segment(int s0, int j) const
    {
        const int q = j / m_channels;
        const int m = j - q * m_channels;
        return m_reversed.data() + std::size_t(m) * std::size_t(m_row) + (m_lanes - 1 - q + s0);
    }

private:
    int m_halfWidth;
    int m_channels;
    int m_lanes;
    int m_row;                       // entries of one channel's reversed row
    std::vector<double> m_frame;     // frame[j], j = 0 … L × C − 1
    std::vector<double> m_reversed;  // per channel, the output samples reversed, with W − 1 zeros on each side
};
