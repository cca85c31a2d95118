// Speed of text layout and of drawing a full LCD screen of text with its band comparison.
#include "machine/fonts/LargeProFont.h"
#include "machine/fonts/MediumProFont.h"
#include "machine/lcd/LcdImage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations, so the figures show that drawing allocates nothing.
namespace {
std::atomic<long> allocations{0};
}
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// 20 characters with a Latin-1 letter and a key symbol, as in a translated instruction text.
const char* const line20 = "Dr\xc3\xbc" "cken Sie \xce\x98 f\xc3\xbcr 5s";

void BM_LayoutLine(benchmark::State& state)
{
    const MediumProFont font;
    QList<const glyph*> glyphs;
    QList<int> offsets;
    glyphs.reserve(64);
    offsets.reserve(65);
    const long before = allocations;
    for (auto _ : state) {
        glyphs.clear();
        offsets.clear();
        benchmark::DoNotOptimize(font.getGlyphList(line20, glyphs, offsets));
    }
    state.counters["glyphs"] = double(glyphs.size());
    state.counters["allocs/iter"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_LayoutLine);

void BM_TextWidth(benchmark::State& state)
{
    const MediumProFont font;
    for (auto _ : state)
        benchmark::DoNotOptimize(font.getTextWidth(line20));
}
BENCHMARK(BM_TextWidth);

// Eleven lines of medium text and a large-font clock, every glyph at an unaligned column,
// then the comparison of all twenty bands against the shadow and the copy into it.
void BM_FullScreenAndBandDiff(benchmark::State& state)
{
    const MediumProFont medium;
    const LargeProFont large;
    LcdImage shadow(nullptr);
    LcdImage plane(&shadow);
    QList<const glyph*> glyphs;
    QList<int> offsets;
    glyphs.reserve(64);
    offsets.reserve(65);
    const irect screen{0, 0, 160, 160};
    auto draw = [&](const OxelFont& font, int top, int left, const char* text) {
        glyphs.clear();
        offsets.clear();
        font.getGlyphList(text, glyphs, offsets);
        for (int i = 0; i < glyphs.size(); ++i) {
            const glyph* g = glyphs[i];
            if (left + offsets[i] < 160)
                plane.writeBitmap({left + offsets[i], top}, {g->bits, g->width, g->height, g->bytesPerRow()},
                                  screen, 1);
        }
    };
    const long before = allocations;
    int changedBands = 0;
    for (auto _ : state) {
        plane.clear();
        draw(large, 1, 45, "10:05");
        for (int row = 0; row < 11; ++row)
            draw(medium, 20 + row * 13, 3, "Remove tube and press \xc4\x93 now");
        changedBands = 0;
        for (int band = 0; band < 20; ++band)
            changedBands += plane.imageIsChanged(band * 8, 8);
        plane.updateShadow();
        shadow.clear();  // the next iteration differs again
    }
    state.counters["changedBands"] = changedBands;
    state.counters["allocs/iter"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_FullScreenAndBandDiff);

}  // namespace

BENCHMARK_MAIN();
