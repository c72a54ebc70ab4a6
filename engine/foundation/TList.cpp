/*
 * Keeps item pointers in compare order in a doubly linked list of nodes it allocates itself.
 * Insert walks from the head to the first item not less than the new one. InsertFromEnd walks from
 * the tail to the last item not greater. Every link and unlink bumps revision_. A positive
 * lockCount_ refuses inserts and removals, but not Clear or Reposition. Removals move the built-in
 * iterator off the node that goes, so a walk through Next can remove what it meets.
 */
#include "foundation/TList.h"

TList::~TList() {
    Clear();
}

void TList::SetCompare(void* owner, TListCompare callback) {
    owner_ = owner;
    callback_ = callback;
}

// With this default every item compares equal: Insert then links at the head and InsertFromEnd at
// the tail.
int32_t TList::Compare(void*, void*) {
    return 0;
}

int32_t TList::CompareItems(void* a, void* b) {
    // The callback is used only when both owner and callback are set, so a null owner falls back
    // to the virtual Compare.
    if (owner_ && callback_) return callback_(owner_, a, b);
    return Compare(a, b);
}

TListNode* TList::PlaceFromHead(void* item) {
    // Given 1,3,3,5 and a new 3, the walk stops at the first 3 and the new item goes before it.
    for (TListNode* n = head_; n; n = n->next)
        if (CompareItems(n->item, item) >= 0) return n;
    return nullptr;
}

TListNode* TList::PlaceFromTail(void* item) {
    for (TListNode* n = tail_; n; n = n->prev)
        if (CompareItems(n->item, item) <= 0) return n;
    return nullptr;
}

void TList::LinkBefore(TListNode* node, TListNode* before) {
    ++revision_;
    // On an empty list the node becomes both the head and the tail.
    if (!before) { // at the tail
        node->prev = tail_;
        node->next = nullptr;
        if (tail_)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
        return;
    }
    node->next = before;
    node->prev = before->prev;
    if (before->prev)
        before->prev->next = node;
    else
        head_ = node;
    before->prev = node;
}

void TList::LinkAfter(TListNode* node, TListNode* after) {
    ++revision_;
    if (!after) { // at the head
        node->prev = nullptr;
        node->next = head_;
        if (head_)
            head_->prev = node;
        else
            tail_ = node;
        head_ = node;
        return;
    }
    node->prev = after;
    node->next = after->next;
    if (after->next)
        after->next->prev = node;
    else
        tail_ = node;
    after->next = node;
}

void TList::Unlink(TListNode* node) {
    ++revision_;
    if (node->prev)
        node->prev->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail_ = node->prev;
    node->next = node->prev = nullptr;
}

int TList::Insert(void* item) {
    return InsertNode(item) ? 1 : 0;
}

TListNode* TList::InsertNode(void* item) {
    // A null item is refused, since Next's null also marks the end of a walk.
    if (lockCount_ != 0 || !item) return nullptr;
    TListNode* node = new TListNode(item);
    if (!node) return nullptr;
    LinkBefore(node, PlaceFromHead(item));
    ++count_;
    return node;
}

int TList::InsertFromEnd(void* item) {
    if (lockCount_ != 0 || !item) return 0;
    TListNode* node = new TListNode(item);
    if (!node) return 0;
    LinkAfter(node, PlaceFromTail(item));
    ++count_;
    return 1;
}

void TList::Remove(void* item) {
    if (lockCount_ != 0 || !item) return;
    // The item Next just returned is tried first, so a walk that removes what it just got needs no
    // search. Otherwise the first node holding the pointer is removed, so of two equal pointers
    // only one goes.
    TListNode* node = (lastReturned_ && lastReturned_->item == item) ? lastReturned_ : nullptr;
    for (TListNode* n = head_; !node && n; n = n->next)
        if (n->item == item) node = n;
    RemoveNode(node);
}

