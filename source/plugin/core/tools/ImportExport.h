// A layer stack with its mesh as a standalone JSON file, and such a file read back as the reference mesh
// (ReferenceMeshHolder) that a transfer can take its weights from.
//
// File: one object with "mesh" ({"triangles": vertex indices, three per triangle; "vertPositions": x, y,
// z per vertex, object space}), "influences" (the skin cluster's influence objects) and "layers" (the
// layer objects with their influence weights, mask and dq, parents before children, children in order;
// see JsonSerialization.h).
//
//   exportToJsonFile(manager, path): writes the manager's input mesh, its skin cluster's influences (none
//     without a skin cluster) and its layers. The text goes to a temporary file beside `path` that is
//     renamed onto `path` once complete, so `path` holds either its old content or the whole new file.
//     A failure (the folder does not exist, the disk is full) removes the temporary file and throws a
//     StatusException naming the path.
//   importJsonFileToReferenceMesh(holder, path): reads the file into a new mesh and layer stack that
//     replace the holder's. Returns the compact text {"influences": [...]} (the file's influence
//     objects); "" when the text is not JSON (the holder unchanged). A file that cannot be read, a
//     missing member or one of the wrong type ("mesh", "mesh.triangles", "mesh.vertPositions",
//     "influences", "layers", each layer's "id" and "parentId"), mesh arrays whose lengths are not
//     multiples of 3, a triangle naming a vertex that does not exist, an id used twice, a "parentId"
//     naming no layer earlier in the file, or a layer object the layer reader refuses: a StatusException
//     naming the file and the member, and the holder keeps its previous mesh and layers. Layer ids need
//     not ascend: a layer may be re-created under another id, and "parentId" is resolved through the
//     ids read from the file. Weights are repaired as the layer reader repairs them (weightSanitizing.h).
//   importJsonTextToReferenceMesh(holder, text, length, source): the same for text in memory; `source`
//     names it in messages.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <string>

class ReferenceMeshHolder;
class SkinLayerManager;

namespace ImportExport {

void exportToJsonFile(const SkinLayerManager& manager, const char* path);
std::string importJsonFileToReferenceMesh(ReferenceMeshHolder& holder, const char* path);
std::string importJsonTextToReferenceMesh(ReferenceMeshHolder& holder, const char* text, std::size_t length,
                                          const std::string& source);

} // namespace ImportExport
