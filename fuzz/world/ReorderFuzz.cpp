// An owning array of counted items (some slots empty) reordered again and
// again by orders drawn from the bytes: a shuffle of what it holds, then
// perhaps spoilt (an item twice, an item of no array, an empty slot, one
// item too few or too many). Each order is checked against the plain rule:
// it is taken exactly when it has the array's length and holds the same
// pointers as often; taken, the array reads as the order; refused, it reads
// as before. Some reorders run on a heap that refuses every block, with the
// same answers. At the end every item goes exactly once, and nothing else
// does.
#include "FuzzInput.h"
#include "OwningArray.h"
#include "foundation/TObject.h"
#include "ui/TEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

int gLive = 0; // counted items in existence

struct Counted {
    Counted() { ++gLive; }
    ~Counted() { --gLive; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

void* NoHeap(size_t) {
    return nullptr;
}

void Fail(const char* what, size_t round) {
    std::fprintf(stderr, "round %zu: %s\n", round, what);
    std::abort();
}

std::vector<Counted*> Contents(const OwningArray<Counted>& items) {
    std::vector<Counted*> held;
    for (int32_t i = 0; i < items.Count(); ++i)
        held.push_back(items[i]);
    return held;
}

// The held pointers shuffled by the bytes, then spoilt by up to two changes.
std::vector<Counted*> DrawOrder(fuzzsupport::Input& in, const std::vector<Counted*>& held,
                                Counted* strangers) {
    std::vector<Counted*> order = held;
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[in.u8() % i]);
    for (int changes = in.u8() % 3; changes > 0; --changes) {
        const uint8_t kind = in.u8() % 6;
        const size_t at = order.empty() ? 0 : in.u8() % order.size();
        Counted* some = held.empty() ? nullptr : held[in.u8() % held.size()];
        Counted* stranger = &strangers[in.u8() % 2];
        switch (kind) {
            case 0:
                if (!order.empty()) order[at] = some;
                break; // perhaps twice
            case 1:
                if (!order.empty()) order[at] = stranger;
                break;
            case 2:
                if (!order.empty()) order[at] = nullptr;
                break;
            case 3:
                if (!order.empty()) order.pop_back();
                break;
            case 4: order.push_back(some); break;
            default: order.push_back(stranger); break;
        }
    }
    return order;
}

// The rule: the same length, and each pointer as often in both.
bool IsPermutation(const std::vector<Counted*>& order, const std::vector<Counted*>& held) {
    return order.size() == held.size() &&
           std::is_permutation(order.begin(), order.end(), held.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TEngine engine; // its settings carry the heap a round may take away
    fuzzsupport::Input in{data, size};
    Counted strangers[2]; // items of no array
    const int strangersLive = gLive;
    {
        OwningArray<Counted> items;
        for (int count = in.u8() % 48; count > 0; --count) {
            if (in.u8() % 5 == 0) {
                if (!items.PushEmpty()) Fail("no room for a slot", 0);
                continue;
            }
            std::unique_ptr<Counted> item(new Counted);
            if (!items.Adopt(item)) Fail("no room for an item", 0);
        }
        for (size_t round = 1; in.more() && round <= 64; ++round) {
            const std::vector<Counted*> held = Contents(items);
            const std::vector<Counted*> wanted = DrawOrder(in, held, strangers);
            GrowArray<Counted*> order;
            for (Counted* item : wanted)
                if (!order.Push(item)) Fail("no room for the order", round);
            const bool starved = in.u8() % 8 == 0;
            if (starved) EngineSetHeapForTests(&NoHeap);
            const bool taken = items.Reorder(order);
            if (starved) EngineSetHeapForTests(nullptr);
            const bool rightful = IsPermutation(wanted, held);
            if (taken && !rightful) Fail("took an order that is not the items'", round);
            if (!taken && rightful) Fail("refused an order of the items", round);
            if (Contents(items) != (taken ? wanted : held))
                Fail("the array changed wrongly", round);
        }
        int filled = 0;
        for (Counted* item : Contents(items))
            filled += item != nullptr;
        if (gLive != strangersLive + filled) Fail("an item was lost or deleted", 0);
    }
    if (gLive != strangersLive) Fail("the array did not delete each item once", 0);
    return 0;
}
