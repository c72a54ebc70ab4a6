// The rectangle list with its grid beside the plain walk (the list as it was,
// kept as the tests' reference) on lists of 10, 100 and 1000 rectangles:
// - AddAndTakeBack: one add that splits around a listed tile, and the
//   subtraction that takes its pieces back, on a list of N tiles;
// - Frame: a frame's dirty list built from nothing, N object rectangles
//   spread like a room's objects (overlapping, so adds split), then emptied.
#include "RectListReference.h"
#include "../RatioReporter.h"
#include "foundation/TRectLst.h"
#include "ui/TEngine.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using Reference = testsupport::ReferenceRectLst;

// 8 x 8 tiles, 8 pixels apart: no two share an edge, so none merge.
TRectArea Tile(int i) {
    const int32_t x = (i % 40) * 16, y = (i / 40) * 16;
    return {x, y, x + 8, y + 8};
}

template <class List> void AddAndTakeBack(benchmark::State& state, int n) {
    List list;
    for (int i = 0; i < n; ++i)
        list.AddRect(Tile(i), 0);
    int k = 0;
    for (auto _ : state) {
        const TRectArea t = Tile(k);
        const TRectArea over{t.left + 4, t.top + 4, t.right + 4, t.bottom + 4};
        list.AddRect(over, 1);
        list.SubtractRect(over, 1);
        k = (k + 7) % n;
    }
    if (list.Count() != n) state.SkipWithError("the list did not come back to its tiles");
}

// 32 x 24 objects over a 800 x 600 room, as bench/room places its small ones.
TRectArea Object(int i) {
    const int32_t x = int32_t((uint32_t(i) * 173u) % 760u);
    const int32_t y = 210 + int32_t((uint32_t(i) * 89u) % 370u);
    return {x, y, x + 32, y + 24};
}

template <class List> void Frame(benchmark::State& state, int n) {
    List list;
    int64_t items = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            list.AddRect(Object(i), 0);
        items += list.Count();
        list.DeleteAll();
    }
    state.counters["items"] = double(items) / double(state.iterations());
}

void Ours_AddAndTakeBack(benchmark::State& s, int n) {
    AddAndTakeBack<TRectLst>(s, n);
}
void Walk_AddAndTakeBack(benchmark::State& s, int n) {
    AddAndTakeBack<Reference>(s, n);
}
void Ours_Frame(benchmark::State& s, int n) {
    Frame<TRectLst>(s, n);
}
void Walk_Frame(benchmark::State& s, int n) {
    Frame<Reference>(s, n);
}

constexpr int kRuns = 3;
BENCHMARK_CAPTURE(Ours_AddAndTakeBack, 10, 10)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Walk_AddAndTakeBack, 10, 10)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Ours_AddAndTakeBack, 100, 100)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Walk_AddAndTakeBack, 100, 100)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Ours_AddAndTakeBack, 1000, 1000)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Walk_AddAndTakeBack, 1000, 1000)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Ours_Frame, 10, 10)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Walk_Frame, 10, 10)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Ours_Frame, 100, 100)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Walk_Frame, 100, 100)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Ours_Frame, 1000, 1000)->Repetitions(kRuns);
BENCHMARK_CAPTURE(Walk_Frame, 1000, 1000)->Repetitions(kRuns);

} // namespace

int main(int argc, char** argv) {
    TEngine engine;
    const char* before = "the plain walk, as the list was";
    return RunWithRatios(argc, argv,
                         {{"Ours_AddAndTakeBack/10", "Walk_AddAndTakeBack/10", before},
                          {"Ours_AddAndTakeBack/100", "Walk_AddAndTakeBack/100", before},
                          {"Ours_AddAndTakeBack/1000", "Walk_AddAndTakeBack/1000", before},
                          {"Ours_Frame/10", "Walk_Frame/10", before},
                          {"Ours_Frame/100", "Walk_Frame/100", before},
                          {"Ours_Frame/1000", "Walk_Frame/1000", before}});
}
