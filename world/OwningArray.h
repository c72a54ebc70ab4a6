// The world's growable array of objects it owns: what it holds goes with it,
// when erased or cleared, through the deleter of its type, unless taken out
// first (Release). Room elements use the deferred deleter: one may be erased
// from inside its own handler or end action, so it is queued (DeleteLater)
// and freed once nothing of it runs. Growth never throws (see GrowArray).
#pragma once

#include "foundation/GrowArray.h"

#include "foundation/TDeleteQueue.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

template <class T> struct DeleteNow {
    void operator()(T* item) const { delete item; }
};

template <class T> struct DeleteDeferred {
    void operator()(T* item) const { DeleteLater(item); }
};

template <class T, class Deleter = DeleteNow<T>> class OwningArray {
public:
    OwningArray() = default;
    ~OwningArray() { Clear(); }
    OwningArray(const OwningArray&) = delete;
    OwningArray& operator=(const OwningArray&) = delete;

    int32_t Count() const { return items_.Count(); }
    bool IsEmpty() const { return items_.IsEmpty(); }
    T* operator[](int32_t i) const { return items_[i]; }
    int32_t IndexOf(const void* item) const {
        for (int32_t i = 0; i < items_.Count(); ++i)
            if (items_[i] == item) return i;
        return -1;
    }

    // Takes `item` at the end and leaves `item` empty; without room (false)
    // the item stays with the caller.
    template <class U> bool Adopt(std::unique_ptr<U>& item) {
        if (!item || !items_.Push(item.get())) return false;
        item.release();
        return true;
    }
    bool Reserve(int32_t capacity) { return items_.Reserve(capacity); }
    // An empty slot at the end (false without room), to be filled by Put.
    bool PushEmpty() { return items_.Push(nullptr); }
    // Fills slot `index` with `item`; what it held goes through the deleter.
    template <class U> void Put(int32_t index, std::unique_ptr<U> item) {
        T* old = items_[index];
        items_[index] = item.release();
        if (old) Deleter()(old);
    }
    // Puts the items in the order of `order` (a sorted copy of the array).
    // An order that does not hold each item exactly once (another length, a
    // pointer the array does not hold, one twice) would delete an item
    // twice and lose another: it is refused (false) and the array stays as
    // it was. The check sorts copies of both where they differ and compares
    // them, so a room that reorders its elements as each one comes stays
    // fast with many; without memory for the copies it compares them in
    // place instead, slowly but with the same answer.
    [[nodiscard]] bool Reorder(const GrowArray<T*>& order) {
        const int32_t n = items_.Count();
        if (order.Count() != n || !HoldsEachItemOnce(order)) return false;
        for (int32_t i = 0; i < n; ++i)
            items_[i] = order[i];
        return true;
    }
    // The item at `index`, out of the array and back in the caller's hands.
    T* Release(int32_t index) {
        T* item = items_[index];
        for (int32_t i = index; i + 1 < items_.Count(); ++i)
            items_[i] = items_[i + 1];
        items_.Resize(items_.Count() - 1);
        return item;
    }
    void Erase(int32_t index) { Deleter()(Release(index)); }
    // Deletes every item, the first first.
    void Clear() {
        for (int32_t i = 0; i < items_.Count(); ++i)
            if (items_[i]) Deleter()(items_[i]);
        items_.Clear();
    }

private:
    // True when `order` is a permutation of the items (of the same count).
    // Where both hold the same item at the same place they agree; the rest
    // (often a short stretch: one element moved) is compared as sorted copies.
    bool HoldsEachItemOnce(const GrowArray<T*>& order) const {
        int32_t first = 0, end = items_.Count();
        while (first < end && order[first] == items_[first])
            ++first;
        while (end > first && order[end - 1] == items_[end - 1])
            --end;
        const int32_t n = end - first;
        if (n == 0) return true;
        GrowArray<T*> copies; // the items' pointers, then the order's
        if (!copies.Resize(2 * n))
            return std::is_permutation(items_.Data() + first, items_.Data() + end,
                                       order.Data() + first);
        T** held = copies.Data();
        T** wanted = held + n;
        std::copy_n(items_.Data() + first, n, held);
        std::copy_n(order.Data() + first, n, wanted);
        std::sort(held, held + n, std::less<T*>());
        std::sort(wanted, wanted + n, std::less<T*>());
        return std::equal(held, held + n, wanted);
    }

    GrowArray<T*> items_;
};
