// Draws a view into an RGBA8 picture without a GPU, and writes pictures as PNG files.
//
// What is drawn, in order: a dark grey gradient background; every visible mesh shape (its own and its
// ancestors' "visibility" on, not an intermediate object; its output geometry placed in the world by
// its DAG path) unless a triangle batch replaces it, and the draw list's triangle batches, both with
// a z-buffer, a neutral grey (batches: their colours), lit by a headlight (two-sided lambert against
// the view direction, flat per triangle or smooth per vertex); then the draw list's line batches, point
// batches and 3D primitives (hidden by nearer surfaces below the overlay depth priority, on top at or
// above it; they do not write depth); then 2D primitives on top. See host/viewport/DrawList.h.
//
// Pixels: the picture's rows run top to bottom as in the file, so port pixel (x, y) (origin bottom
// left) is row height - 1 - y; RgbaImage::portPixel does that. Every pixel is sampled at its centre.
// Text: a 5 x 7 bitmap font for printable ASCII (other characters draw as '?') in 6 x 8 cells,
// scaled by max(1, (fontSize + 2) / 7) pixels; the anchor is the bottom of the glyphs, at the left
// edge, the centre or the right edge of the line by the alignment.
// Main thread only; the scene is read, never changed.
#pragma once

#include <host/values/HostExport.h>

#include <host/viewport/Camera.h>
#include <host/viewport/DrawList.h>
#include <host/viewport/View.h>

#include <maya/MStatus.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class Scene;

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4, rows top first

    std::array<std::uint8_t, 4> portPixel(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
};

HOST_EXPORT RgbaImage renderView(Scene& scene, const ViewProjection& projection, const DrawList& drawables,
                                 Shading shading);

// Appends the world points of every drawn mesh (the meshes renderView draws) to `points`.
HOST_EXPORT void appendDrawnMeshPoints(Scene& scene, std::vector<MPoint>& points);
// The smallest sphere about the centre of the points' bounding box. False for no points.
HOST_EXPORT bool boundingSphere(const std::vector<MPoint>& points, MPoint& centre, double& radius);
// boundingSphere of the drawn meshes' points. False when no mesh would be drawn.
HOST_EXPORT bool drawnMeshBounds(Scene& scene, MPoint& centre, double& radius);

// The port-pixel box [left, right) x [bottom, top) that a line of text covers.
struct TextBox {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
};
HOST_EXPORT TextBox textBox(const std::string& text, unsigned int fontSize, TextAlign align, double x,
                            double y);

// The picture as the bytes of a PNG file; false (bytes empty) for an empty picture or a failed encoding.
HOST_EXPORT bool encodePng(const RgbaImage& image, std::string& bytes);

// Writes the picture to `path` through a temporary file beside it that is renamed into place, so a
// failed write leaves neither a half picture nor the temporary file. Fails with a message (in the log
// and the status) when the folder does not exist or the file cannot be written.
HOST_EXPORT MStatus writePng(const RgbaImage& image, const std::string& path);

} // namespace host
