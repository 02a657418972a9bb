// The display mesh of the paint tool: while a mesh is painted its skinned shape is hidden and this
// temporary shape (node type "vlm2MeshDisplay") is drawn in its place, fed by the skin cluster's output
// geometry and coloured per vertex by the painted stack's weight display. Its compute refreshes the
// shared mesh cache (MeshCache::current); MeshDisplayDrawOverride draws from that cache.
//
// The node holds no data of its own: reading "fakeOutput" (the draw override does it on every draw
// update) pulls "referenceMesh" and hands it to the mesh cache. It lives only while its input is
// connected, can never be selected, and is never saved with anything the user cares about (its
// attributes are not storable).
//
// Main thread only, as the host calls nodes and draw overrides.
#pragma once

#include "core/paintcontext/MeshSelectionCache.h"

#include <maya/MObject.h>
#include <maya/MPxGeometryOverride.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MPxSurfaceShapeUI.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MeshDisplayNode : public MPxSurfaceShape {
public:
    static const MString NODENAME;               // "vlm2MeshDisplay"
    static const MTypeId NODEID;                 // 0x115A83
    static const MString kDrawDbClassification;  // "drawdb/geometry/vlm2MeshDisplay"
    static const MString DRAW_REGISTRANT_ID;     // "Velmora2"

    static MObject attrReferenceMesh; // "referenceMesh": the skin cluster's output mesh comes in here
    static MObject attrFakeOutput;    // "fakeOutput": read to evaluate the node

    static void* creator();
    static MStatus initialize();

    void postConstructor() override;
    // "fakeOutput": feeds the mesh cache from "referenceMesh"; every other plug succeeds doing nothing.
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    // The display mesh draws wherever the painted mesh is; it never frames or culls.
    bool isBounded() const override { return false; }
    bool evalNodeAffectsDrawDb(const MEvaluationNode&) override { return true; }
    // An evaluation means the mesh may have moved: the draw override fills its buffers again.
    MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode) override;
};

// The display mesh's user interface object: clicking never selects it, so clicks go to the paint tool.
class MeshDisplayNodeUI : public MPxSurfaceShapeUI {
public:
    static void* creator();
    bool select(MSelectInfo& selectInfo, MSelectionList& selectionList,
                MPointArray& worldSpaceSelectPoints) const override;
};

// Draws the display mesh from MeshCache::current with the colours of the painted stack's display: a
// wireframe item ("Velmora2preview_wireframe", edges) and a per-vertex coloured face item
// ("Velmora2preview_faces", triangles). Both are enabled only while a paint context is current, shows
// its display node and the mesh cache has points; the geometry is filled only then too. With "show
// selected vertices only" the lists are reduced to the selected part (MeshSelectionCache).
class MeshDisplayDrawOverride : public MHWRender::MPxGeometryOverride {
public:
    static const MString WIREFRAME_ITEM; // "Velmora2preview_wireframe"
    static const MString FACES_ITEM;     // "Velmora2preview_faces"

    static MHWRender::MPxGeometryOverride* creator(const MObject& object);

    explicit MeshDisplayDrawOverride(const MObject& object);

    MHWRender::DrawAPI supportedDrawAPIs() const override;
    bool hasUIDrawables() const override { return true; }
    // Reads "fakeOutput", which brings the mesh cache up to date, and recolours the display's dirty vertices.
    void updateDG() override;
    // Positions and colours are filled again only when all of them changed; otherwise the vertices that
    // moved or were recoloured are written into the kept buffers.
    bool isStreamDirty(const MHWRender::MVertexBufferDescriptor& descriptor) override;
    // Indices are given again when the mesh's topology or the drawn selection changed.
    bool isIndexingDirty(const MHWRender::MRenderItem& item) override;
    void updateRenderItems(const MDagPath& path, MHWRender::MRenderItemList& list) override;
    void populateGeometry(const MHWRender::MGeometryRequirements& requirements,
                          const MHWRender::MRenderItemList& renderItems, MHWRender::MGeometry& data) override;
    // The on-screen help of the current paint context.
    void addUIDrawables(const MDagPath& path, MHWRender::MUIDrawManager& drawManager,
                        const MHWRender::MFrameContext& frameContext) override;
    void cleanUp() override {}

    MObject node;
    // The selected part of the mesh, for "show selected vertices only".
    MeshSelectionCache selectionCache;

private:
    // What the indices were made from: the mesh cache's topology and the selection filter.
    struct IndexedTopology {
        uint64_t meshRevision = 0;
        bool selectedOnly = false;
        int32_t selectionRevision = 0;
        bool operator==(const IndexedTopology& other) const {
            return meshRevision == other.meshRevision && selectedOnly == other.selectedOnly &&
                   selectionRevision == other.selectionRevision;
        }
    };
    static IndexedTopology currentTopology();

    void fillGeometry(const MHWRender::MGeometryRequirements& requirements,
                      const MHWRender::MRenderItemList& renderItems, MHWRender::MGeometry& data);

    bool indexed = false;
    IndexedTopology indexedTopology;
};

// Creates the transform "Velmora2_temp_display" with a display node under it, its "referenceMesh" fed
// by element 0 of the skin cluster's "outputGeometry", and tells the user interface. A failure is
// reported and returned, leaving nothing behind.
MStatus createDisplayNode(const MObject& skinCluster, MObject& transform, MObject& displayNode);
