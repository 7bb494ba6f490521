#pragma once
// One frame of the speed change, the same step for the whole-buffer run and the stream: the
// search for the frame's offset, the fade divisor, the cross-fade into the output there and the
// copy of the rest, and the frame's trace. The runs around it only say where the frame's input
// and output are.

#include "wave/StretchFade.h"
#include "wave/StretchKernel.h"
#include "wave/StretchTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// How a frame's offset is found. Both give the same offset.
enum class StretchOffsetBy {
    Sums,    // the kernel's full correlation (Correlate), picked from: what the kernels are measured by
    Search,  // the kernel's Search, which needs exact sums only where they decide
};

// Owned by one run and used by its thread; keeps the previous frame's offset, the fade weights
// met so far and the correlation sums.
class CStretchFrameStep {
public:
    using FrameCallback = std::function<void(const StretchFrameTrace&)>;

    CStretchFrameStep(const StretchLayout& layout, CStretchKernel& kernel, StretchOffsetBy by, FrameCallback onFrame);

    // Runs frame k. `frame`: its 2048 input frames from I = (k + 1) × 256 on. `reach`: the output
    // frames from O − L on, O = (k + 1) × H, as far as the frame can write (2L − 2 + 2048 of
    // them). `shown`: the output the trace shows; empty shows the frame's own 2048 frames.
    void Run(std::int64_t k, const std::int16_t* frame, std::int16_t* reach, std::span<const std::int16_t> shown = {});

private:
    const StretchLayout& m_layout;
    CStretchKernel& m_kernel;
    StretchOffsetBy m_by;
    FrameCallback m_onFrame;
    CStretchFadeTable m_fades;
    std::vector<float> m_sums;  // by shift
    int m_offset;               // b of the previous frame: L − 1 before the first
};
