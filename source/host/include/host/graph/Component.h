// Components: a set of elements (vertices, edges or faces) of one mesh, as selections and the
// skin cluster's weight functions pass them around. Elements are kept sorted and unique; a component
// may carry one weight per element (a soft selection's falloff).
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Object.h>

#include <maya/MTypes.h>

#include <vector>

namespace host {

struct ComponentWeight {
    float influence = 1.0f;
    float seam = 0.0f;
};

class HOST_EXPORT ComponentObject : public Object {
public:
    explicit ComponentObject(MFn::Type type) : type(type) {}
    MFn::Type apiType() const override { return type; }

    // Adds an element if it is not there yet (with weight 1 when the component has weights) and
    // returns its position in the sorted list.
    int addElement(int element);
    // Position of an element in the list, -1 when absent.
    int find(int element) const;
    // The elements 0 .. count - 1: a whole mesh's vertices, edges or faces.
    void setComplete(int count);
    // Gives every element a weight (1 by default) so that single weights can then be set.
    void ensureWeights();

    MFn::Type type;
    std::vector<int> elements;            // sorted, unique
    std::vector<ComponentWeight> weights; // empty, or one per element
    int completeCount = -1;               // element count of a complete component, -1 otherwise
};

} // namespace host
