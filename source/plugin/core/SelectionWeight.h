// How much each vertex of a mesh is selected: 1 for a selected vertex, the soft-selection falloff for a
// partly selected one, 0 for an unselected one. Painting, flooding and the weight tools scale their effect
// by it.
//
// The weights are read from the host's rich selection: its selection list (soft-selection weights when
// soft selection is on) and its symmetry list (the mirrored counterparts), a vertex named more than once
// keeping its largest weight. Vertex, edge and face components of the given mesh count; every other item
// is ignored without a message. When no component of the mesh is selected (nothing, only objects, only
// components of other meshes), no array is kept and every vertex weighs 1.
//
// Threads: init runs on the main thread; afterwards the object is only read, and vertWeight may be called
// from parallel tasks.
#pragma once

#include "core/simpleBuffer.h"
#include "core/utils.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnComponent.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshEdge.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItSelectionList.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>

#include <cstdint>

class SelectionWeight {
public:
    // One weight in [0, 1] per mesh vertex; empty: every vertex weighs 1.
    SimpleBuffer<float> weights;
    // Changes on every init (a process-wide counter, never repeated), so that caches built from the
    // weights know when to rebuild; 0 before the first init.
    int32_t revision = 0;

    // Reads the current rich selection for `mesh` (a mesh shape).
    void init(const MObject& mesh);

    bool allVerts() const { return weights.empty(); }
    // The vertex must be below the mesh's vertex count when a selection is held.
    float vertWeight(unsigned int vertex) const { return allVerts() ? 1.0f : *weights.get(vertex); }
    // Every weight, widened; empty when every vertex weighs 1.
    void getWeights(MDoubleArray& out) const;
};

// The weight of the index-th element of a component: its soft-selection falloff, or 1 when the component
// carries no weights.
float getComponentWeight(const MFnComponent& component, int index);

// Merges the vertices a selection list names on `mesh` into `weights`: the first one sizes the array to the
// mesh's vertex count with every vertex at 0; each vertex then keeps the largest weight it was given.
// A vertex index outside the array is skipped, never written.
void addWeightFromSelectionList(SimpleBuffer<float>& weights, const MObject& mesh,
                                const MSelectionList& list);

// Calls visitor(int vertex, float weight) for every vertex that a vertex, edge or face component of `mesh`
// in the list names: a vertex with its element's weight, both ends of an edge and every corner of a face
// with the edge's or face's weight. Items of other nodes, and objects without components, are skipped; so
// are elements beyond the mesh (a component left from an older topology, or made by a script), as if
// they were not selected.
template <typename Visitor>
void iterateSelectionList(const MObject& mesh, const MSelectionList& list, Visitor visitor) {
    for (MItSelectionList item(list); !item.isDone(); item.next()) {
        MDagPath path;
        MObject component;
        if (!item.getDagPath(path, component) || !Utils::saferExtendToShape(path) || !(path.node() == mesh)) {
            continue;
        }
        if (!item.hasComponents() || component.isNull()) {
            continue;
        }
        MStatus status;
        const MFnSingleIndexedComponent elements(component, &status);
        MIntArray indices;
        if (!status || !elements.getElements(indices)) {
            continue;
        }
        const unsigned int count = indices.length();

        if (component.hasFn(MFn::kMeshVertComponent)) {
            const int vertexCount = MFnMesh(path).numVertices();
            for (unsigned int k = 0; k < count; k++) {
                if (indices[k] >= 0 && indices[k] < vertexCount) {
                    visitor(indices[k], getComponentWeight(elements, static_cast<int>(k)));
                }
            }
        } else if (component.hasFn(MFn::kMeshEdgeComponent)) {
            MItMeshEdge edges(path);
            int previous = 0;
            for (unsigned int k = 0; k < count; k++) {
                if (edges.setIndex(indices[k], previous)) {
                    const float weight = getComponentWeight(elements, static_cast<int>(k));
                    visitor(edges.index(0), weight);
                    visitor(edges.index(1), weight);
                }
            }
        } else if (component.hasFn(MFn::kMeshPolygonComponent)) {
            // The face's own corners: a selected face selects the vertices it is made of, as the host's
            // soft selection also starts from them.
            MItMeshPolygon faces(path);
            MIntArray corners;
            int previous = 0;
            for (unsigned int k = 0; k < count; k++) {
                if (faces.setIndex(indices[k], previous) && faces.getVertices(corners)) {
                    const float weight = getComponentWeight(elements, static_cast<int>(k));
                    for (unsigned int c = 0; c < corners.length(); c++) {
                        visitor(corners[c], weight);
                    }
                }
            }
        }
    }
}
