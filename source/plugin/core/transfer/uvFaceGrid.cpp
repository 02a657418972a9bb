/*
 * Builds the grid in one pass of setup and answers which cell a UV falls in. The constructor
 * computes a box per face, grows the boxes by a common margin, picks a grid size from their joint
 * bounds and then packs the face lists of all cells into one array. cellAlong serves both the
 * building and the lookup, so a face is filed under the same cells that findCell later computes.
 * If no face has usable UVs, the grid keeps zero columns and lookups end in findCell.
 */
#include "core/transfer/uvFaceGrid.h"

#include <algorithm>
#include <cmath>

namespace Transfer {

namespace {

// The UV box of one face, or an empty box when the face has no usable UVs.
template <typename Box>
Box faceBox(const MIntArray& uvIds, unsigned int first, unsigned int count, const MFloatArray& u,
            const MFloatArray& v) {
    Box box;
    if (count == 0) {
        return box;
    }
    double lo[2] = {INFINITY, INFINITY};
    double hi[2] = {-INFINITY, -INFINITY};
    for (unsigned int k = first; k < first + count; ++k) {
        const int id = uvIds[k];
        // One bad id rejects the whole face, because a box around the remaining corners could be
        // too small.
        if (id < 0 || static_cast<unsigned int>(id) >= u.length() ||
            static_cast<unsigned int>(id) >= v.length()) {
            return Box();
        }
        const double position[2] = {u[static_cast<unsigned int>(id)], v[static_cast<unsigned int>(id)]};
        for (int axis = 0; axis < 2; ++axis) {
            // Has to be tested explicitly: std::min and std::max, called in this argument order,
            // would skip a NaN and leave a box made from the other corners.
            if (!std::isfinite(position[axis])) {
                return Box();
            }
            lo[axis] = std::min(lo[axis], position[axis]);
            hi[axis] = std::max(hi[axis], position[axis]);
        }
    }
    std::copy(lo, lo + 2, box.lo);
    std::copy(hi, hi + 2, box.hi);
    return box;
}

} // namespace

UvFaceGrid::UvFaceGrid(const MIntArray& uvCounts, const MIntArray& uvIds, const MFloatArray& u,
                       const MFloatArray& v) {
    const unsigned int faceCount = uvCounts.length();
    boxes.resize(faceCount);

    // The faces' boxes, and the largest coordinate, which sets the margin.
    double largest = 1.0;
    unsigned int mappedFaces = 0;
    unsigned int first = 0;
    for (unsigned int face = 0; face < faceCount; ++face) {
        const int count = uvCounts[face];
        // Added as std::size_t so that the sum cannot wrap around in unsigned int and pass the
        // check.
        if (count < 0 || std::size_t(first) + static_cast<std::size_t>(count) > uvIds.length()) {
            break; // a damaged list: this face and the ones after it are never candidates
        }
        boxes[face] = faceBox<Box>(uvIds, first, static_cast<unsigned int>(count), u, v);
        // Advances for rejected faces too, since the next face's ids start after this one's.
        first += static_cast<unsigned int>(count);
        if (!boxes[face].isEmpty()) {
            ++mappedFaces;
            for (int axis = 0; axis < 2; ++axis) {
                largest = std::max({largest, std::abs(boxes[face].lo[axis]), std::abs(boxes[face].hi[axis])});
            }
        }
    }
    // columns is still 0 here, which findCell tests before anything reads the empty cellStarts.
    if (mappedFaces == 0) {
        return;
    }

    pad = RELATIVE_PADDING * largest;
    // The default box (lo 1, hi 0) would distort the result: with faces only between 2 and 3, the
    // lower bound would stay at 1.
    bounds.lo[0] = bounds.lo[1] = INFINITY;
    bounds.hi[0] = bounds.hi[1] = -INFINITY;
    for (Box& box : boxes) {
        // Growing an empty box would stretch the bounds, and a large enough margin would even turn
        // it into a real one.
        if (box.isEmpty()) {
            continue;
        }
        for (int axis = 0; axis < 2; ++axis) {
            box.lo[axis] -= pad;
            box.hi[axis] += pad;
            bounds.lo[axis] = std::min(bounds.lo[axis], box.lo[axis]);
            bounds.hi[axis] = std::max(bounds.hi[axis], box.hi[axis]);
        }
    }

    // About one cell per mapped face, shaped like the UV area (the margin keeps both sides positive).
    const double width = bounds.hi[0] - bounds.lo[0];
    const double height = bounds.hi[1] - bounds.lo[1];
    // For 100 mapped faces on an area 2 wide and 1 high, sqrt(200) rounds to 14 columns, and 100 /
    // 14 gives 7 rows, so 98 cells. The clamp keeps columns between 1 and the number of mapped
    // faces.
    const double wanted = std::round(std::sqrt(static_cast<double>(mappedFaces) * width / height));
    columns = static_cast<unsigned int>(std::clamp(wanted, 1.0, static_cast<double>(mappedFaces)));
    rows = std::max(1u, mappedFaces / columns);
    cellsPerUnit[0] = columns / width;
    cellsPerUnit[1] = rows / height;

    // Two passes over the faces: count the entries of every cell, then fill them in face order.
    std::vector<std::size_t> counts(static_cast<std::size_t>(columns) * rows + 1, 0);
    auto forEachCellOf = [this](const Box& box, auto visit) {
        const unsigned int c0 = cellAlong(0, box.lo[0]), c1 = cellAlong(0, box.hi[0]);
        const unsigned int r0 = cellAlong(1, box.lo[1]), r1 = cellAlong(1, box.hi[1]);
        for (unsigned int r = r0; r <= r1; ++r) {
            for (unsigned int c = c0; c <= c1; ++c) {
                visit(r * columns + c);
            }
        }
    };
    auto isWide = [this](const Box& box) {
        const std::size_t covered =
            static_cast<std::size_t>(cellAlong(0, box.hi[0]) - cellAlong(0, box.lo[0]) + 1) *
            (cellAlong(1, box.hi[1]) - cellAlong(1, box.lo[1]) + 1);
        return covered > MAX_CELLS_PER_FACE;
    };
    for (unsigned int face = 0; face < faceCount; ++face) {
        const Box& box = boxes[face];
        if (box.isEmpty()) {
            continue;
        }
        if (isWide(box)) {
            wideFaces.push_back(face);
        } else {
            // Counted one place further on, so that the running sum below turns counts into start
            // offsets: cells with 2, 0 and 3 entries give 0, 2, 0, 3 and then 0, 2, 2, 5.
            forEachCellOf(box, [&](unsigned int cell) { ++counts[cell + 1]; });
        }
    }
    for (std::size_t cell = 1; cell < counts.size(); ++cell) {
        counts[cell] += counts[cell - 1];
    }
    // Copied before the fill, because the second pass advances counts as the write position of
    // each cell.
    cellStarts = counts;
    cellFaces.resize(cellStarts.back());
    for (unsigned int face = 0; face < faceCount; ++face) {
        const Box& box = boxes[face];
        // Must select exactly the faces counted in the first pass; an extra one would write into
        // another cell's entries.
        if (!box.isEmpty() && !isWide(box)) {
            forEachCellOf(box, [&](unsigned int cell) { cellFaces[counts[cell]++] = face; });
        }
    }
}

unsigned int UvFaceGrid::cellAlong(int axis, double position) const {
    const unsigned int limit = axis == 0 ? columns : rows;
    // position >= bounds.lo, so the truncation is a floor.
    const double cell = (position - bounds.lo[axis]) * cellsPerUnit[axis];
    // The upper edge belongs to the last cell. With 4 columns over 0 to 2, position 1.3 gives cell
    // 2, while 2.0 gives 4 and is lowered to 3. The limit must be at least 1, or limit - 1 wraps
    // around.
    return std::min(static_cast<unsigned int>(cell), limit - 1);
}

bool UvFaceGrid::findCell(double u, double v, unsigned int& cell) const {
    if (columns == 0 || !bounds.contains(u, v)) {
        return false; // also when u or v is not a number
    }
    // Row by row, the same numbering the constructor uses to fill the cells.
    cell = cellAlong(1, v) * columns + cellAlong(0, u);
    return true;
}

} // namespace Transfer
