// The mesh and layer stack read from a JSON file, held for the whole session so that a transfer can take
// its weights from them instead of from a mesh in the scene (the tools command names this stack
// "-reference-mesh-").
//
//   setMesh(vertices, triangles) -> MStatus
//     vertices: x, y, z per vertex; triangles: three vertex indices per triangle. Builds a triangle mesh
//     and a fresh, empty layer manager bound to it (its input mesh), which replaces the previous mesh and
//     manager and the layers in it. Refused with kInvalidParameter, nothing changed, when an array's
//     length is not a multiple of 3, a coordinate is not a finite single-precision number or a triangle
//     names a vertex that does not exist; when the host cannot build the mesh (a triangle naming one
//     vertex twice), its API error is reported and its status returned, nothing changed.
//   getManager(): the manager; null until a mesh is set, and after clear().
//   adopt(staged): takes the staged holder's mesh and manager (the staged holder is left empty), dropping
//     this holder's own. An import fills a staged holder and adopts it only once the whole file has been
//     read, so that a file refused halfway leaves the held mesh and layers as they were.
//   clear(): drops the mesh and the manager; the plug-in calls it when it unloads, so that no host
//     object outlives the module.
//   Threads: the host's main thread only.
#pragma once

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <memory>

class MDoubleArray;
class MIntArray;
class SkinLayerManager;

class ReferenceMeshHolder {
public:
    static ReferenceMeshHolder instance;

    ReferenceMeshHolder();
    ~ReferenceMeshHolder();
    ReferenceMeshHolder(const ReferenceMeshHolder&) = delete;
    ReferenceMeshHolder& operator=(const ReferenceMeshHolder&) = delete;

    MStatus setMesh(const MDoubleArray& vertices, const MIntArray& triangles);
    SkinLayerManager* getManager() const { return manager.get(); }
    void adopt(ReferenceMeshHolder& staged);
    void clear();

    // The mesh data object built by the last successful setMesh; null before.
    MObject mesh;

private:
    std::unique_ptr<SkinLayerManager> manager;
};
