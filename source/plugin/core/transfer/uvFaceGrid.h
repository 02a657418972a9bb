// Which faces of a mesh may hold a given UV: a uniform grid over the faces' UV bounding boxes, so that
// finding the face of a UV tests a handful of faces instead of every face of the mesh.
//
//   UvFaceGrid(uvCounts, uvIds, u, v)
//     The mesh's UV assignment as MFnMesh::getAssignedUVs and MFnMesh::getUVs give it: per face 0 (no
//     UVs) or its vertex count, then the UV ids of those face-vertices; the UV values. Faces without
//     UVs, with a UV id out of range or with a UV that is not a finite number are never candidates.
//   findFirst(u, v, test) -> bool
//     Calls test(face) for the candidate faces of (u, v), in ascending face order, until test returns
//     true; returns whether one did. A face is a candidate when (u, v) lies inside its UV bounding box
//     grown by padding() on every side. Ties: none; the order is the faces' order. So any per-face test
//     that can only succeed within padding() of the face's UV box gives, through findFirst, the same
//     face as a scan of all faces in order that stops at the first success. MItMeshPolygon::getPointAtUV
//     with tolerance 0 is such a test: it accepts UVs at most 1e-6 outside the face's UV triangles.
//     A UV that is not a finite number, or that lies outside every grown box, has no candidates.
//   Memory: about one cell per face with UVs, plus one entry per cell a face's grown box covers. A face
//     that covers more than MAX_CELLS_PER_FACE cells (a long or large UV face) is listed once among the
//     wide faces, which every lookup tests too; so there are at most MAX_CELLS_PER_FACE entries per face.
//   Threads: built once, then read-only; findFirst allocates nothing and may run on many threads at once.
#pragma once

#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transfer {

class UvFaceGrid {
public:
    static constexpr unsigned int MAX_CELLS_PER_FACE = 16;
    // The grown boxes' margin is this share of the largest UV coordinate's magnitude (at least 1).
    static constexpr double RELATIVE_PADDING = 1e-4;

    // No faces: every lookup has no candidates.
    UvFaceGrid() = default;
    UvFaceGrid(const MIntArray& uvCounts, const MIntArray& uvIds, const MFloatArray& u, const MFloatArray& v);

    template <typename Test> bool findFirst(float u, float v, Test test) const {
        unsigned int cell = 0;
        if (!findCell(u, v, cell)) {
            return false;
        }
        const std::uint32_t* inCell = cellFaces.data() + cellStarts[cell];
        const std::uint32_t* const inCellEnd = cellFaces.data() + cellStarts[cell + 1];
        const std::uint32_t* wide = wideFaces.data();
        const std::uint32_t* const wideEnd = wide + wideFaces.size();
        // Both lists ascend: merging them keeps the faces' order.
        while (inCell != inCellEnd || wide != wideEnd) {
            const bool takeCell = wide == wideEnd || (inCell != inCellEnd && *inCell < *wide);
            const std::uint32_t face = takeCell ? *inCell++ : *wide++;
            if (boxes[face].contains(u, v) && test(static_cast<int>(face))) {
                return true;
            }
        }
        return false;
    }

    double padding() const { return pad; }
    unsigned int cellCount() const { return columns * rows; }
    // Face entries of all cells plus the wide faces.
    std::size_t entryCount() const { return cellFaces.size() + wideFaces.size(); }
    std::size_t wideFaceCount() const { return wideFaces.size(); }

private:
    struct Box {
        // Empty (lo above hi) for a face that is never a candidate.
        double lo[2] = {1.0, 1.0};
        double hi[2] = {0.0, 0.0};

        bool isEmpty() const { return lo[0] > hi[0]; }
        bool contains(double u, double v) const {
            return u >= lo[0] && u <= hi[0] && v >= lo[1] && v <= hi[1];
        }
    };

    // The cell of a position inside the grid along one axis; monotonic in the position, so a UV inside a
    // box lands in a cell between the cells of the box's corners.
    unsigned int cellAlong(int axis, double position) const;
    bool findCell(double u, double v, unsigned int& cell) const;

    double pad = 0.0;
    Box bounds;
    double cellsPerUnit[2] = {0.0, 0.0};
    unsigned int columns = 0;
    unsigned int rows = 0;
    // Indexed by face.
    std::vector<Box> boxes;
    // Cell c lists the faces cellFaces[cellStarts[c] .. cellStarts[c + 1]), ascending.
    std::vector<std::size_t> cellStarts;
    std::vector<std::uint32_t> cellFaces;
    // Faces that cover more than MAX_CELLS_PER_FACE cells, ascending.
    std::vector<std::uint32_t> wideFaces;
};

} // namespace Transfer
