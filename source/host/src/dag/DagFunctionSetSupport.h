// What MDagPath, MFnDagNode and MFnTransform share: the scene they work in, and the check that opens
// most DAG function set calls.
#pragma once

#include <host/graph/Node.h>
#include <host/graph/Scene.h>

#include "graph/StatusReport.h"

#include <maya/MStatus.h>

#include <memory>

namespace host {

inline Scene& scene() {
    return currentScene();
}

} // namespace host

// Opens a call of a DAG function set: `node` is the DAG node the set is attached to; when there is none,
// the call reports kInvalidParameter and returns `result_on_failure`.
#define VLM_DAG_NODE_OR(result_on_failure)                                                                   \
    const std::shared_ptr<host::Node> node = host::nodeOf(object_);                                          \
    if (node == nullptr || !node->isDag()) {                                                                 \
        host::report(status, MStatus::kInvalidParameter);                                                    \
        return result_on_failure;                                                                            \
    }                                                                                                        \
    host::report(status, MStatus::kSuccess);

