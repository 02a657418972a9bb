// What is drawn over the scene's meshes in a view: primitives recorded through MUIDrawManager, and
// triangle, line and point batches handed over by host-side drawing code (a geometry override draws a
// mesh with its own colours through a TriangleBatch). The software renderer reads it; tests inspect it.
//
// 3D positions are world space. 2D positions (screenSpace) are port pixels, origin bottom-left, y up.
// Depth priority: below kOverlayDepthPriority a 3D primitive is hidden by nearer mesh surfaces (with
// a small bias, so that a curve lying on a surface shows); at kOverlayDepthPriority and above it is
// drawn on top of everything 3D. Triangle batches at depth priority 0 are surfaces like the meshes
// (nearest wins, a tie keeps what was drawn first); from 1 up to the overlay priority they get the same
// bias against what is already drawn (and write their depth), so faces drawn again over their own
// surface show; at the overlay priority and above they draw over everything drawn before them. 2D
// primitives are always on top, in the order they were recorded.
// Main thread only.
#pragma once

#include <maya/MColor.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr unsigned int kOverlayDepthPriority = 5;

// The state in force when a primitive was recorded. The line stipple follows OpenGL's: bit i of
// the pattern (lowest first) says whether the line is drawn along pixels [i*factor, (i+1)*factor) of
// every 16*factor.
struct DrawState {
    MColor color{1.0f, 1.0f, 1.0f, 1.0f};
    float lineWidth = 1.0f;
    unsigned int lineFactor = 1;
    std::uint16_t linePattern = 0xFFFF;
    unsigned int depthPriority = 0;
    float pointSize = 1.0f;
    unsigned int fontSize = 12;
};

enum class PrimitiveKind { Line, Circle, Point, Text, Rect };
enum class TextAlign { Left, Center, Right };

struct DrawPrimitive {
    PrimitiveKind kind = PrimitiveKind::Line;
    bool screenSpace = false; // 2D: positions in port pixels
    DrawState state;
    MPoint a;                 // line start; circle, rect and point centre; text anchor
    MPoint b;                 // line end
    MVector normal;           // 3D circle: its plane's normal; rect: its up direction
    double radius = 0.0;      // circle
    double scaleX = 0.0;      // rect: half its width, along the up vector's right side
    double scaleY = 0.0;      // rect: half its height, along the up vector
    bool filled = false;
    std::string text;
    TextAlign align = TextAlign::Left;
    unsigned int selectionName = 0; // of the drawable it belongs to
};

// Triangles with their own per-vertex positions (world space, xyz) and optionally colours (rgba
// 0..1, one per position); `indices` are triples into them. `lit` shades them with the headlight as
// the meshes are; unlit ones keep their colours. A batch that names the mesh shape it stands for
// (its full DAG path) replaces that shape's own grey surface.
struct TriangleBatch {
    std::vector<float> positions;
    std::vector<float> colors;
    std::vector<unsigned int> indices;
    bool lit = true;
    unsigned int depthPriority = 0;
    std::string replacesShape;
};

// Line segments: pairs of indices into world-space positions, drawn with one state (the colours,
// when given, one rgba per position, override the state's colour per segment start).
struct LineBatch {
    std::vector<float> positions;
    std::vector<float> colors;
    std::vector<unsigned int> indices;
    DrawState state;
};

// Points: indices into world-space positions, each drawn as a square of the state's point size (pixels)
// centred on it, depth-tested as 3D primitives are; the colours, when given, one rgba per position,
// override the state's colour per point.
struct PointBatch {
    std::vector<float> positions;
    std::vector<float> colors;
    std::vector<unsigned int> indices;
    DrawState state;
};

struct DrawList {
    std::vector<DrawPrimitive> primitives;
    std::vector<TriangleBatch> triangleBatches;
    std::vector<LineBatch> lineBatches;
    std::vector<PointBatch> pointBatches;

    void clear() {
        primitives.clear();
        triangleBatches.clear();
        lineBatches.clear();
        pointBatches.clear();
    }
    bool empty() const {
        return primitives.empty() && triangleBatches.empty() && lineBatches.empty() && pointBatches.empty();
    }
};

// Appends everything of `more` to `list`.
inline void appendDrawList(DrawList& list, const DrawList& more) {
    list.primitives.insert(list.primitives.end(), more.primitives.begin(), more.primitives.end());
    list.triangleBatches.insert(list.triangleBatches.end(), more.triangleBatches.begin(), more.triangleBatches.end());
    list.lineBatches.insert(list.lineBatches.end(), more.lineBatches.begin(), more.lineBatches.end());
    list.pointBatches.insert(list.pointBatches.end(), more.pointBatches.begin(), more.pointBatches.end());
}

} // namespace host