void TList::RemoveNode(TListNode* node) {
    if (lockCount_ != 0 || !node) return;
    // The iterator moves off a node that goes away, along its direction.
    if (iterator_ == node) {
        if (direction_ == 1)
            iterator_ = node->next ? node->next : node->prev;
        else
            iterator_ = node->prev ? node->prev : node->next;
    }
    if (lastReturned_ == node) lastReturned_ = nullptr;
    Unlink(node);
    delete node; // the list's own node: it made it and nothing else points at it now
    --count_;
}

void TList::Clear() {
    TListNode* n = head_;
    while (n) {
        TListNode* next = n->next;
        delete n; // the list's own node, made by its insert
        n = next;
    }
    // Only the nodes are freed here, never the items, and the lock count is not checked.
    head_ = tail_ = iterator_ = lastReturned_ = nullptr;
    count_ = 0;
    ++revision_;
}

int TList::Reposition(void* item, int from) {
    if (from != 0 && from != 1) return 0;
    TListNode* node = nullptr;
    for (TListNode* n = head_; !node && n; n = n->next)
        if (n->item == item) node = n;
    return RepositionNode(node, from);
}

int TList::RepositionNode(TListNode* node, int from) {
    if ((from != 0 && from != 1) || !node) return 0;
    void* item = node->item;
    // The walk meets the item itself too and stops there on a tie, so an item
    // can only move towards the head (from 0) or towards the tail (from 1).
    if (from == 0) {
        TListNode* before = PlaceFromHead(item);
        // Given 1,4,2, repositioning 2 from 0 finds 4 (4 >= 2) and moves 2 before it.
        // Repositioning 4 meets 4 itself first and returns 0.
        if (before == node || before == node->next) return 0;
        Unlink(node);
        LinkBefore(node, before);
    } else {
        TListNode* after = PlaceFromTail(item);
        if (after == node || after == node->prev) return 0;
        Unlink(node);
        LinkAfter(node, after);
    }
    return 1;
}

int TList::Rewind(int32_t direction) {
    direction_ = direction;
    // Any direction other than 1 starts from the tail, and Next then walks backward. The result is
    // 1 when the list has items.
    iterator_ = direction == 1 ? head_ : tail_;
    return head_ != nullptr;
}

void* TList::Next() {
    if (!iterator_) return nullptr;
    lastReturned_ = iterator_;
    iterator_ = direction_ == 1 ? iterator_->next : iterator_->prev;
    return lastReturned_->item;
}

int TList::Seek(int32_t steps) {
    if (steps < 0) {
        iterator_ = nullptr;
        return 0;
    }
    TListNode* n = head_;
    // Seek counts from the head whatever the direction, and keeps direction_. With 3 items,
    // Seek(3) leaves the iterator null and returns 1, while Seek(4) also leaves it null but
    // returns 0.
    for (int32_t i = 0; i < steps && n; ++i)
        n = n->next;
    iterator_ = n;
    return steps <= count_;
}

void TList::PushIter(TListIter& saved) {
    saved.iterator = iterator_;
    saved.direction = direction_;
    // Each PushIter must be paired with a PopIter, which restores the walk and lowers the lock
    // again.
    ++lockCount_;
}

void TList::PopIter(TListIter& saved) {
    iterator_ = saved.iterator;
    direction_ = saved.direction;
    --lockCount_;
}

TObjList::~TObjList() {
    DeleteAll();
}

int TObjList::Delete(TObject* item) {
    // An item the list does not hold, or cannot give up while an iteration
    // is protected, is not the list's to free.
    const int32_t before = Count();
    Remove(item);
    // Remove returns silently both for an item the list does not hold and for a locked list, so
    // the unchanged count catches both cases.
    if (Count() == before) return 0;
    delete item;
    return 1;
}

void TObjList::DeleteAll() {
    // This takes over the built-in iterator, so a walk in progress is lost. Each item is deleted
    // before Clear frees the nodes.
    TList::Rewind(1);
    while (void* item = Next())
        delete static_cast<TObject*>(item); // the owning list's items are its own to free
    Clear();
}
