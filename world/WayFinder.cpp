/*
 * Runs A* over the room's WayGraph. FindPathBetweenNodes seeds the open list with the start node,
 * then moves the head (the lowest f) to the closed list, one record per step. It stops at the goal
 * and builds the path through parent links; otherwise it offers each unclosed neighbour. Each
 * node's Open and Closed flags mirror its list membership. Every exit calls Clear, which removes
 * those marks from the graph and frees the records. Actor positions are fetched once per search
 * through the callback, and Crowding raises the cost of nodes near them.
 */
#include "WayFinder.h"

#include "foundation/TError.h"

#include <cmath>
#include <memory>

namespace {

const char* const kSource = "Int\\All\\Source\\WayFinder";

// Crowding counts actors nearer than 0.5 (squared 0.25).
constexpr float kCrowdRadiusSquared = 0.25f;

} // namespace

WayFinder::~WayFinder() {
    Clear();
}

// `owner` is passed back unchanged to `source` at the start of each search.
void WayFinder::SetActorPositions(void* owner, WayActorPositions source) {
    actorsOwner_ = owner;
    actors_ = source;
}

// The record must be in `list`. A record with no prev was the head, so the head moves to its next;
// the tail is handled the same way.
void WayFinder::Unlink(RecordList& list, WaySearchRecord* record) {
    (record->prev ? record->prev->next : list.head) = record->next;
    (record->next ? record->next->prev : list.tail) = record->prev;
    record->prev = record->next = nullptr;
}

void WayFinder::Append(RecordList& list, WaySearchRecord* record) {
    record->prev = list.tail;
    record->next = nullptr;
    (list.tail ? list.tail->next : list.head) = record;
    list.tail = record;
}

// Before the first record whose f is greater or equal: the newest of equal f
// is expanded first.
void WayFinder::InsertOpen(WaySearchRecord* record) {
    const float f = record->F();
    WaySearchRecord* at = open_.head;
    // For open f values 3, 5, 7, a new record with f 5 stops at the first 5 and lands before it,
    // giving 3, 5 (new), 5, 7.
    while (at && at->F() < f)
        at = at->next;
    if (!at) {
        Append(open_, record);
    } else {
        record->next = at;
        record->prev = at->prev;
        (at->prev ? at->prev->next : open_.head) = record;
        at->prev = record;
    }
    record->node->flags |= WayNode::Open;
}

// This is a linear scan, reached only for nodes flagged Open.
WaySearchRecord* WayFinder::FindOpen(const WayNode* node) const {
    for (WaySearchRecord* r = open_.head; r; r = r->next)
        if (r->node == node) return r;
    return nullptr;
}

WaySearchRecord* WayFinder::NewRecord() {
    auto record = std::make_unique<WaySearchRecord>();
    WaySearchRecord* made = record.get();
    return records_.Adopt(record) ? made : nullptr;
}

// The flags are cleared through the lists before records_ frees the records that hold the node
// pointers.
void WayFinder::Clear() {
    for (WaySearchRecord* r = open_.head; r; r = r->next)
        r->node->flags &= ~WayNode::Open;
    for (WaySearchRecord* r = closed_.head; r; r = r->next)
        r->node->flags &= ~WayNode::Closed;
    open_ = {};
    closed_ = {};
    records_.Clear();
}

// Each actor within 0.5 adds 0.25 minus its squared distance, and the square root of the sum is
// returned. An actor on the node gives sqrt(0.25) = 0.5; one at distance 0.3 gives sqrt(0.16) =
// 0.4.
float WayFinder::Crowding(const WayNode& node) const {
    float sum = 0.0f;
    for (int32_t i = 0; i < actorCount_; ++i) {
        const Point3D& a = actorPositions_[i];
        const float dx = node.x - a.x, dy = node.y - a.y, dz = node.z - a.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < kCrowdRadiusSquared) sum += kCrowdRadiusSquared - d2;
    }
    return std::sqrt(sum);
}

