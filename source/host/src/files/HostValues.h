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
#include <vector>

namespace host {
namespace files {

using ArgumentList = std::vector<script::Argument>;

// Checks that args[first...] are `elements` values of the type named after -type ("" for plain numbers
// and booleans): the count of numbers of a tuple or matrix (also the "xform" form), strings, counted
// arrays whose count matches, face lists, curves. Types it does not know (plug-in data) take anything.
bool checkValueShape(const std::string& typeName, const ArgumentList& args, std::size_t first,
                     unsigned int elements, std::string& error);

// One face of a polyFaces value: edge indices (a negative one, -k-1, walks edge k backwards), the holes
// in it and its UVs per UV set (those given after a hole are the hole's, not kept here).
struct HostFace {
    std::vector<int> edges;
    std::vector<std::vector<int>> holes;
    std::map<int, std::vector<int>> uvs;
};

// Reads a polyFaces value (f, h, mf, mh, mu, mc entries); there must be `faceCount` faces.
bool parsePolyFaces(const ArgumentList& args, std::size_t first, unsigned int faceCount,
                    std::vector<HostFace>& faces, std::string& error);

// The mesh statements of one mesh node, gathered while its block is read.
struct HostMeshParts {
    std::vector<float> points;      // .vt, three per vertex
    std::vector<char> pointGiven;   // which vertices .vt gave
    std::vector<float> tweaks;      // .pt, three per vertex
    std::vector<int> edges;         // .ed, two vertices per edge (the smoothing flag is not kept here)
    std::vector<char> edgeGiven;
    std::vector<HostFace> faces;    // .fc by face index
    std::vector<char> faceGiven;
    std::map<unsigned int, std::string> uvSetNames;           // .uvst[i].uvsn
    std::map<unsigned int, std::vector<float>> uvSetPoints;   // .uvst[i].uvsp, two per UV
    bool any() const { return !points.empty() || !edges.empty() || !faces.empty(); }
};

// The mesh the parts describe (UVs of the first UV set). Holes in faces are not modelled: `warning`
// says so and the face is kept without them (a mesh node written again while its faces are still the
// file's writes them as read). Fails with a reason for indices out of range or edges that
// do not join into a face loop.
bool assembleHostMesh(const HostMeshParts& parts, MeshArrays& arrays, std::string& warning, std::string& error);

} // namespace files
} // namespace host
