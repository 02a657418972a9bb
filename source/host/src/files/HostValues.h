// Values of the host's ASCII scene files beyond those the scene holds directly: the shapes of the typed
// values a file may give (checked even when the value is only kept as text, so that a damaged file is
// refused with a reason), the host's face lists, and a mesh put together from the host's mesh
// statements (.vt points, .ed edges, .fc faces, .uvst UV sets, .pt tweaks).
#pragma once

#include <host/geometry/MeshGeometry.h>
#include <host/script/ScriptParser.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace files {

using ArgumentList = std::vector<script::Argument>;

// Checks that args[first...] are `elements` values of the type named after -type ("" for plain numbers
// and booleans): the count of numbers of a tuple or matrix (also the "xform" form), strings, counted
// arrays whose count matches, face lists, curves. Types it does not know (plug-in data) take anything.
bool checkValueShape(const std::string& typeName, const ArgumentList& args, std::size_t first,
                     unsigned int elements, std::string& error);

// A run of ints in a larger array.
struct IndexSpan {
    const int* first = nullptr;
    std::size_t size = 0;
    const int* begin() const { return first; }
    const int* end() const { return first + size; }
};

// The faces of a polyFaces value, in the order given, in flat arrays (a mesh may have a million faces):
// per face its edge indices (a negative one, -k-1, walks edge k backwards), whether it has holes and
// its UVs per UV set. The UVs given after a hole are the hole's (the mesh does not model holes) and are
// left out, so that a face's own UVs stay one per face-vertex. Both readers of the value (the
// statement parser and the quick reader of the file's text) build it through these calls.
class HostFaceList {
public:
    // The next face and its edges.
    void addFace(const std::vector<int>& edges);
    // A hole in the last face: the UVs after it are the hole's. False when there is no face yet.
    bool addHole();
    // UVs of the last face in UV set `uvSet`, after any it has there. False when there is no face yet.
    bool addUVs(int uvSet, const std::vector<int>& uvs);

    std::size_t size() const { return edgeEnds_.size(); }
    // All faces' edges together.
    std::size_t edgeCount() const { return edges_.size(); }
    IndexSpan edges(std::size_t face) const;
    bool hasHoles(std::size_t face) const;
    // The face's UVs in a set (none when it has none there).
    IndexSpan uvs(int uvSet, std::size_t face) const;

private:
    struct SetUVs {
        std::vector<int> values;
        // Per face up to the last one with UVs in the set: where its UVs start and end in `values`.
        std::vector<std::size_t> begins, ends;
    };
    std::vector<int> edges_;
    std::vector<std::size_t> edgeEnds_; // per face: where its edges end in edges_
    std::map<int, SetUVs> uvSets_;
    std::vector<std::size_t> facesWithHoles_; // in increasing order
    bool inHole_ = false;                     // the last entry was a hole's
};

// Reads a polyFaces value (f, h, mf, mh, mu, mc entries); there must be `faceCount` faces.
bool parsePolyFaces(const ArgumentList& args, std::size_t first, unsigned int faceCount, HostFaceList& faces,
                    std::string& error);

// The mesh statements of one mesh node, gathered while its block is read.
struct HostMeshParts {
    std::vector<float> points;      // .vt, three per vertex
    std::vector<char> pointGiven;   // which vertices .vt gave
    std::vector<float> tweaks;      // .pt, three per vertex
    std::vector<int> edges;         // .ed, two vertices per edge (the smoothing flag is not kept here)
    std::vector<char> edgeGiven;
    // .fc: the faces of each statement in the order read, with the index of its first face (a face
    // given again is the later statement's).
    std::vector<std::pair<std::size_t, HostFaceList>> faceRuns;
    std::size_t faceCount = 0;                                // one past the highest face index given
    std::map<unsigned int, std::string> uvSetNames;           // .uvst[i].uvsn
    std::map<unsigned int, std::vector<float>> uvSetPoints;   // .uvst[i].uvsp, two per UV
    bool any() const { return !points.empty() || !edges.empty() || !faceRuns.empty(); }
};

// The mesh the parts describe (UVs of the first UV set). Holes in faces are not modelled: `warning`
// says so and the face is kept without them (a mesh node written again while its faces are still the
// file's writes them as read). Fails with a reason for indices out of range or edges that
// do not join into a face loop. The parts are moved from.
bool assembleHostMesh(HostMeshParts&& parts, MeshArrays& arrays, std::string& warning, std::string& error);

} // namespace files
} // namespace host
