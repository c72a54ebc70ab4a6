/*
 * Owns the way nodes in an array whose positions serve as their identities. AddLine maps each end
 * through NodeAt, which reuses the nearest node within the merge distance or appends a new one. It
 * then links the two nodes to each other by index. NearestNode and IndexOf are linear scans, and
 * Reset drops every node.
 */
#include "WayGraph.h"

#include "WalkPath.h"

#include "foundation/TError.h"

#include <memory>

namespace {

const char* const kSource = "Int\\All\\Source\\WayGraph";

// The squared distance orders nodes the same way as the distance, without a square root.
float SquaredDistance(const WayNode& n, const Point3D& p) {
    const float dx = n.x - p.x, dy = n.y - p.y, dz = n.z - p.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

WayGraph::WayGraph() {
    nodes_.Reserve(500);
}

WayGraph::~WayGraph() = default;

void WayGraph::Reset() {
    nodes_.Clear();
}

WayNode* WayGraph::NearestNode(const Point3D& p) const {
    WayNode* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < nodes_.Count(); ++i) {
        const float d = SquaredDistance(*nodes_[i], p);
        // `!best` takes the first node; the strict comparison keeps the first of equally near
        // nodes.
        if (!best || d < bestDistance) {
            best = nodes_[i];
            bestDistance = d;
        }
    }
    return best;
}

WayNode* WayGraph::GetNode(int32_t index) const {
    // Out-of-range indices, -1 included, give null, which the search skips.
    return index >= 0 && index < nodes_.Count() ? nodes_[index] : nullptr;
}

int32_t WayGraph::IndexOf(const WayNode* node) const {
    for (int32_t i = 0; i < nodes_.Count(); ++i)
        if (nodes_[i] == node) return i;
    return -1;
}

// A repeated index is ignored; a failed push raises an error and leaves the list unchanged.
void WayGraph::LinkNode(WayNode* node, int32_t index) {
    if (!node) return;
    for (int32_t i = 0; i < node->neighbours.Count(); ++i)
        if (node->neighbours[i] == index) return;
    if (!node->neighbours.Push(index)) TError::Raise(9, nullptr, nullptr, kSource, 1);
}

// The node within the merge distance of `p` (the distance itself still
// merges), or a new one there.
WayNode* WayGraph::NodeAt(const Point3D& p) {
    WayNode* nearest = NearestNode(p);
    // A node at (1, 0, 0) absorbs p = (1.0005, 0, 0), since 0.0005 is within 0.001.
    if (nearest && Distance3(nearest->Position(), p) <= kMergeDistance) return nearest;
    auto fresh = std::make_unique<WayNode>();
    WayNode* node = fresh.get();
    if (!nodes_.Adopt(fresh)) {
        TError::Raise(9, nullptr, nullptr, kSource, 2);
        return nullptr;
    }
    node->x = p.x;
    node->y = p.y;
    node->z = p.z;
    return node;
}

// Ends within the merge distance of each other share one node, which is then linked to itself.
void WayGraph::AddLine(const Point3D& a, const Point3D& b) {
    WayNode* nodeA = NodeAt(a);
    WayNode* nodeB = NodeAt(b);
    if (!nodeA || !nodeB) return;
    LinkNode(nodeA, IndexOf(nodeB));
    LinkNode(nodeB, IndexOf(nodeA));
}
