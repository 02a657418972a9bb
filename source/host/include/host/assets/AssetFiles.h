// Rigged assets in and out of the scene through the Open Asset Import Library (assimp): FBX, glTF 2.0,
// COLLADA, DirectX .x, SMD, B3D, MS3D and whatever else it reads.
//
// Import builds, for each file: the joint hierarchy (the nodes that skin a mesh and their ancestors up to
// the node that holds the skeleton and the meshes), each joint named and parented as in the file and
// placed at its bind pose; each mesh under a transform of its own (points, polygons, the first UV set); a
// skinCluster for each skinned mesh with the file's weights and bind pre-matrices taken from the file's
// offset matrices (the skinned mesh's points are in world space, its transform at identity, so that the
// cluster's output at bind is the file's mesh). Unskinned meshes are plain meshes placed where the file
// puts them. What a rig does not carry (animations, materials, cameras, lights, morph targets, extra UV
// sets, vertex colours, point and line primitives) is dropped and named in a warning.
//
// Units: the scene works in centimetres. glTF and COLLADA scenes are in metres (COLLADA's unit is folded
// into metres by the reader) and are scaled by 100; FBX scenes by their unit scale factor (centimetres per
// file unit); other formats carry no unit and are taken as centimetres. Only positions scale: joints
// keep a scale of 1.
//
// The file is read into a scratch structure first; the scene changes only once that succeeded, and any
// failure while building takes back everything built. Names that clash with existing nodes are made
// unique as the host does for any new node; characters a node name cannot hold become '_'.
//
// Export writes the scene's skinned meshes (all of them, or those named) with their current skin
// cluster weights, the joints that influence them with their parents, at the bind pose the clusters
// hold (each joint where its bind pre-matrix puts it), in metres for glTF and centimetres for FBX.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

struct AssetImportSummary {
    unsigned int joints = 0;
    unsigned int meshes = 0;        // every mesh built, skinned or not
    unsigned int skinnedMeshes = 0;
    unsigned int vertices = 0;      // over all meshes built
    unsigned int influences = 0;    // non-zero weights over all skinned vertices
    double unitScale = 1.0;         // what positions were multiplied by to reach centimetres
    std::vector<std::string> dropped; // "3 animations", "2 cameras", ... in the order found
    std::vector<MObject> meshTransforms;
    std::vector<MObject> jointNodes;  // in the order built: parents before children
    std::vector<MObject> skinClusters;
};

// What an import added to the scene, to take it out again and put it back (the undo and redo of
// `file -import`). Undo removes every node the import made; redo brings the same nodes back with the
// values, weights and connections they had.
class HOST_EXPORT AssetImportEdit {
public:
    struct Modifiers;
    explicit AssetImportEdit(std::unique_ptr<Modifiers> modifiers);
    ~AssetImportEdit();
    AssetImportEdit(const AssetImportEdit&) = delete;
    AssetImportEdit& operator=(const AssetImportEdit&) = delete;

    MStatus undo();
    MStatus redo();

private:
    std::unique_ptr<Modifiers> modifiers_;
};

// Reads the file and adds its rig to the application's scene. Reports one line of what was imported and
// a warning for what was dropped. On failure the scene is as it was and the status says why. `edit`, when
// given, receives what takes the import back.
HOST_EXPORT MStatus importAsset(const std::string& path, AssetImportSummary* summary = nullptr,
                                std::unique_ptr<AssetImportEdit>* edit = nullptr);

// The export types: "glTF" (a .gltf and its .bin buffer beside it), "glb" (binary glTF) and "FBX"
// (ASCII FBX).
// False for an unknown name.
HOST_EXPORT bool assetExportTypeKnown(const std::string& typeName);
// Every export type name, for messages: "glTF, glb, FBX".
HOST_EXPORT std::string assetExportTypeNames();

// Writes the skinned meshes (transforms or shapes; every skinned mesh of the scene when `only` is
// empty). Fails when there is nothing skinned to write or the file cannot be written.
HOST_EXPORT MStatus exportAssets(const std::string& path, const std::string& typeName,
                                 const std::vector<MObject>& only = {});

} // namespace host
