#include "quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

namespace skin {

namespace {

struct Weighted {
    Pixel colour;
    long count = 0;
};

using Box = std::vector<Weighted>;

int channel(const Pixel& p, int c)
{
    return c == 0 ? p.r : c == 1 ? p.g : p.b;
}

// The channel with the widest spread in the box, and that spread.
std::pair<int, int> widest(const Box& box)
{
    int bestChannel = 0, bestRange = -1;
    for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (const Weighted& w : box) {
            lo = std::min(lo, channel(w.colour, c));
            hi = std::max(hi, channel(w.colour, c));
        }
        if (hi - lo > bestRange) {
            bestRange = hi - lo;
            bestChannel = c;
        }
    }
    return {bestChannel, bestRange};
}

Pixel average(const Box& box)
{
    double r = 0, g = 0, b = 0, n = 0;
    for (const Weighted& w : box) {
        r += w.colour.r * static_cast<double>(w.count);
        g += w.colour.g * static_cast<double>(w.count);
        b += w.colour.b * static_cast<double>(w.count);
        n += static_cast<double>(w.count);
    }
    return toPixel({r / n, g / n, b / n});
}

long distance2(const Pixel& a, const Pixel& b)
{
    const long dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    // Weights after the eye's sensitivity to each primary.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

std::vector<Pixel> medianCut(const Box& all, int colours)
{
    std::vector<Box> boxes{all};
    while (static_cast<int>(boxes.size()) < colours) {
        // Split the box whose widest channel, weighted by its pixel count, is largest.
        int pick = -1;
        double pickScore = 0.0;
        int pickChannel = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].size() < 2) continue;
            const auto [c, range] = widest(boxes[i]);
            // Pixel counts enter as their square root: a small but distinct part of the
            // picture (a chrome edge beside a large red disc) still gets entries of its own.
            double pixels = 0.0;
            for (const Weighted& w : boxes[i])
                pixels += std::sqrt(static_cast<double>(w.count));
            const double score = static_cast<double>(range) * pixels;
            if (score > pickScore) {
                pickScore = score;
                pick = static_cast<int>(i);
                pickChannel = c;
            }
        }
        if (pick < 0) break;  // every colour has its own entry
        Box& box = boxes[static_cast<std::size_t>(pick)];
        // Ties on the channel are broken by the whole colour, so the order is total.
        std::sort(box.begin(), box.end(), [c = pickChannel](const Weighted& a, const Weighted& b) {
            auto key = [c](const Pixel& p) { return std::pair{channel(p, c), p.r << 16 | p.g << 8 | p.b}; };
            return key(a.colour) < key(b.colour);
        });
        long total = 0;
        for (const Weighted& w : box)
            total += w.count;
        long running = 0;
        std::size_t cut = 1;
        for (std::size_t i = 0; i + 1 < box.size(); ++i) {
            running += box[i].count;
            cut = i + 1;
            if (running * 2 >= total) break;
        }
        Box upper(box.begin() + static_cast<std::ptrdiff_t>(cut), box.end());
        box.erase(box.begin() + static_cast<std::ptrdiff_t>(cut), box.end());
        boxes.push_back(std::move(upper));
    }
    std::vector<Pixel> palette;
    for (const Box& box : boxes)
        palette.push_back(average(box));
    return palette;
}

std::size_t nearest(const Pixel& p, const std::vector<Pixel>& palette, std::size_t first)
{
    std::size_t best = first;
    for (std::size_t e = first + 1; e < palette.size(); ++e)
        if (distance2(p, palette[e]) < distance2(p, palette[best])) best = e;
    return best;
}

// A few rounds of moving each entry to the mean of the colours nearest to it: median cut alone
// leaves whole gradients (the chrome edge of the icon) merged into one muddy entry.
void refine(std::vector<Pixel>& palette, const Box& colours)
{
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::array<double, 4>> sums(palette.size(), {0.0, 0.0, 0.0, 0.0});
        for (const Weighted& w : colours) {
            auto& s = sums[nearest(w.colour, palette, 0)];
            const double n = static_cast<double>(w.count);
            s[0] += w.colour.r * n;
            s[1] += w.colour.g * n;
            s[2] += w.colour.b * n;
            s[3] += n;
        }
        for (std::size_t e = 0; e < palette.size(); ++e)
            if (sums[e][3] > 0.0)
                palette[e] = toPixel({sums[e][0] / sums[e][3], sums[e][1] / sums[e][3], sums[e][2] / sums[e][3]});
    }
}

}  // namespace

IndexedImage quantize(int width, int height, const std::vector<Pixel>& pixels, int colours,
                      const std::vector<bool>& keep, std::optional<Pixel> reserved)
{
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels.size() != n || (!keep.empty() && keep.size() != n) || colours < 2 || colours > 256)
        throw std::invalid_argument("quantize: sizes do not match");
    auto kept = [&](std::size_t i) { return keep.empty() || keep[i]; };

    std::map<std::uint32_t, long> counts;  // ordered, so the boxes start in a fixed order
    for (std::size_t i = 0; i < n; ++i)
        if (kept(i)) ++counts[static_cast<std::uint32_t>(pixels[i].r << 16 | pixels[i].g << 8 | pixels[i].b)];
    Box all;
    for (const auto& [key, count] : counts)
        all.push_back({Pixel{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                             static_cast<std::uint8_t>(key)},
                       count});

    IndexedImage out;
    out.width = width;
    out.height = height;
    const int firstFree = reserved ? 1 : 0;
    if (reserved) out.palette.push_back(*reserved);
    if (!all.empty()) {
        std::vector<Pixel> chosen = medianCut(all, colours - firstFree);
        refine(chosen, all);
        out.palette.insert(out.palette.end(), chosen.begin(), chosen.end());
    }

    out.indices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!kept(i)) {
            out.indices[i] = 0;
            continue;
        }
        out.indices[i] =
            static_cast<std::uint8_t>(nearest(pixels[i], out.palette, static_cast<std::size_t>(firstFree)));
    }
    return out;
}

}  // namespace skin
