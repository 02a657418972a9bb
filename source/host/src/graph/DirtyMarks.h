// Marks on the stored positions of a node: a position marked dirty, and everything below it, is out of
// date. Shared by the node's storage (a new element of an out-of-date array starts dirty) and its dirty
// propagation.
#pragma once

#include <host/graph/Node.h>

#include <cstdint>

namespace host {

// Sets the mark of `tree` and of every position below it; `stamp` is the evaluation count when it was
// marked (see Node::markDirty), 0 when cleaned.
void setSubtreeDirty(DataTree& tree, bool dirty, std::uint64_t stamp);

} // namespace host