// Both ends snap to their nearest nodes, so the path holds only node positions, not `from` or
// `to`.
WalkPath* WayFinder::FindPath(const Point3D& from, const Point3D& to) {
    if (!graph_) return nullptr;
    WayNode* start = graph_->NearestNode(from);
    WayNode* goal = graph_->NearestNode(to);
    if (!start || !goal || start == goal) return nullptr;
    return FindPathBetweenNodes(start, goal);
}

// A replaced open record stays with the search's records until Clear: an
// open record is nobody's parent, so nothing reaches it any more.
bool WayFinder::Offer(WaySearchRecord* current, WayNode* neighbour, WayNode* goal) {
    const float g = current->g + Distance3(current->node->Position(), neighbour->Position()) +
                    Crowding(*neighbour);
    const float h = Distance3(neighbour->Position(), goal->Position());
    WaySearchRecord* old = (neighbour->flags & WayNode::Open) ? FindOpen(neighbour) : nullptr;
    // Only a strictly greater f keeps the old record; an equal f replaces it with the new parent.
    if (old && g + h > old->F()) return true;
    WaySearchRecord* record = NewRecord();
    if (!record) return false;
    record->node = neighbour;
    record->parent = current;
    record->g = g;
    record->h = h;
    if (old) {
        Unlink(open_, old);
        // The flag is dropped so that InsertOpen sets it again for the new record.
        neighbour->flags &= ~WayNode::Open;
    }
    InsertOpen(record);
    return true;
}

WalkPath* WayFinder::FindPathBetweenNodes(WayNode* start, WayNode* goal) {
    // This clears the marks a previous search may have left.
    Clear();
    if (!graph_ || !start || !goal) return nullptr;
    actorCount_ = actors_ ? actors_(actorsOwner_, &actorPositions_) : 0;
    // A callback that leaves the pointer null counts as no actors.
    if (!actorPositions_) actorCount_ = 0;
    WaySearchRecord* first = NewRecord();
    if (!first) {
        TError::Raise(9, nullptr, nullptr, kSource, 1);
        return nullptr;
    }
    first->node = start;
    first->h = Distance3(goal->Position(), start->Position());
    InsertOpen(first);
    while (WaySearchRecord* current = open_.head) {
        Unlink(open_, current);
        Append(closed_, current);
        current->node->flags = (current->node->flags | WayNode::Closed) & ~WayNode::Open;
        // The goal is tested when it is expanded, not when it is offered, so a cheaper open route
        // to it is still taken first.
        if (current->node == goal) {
            WalkPath* path = BuildPath(current);
            // BuildPath reads the records, so Clear must come after it.
            Clear();
            return path;
        }
        const GrowArray<int32_t>& links = current->node->neighbours;
        for (int32_t i = 0; i < links.Count(); ++i) {
            WayNode* neighbour = graph_->GetNode(links[i]);
            // Closed nodes are never reopened, whatever their new cost.
            if (!neighbour || (neighbour->flags & WayNode::Closed)) continue;
            if (!Offer(current, neighbour, goal)) {
                TError::Raise(9, nullptr, nullptr, kSource, 2);
                Clear();
                return nullptr;
            }
        }
    }
    // The open list ran empty, so the goal cannot be reached from the start.
    Clear();
    return nullptr;
}

// The chain is counted, then filled from the end backward. For goal, b, start, the count is 3:
// goal goes to index 2, b to 1 and start to 0.
WalkPath* WayFinder::BuildPath(const WaySearchRecord* goal) {
    int32_t count = 0;
    for (const WaySearchRecord* r = goal; r; r = r->parent)
        ++count;
    auto path = std::make_unique<WalkPath>();
    if (!path || !path->SetPointCount(count)) {
        TError::Raise(9, nullptr, nullptr, kSource, 3);
        return nullptr;
    }
    for (const WaySearchRecord* r = goal; r; r = r->parent)
        path->PointAt(--count) = r->node->Position();
    // h is 0 at the goal node, so the cost equals g.
    path->cost = goal->g + goal->h;
    return path.release(); // the caller's
}
