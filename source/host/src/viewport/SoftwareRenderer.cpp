// The software renderer: clip-space transform per vertex, near-plane clipping, then triangles scanned
// over their screen bounding box with edge functions (set up once per triangle, stepped per pixel),
// perspective-correct depth and colours through 1/w. Depth is the distance along the view axis.
#include <host/viewport/SoftwareRenderer.h>

#include <host/dag/BuiltInNodes.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <maya/MDagPath.h>

#include "viewport/BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace host {

namespace {

// Grey given to meshes, and to batches that carry no full set of vertex colours.
constexpr float kBaseGrey = 0.6f;
// Ambient and diffuse add up to 1, so a surface facing the eye keeps its full colour and one seen
// edge-on drops to a fifth of it.
constexpr float kAmbient = 0.2f;
constexpr float kDiffuse = 0.8f;
// A 3D drawable passes the depth test when it lies no farther behind the surface than this share of
// its distance: a curve drawn on a surface shows through the surface's own triangles.
constexpr double kDrawableDepthBias = 2.0e-3;
// Shared by the outline and the filled fan of 3D circles; 2D circles choose their segment count
// from the radius instead.
constexpr int kCircleSegments = 64;

// Channels are nominally 0 to 1 but are not limited here; the clamping happens when a pixel is
// written, in toByte() or blend().
struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

Colour colourOf(const MColor& c) {
    return {c.r, c.g, c.b, c.a};
}

// A vertex in clip space (x, y, w) with its distance along the view axis, colour and shading.
struct ClipVertex {
    // There is no z: the near-plane test and the depth buffer both use `depth`, which stays
    // separate from `w` because an orthographic view fixes `w` at 1.
    double x = 0.0, y = 0.0, w = 1.0, depth = 0.0;
    // `shade` is kept apart from the colour until toScreen() multiplies it into red, green and
    // blue; alpha is never shaded.
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f, shade = 1.0f;
};

// Used before the division by w, where every attribute still varies linearly along an edge, so a
// cut at the near plane gets exact values. t = 0 gives p and t = 1 gives q.
ClipVertex lerp(const ClipVertex& p, const ClipVertex& q, double t) {
    const auto mix = [t](double u, double v) { return u + (v - u) * t; };
    const auto mixf = [t](float u, float v) { return static_cast<float>(u + (v - u) * t); };
    ClipVertex v;
    v.x = mix(p.x, q.x);
    v.y = mix(p.y, q.y);
    v.w = mix(p.w, q.w);
    v.depth = mix(p.depth, q.depth);
    v.r = mixf(p.r, q.r);
    v.g = mixf(p.g, q.g);
    v.b = mixf(p.b, q.b);
    v.a = mixf(p.a, q.a);
    v.shade = mixf(p.shade, q.shade);
    return v;
}

// Screen position and the attributes divided by w, which interpolate linearly across the screen.
struct ScreenVertex {
    // The defaults describe an undistorted 2D point: line2d() sets just x and y and leaves the
    // rest, as its segments are drawn without a depth test.
    double x = 0.0, y = 0.0, invW = 1.0, depthW = 0.0;
    float rW = 0.0f, gW = 0.0f, bW = 0.0f, aW = 0.0f;
};

// A batch's or a mesh's vertices in clip space and on the screen, each projected once rather than once
// per triangle corner. `front` marks the vertices on or beyond the near plane, whose screen position is
// valid; triangles and segments touching any other vertex take the clipping path. Reused from mesh to
// mesh within a render.
struct VertexTable {
    // The three arrays run in parallel under one vertex index. The caller fills `clip`, then
    // Canvas::project() sizes and fills the other two.
    std::vector<ClipVertex> clip;
    std::vector<ScreenVertex> screen;
    std::vector<std::uint8_t> front;
};

// Write: nearest wins and writes its depth. TestOnly: passes within the bias behind what is drawn,
// writes nothing. BiasedWrite: passes as TestOnly and writes its depth where it is nearer. None: always.
enum class DepthMode { Write, TestOnly, BiasedWrite, None };

// Owns the depth buffer and writes into an image it does not own. Coordinates are port pixels with
// y growing upwards, while the image rows are stored top first; index() makes that turn.
class Canvas {
public:
    // The image must already have its size and pixel storage, and both arguments must outlive the
    // canvas, which keeps references. Depth starts at infinity so that the first surface within
    // the far plane wins at any pixel.
    Canvas(const ViewProjection& projection, RgbaImage& image)
        : projection_(projection), image_(image), width_(image.width), height_(image.height),
          far_(projection.settings().farClipPlane),
          depth_(static_cast<std::size_t>(width_) * height_, std::numeric_limits<float>::infinity()) {}

    int width() const { return width_; }
    int height() const { return height_; }

    // Points are row vectors, so the translation sits in row 3 of the view matrix. Only the two
    // diagonal scale entries of the projection are read.
    ClipVertex toClip(double x, double y, double z) const {
        const MMatrix& v = projection_.viewMatrix();
        const MMatrix& p = projection_.projectionMatrix();
        const double cx = x * v[0][0] + y * v[1][0] + z * v[2][0] + v[3][0];
        const double cy = x * v[0][1] + y * v[1][1] + z * v[2][1] + v[3][1];
        const double cz = x * v[0][2] + y * v[1][2] + z * v[2][2] + v[3][2];
        ClipVertex out;
        out.x = cx * p[0][0];
        out.y = cy * p[1][1];
        // The camera looks down its negative z axis: a point at camera z = -5 lies at depth 5.
        out.depth = -cz;
        // A perspective view divides by the distance, an orthographic one by 1, which leaves
        // toScreen() the same for both.
        out.w = projection_.orthographic() ? 1.0 : -cz;
        return out;
    }

    // Quick rejection of a triangle lying wholly beyond one screen border. It also holds for
    // corners behind the eye, where w is negative, because x > w and x < -w are each half-spaces:
    // three corners inside one keep the whole triangle inside. Corners beyond different borders
    // prove nothing, so such a triangle goes on to the fill.
    bool outsideSameSide(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) const {
        const auto beyond = [](double v, double w) { return v > w ? 1 : (v < -w ? -1 : 0); };
        const int ax = beyond(a.x, a.w), bx = beyond(b.x, b.w), cx = beyond(c.x, c.w);
        const int ay = beyond(a.y, a.w), by = beyond(b.y, b.w), cy = beyond(c.y, c.w);
        return (ax != 0 && ax == bx && ax == cx) || (ay != 0 && ay == by && ay == cy);
    }

    // Needs a w other than zero, which is why callers clip or test against the near plane first.
    // With a width of 200, x = 1 and w = 2 give (0.5 + 1) * 0.5 * 200 = pixel 150.
    ScreenVertex toScreen(const ClipVertex& v) const {
        ScreenVertex s;
        s.invW = 1.0 / v.w;
        s.x = (v.x * s.invW + 1.0) * 0.5 * width_;
        s.y = (v.y * s.invW + 1.0) * 0.5 * height_;
        s.depthW = v.depth * s.invW;
        // Shading is baked into the colour here, so a vertex's `shade` has to be final before it
        // is projected.
        s.rW = static_cast<float>(v.r * v.shade * s.invW);
        s.gW = static_cast<float>(v.g * v.shade * s.invW);
        s.bW = static_cast<float>(v.b * v.shade * s.invW);
        s.aW = static_cast<float>(v.a * s.invW);
        return s;
    }

    // Clips the triangle at the near plane and fills what is left.
    void triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, DepthMode mode, double bias) {
        if (outsideSameSide(a, b, c)) {
            return;
        }
        const double nearPlane = projection_.settings().nearClipPlane;
        if (a.depth >= nearPlane && b.depth >= nearPlane && c.depth >= nearPlane) {
            fill(toScreen(a), toScreen(b), toScreen(c), mode, bias);
            return;
        }
        // Cutting a triangle with one plane leaves at most four corners.
        ClipVertex polygon[4];
        int count = 0;
        const ClipVertex* corners[3] = {&a, &b, &c};
        // Walks the edges in order, keeping each corner in front of the plane and adding a point
        // where an edge crosses it. With the plane at 1 and depths 2, 2 and 0, it yields a, b, the
        // midpoint of b-c and the midpoint of c-a: four corners.
        for (int i = 0; i < 3; ++i) {
            const ClipVertex& p = *corners[i];
            const ClipVertex& q = *corners[(i + 1) % 3];
            const bool pIn = p.depth >= nearPlane;
            const bool qIn = q.depth >= nearPlane;
            if (pIn) {
                polygon[count++] = p;
            }
            if (pIn != qIn) {
                // One end is in front and the other is not, so the depths differ and the divisor
                // cannot be zero.
                polygon[count++] = lerp(p, q, (nearPlane - p.depth) / (q.depth - p.depth));
            }
        }
        // Fans the polygon out from its first corner: three corners give one triangle, four give
        // two, and none (all behind the plane) skips the loop.
        for (int i = 1; i + 1 < count; ++i) {
            fill(toScreen(polygon[0]), toScreen(polygon[i]), toScreen(polygon[i + 1]), mode, bias);
        }
    }

    // Fills the table's screen positions from its clip vertices (set by the caller).
    void project(VertexTable& table) const {
        const double nearPlane = projection_.settings().nearClipPlane;
        const std::size_t count = table.clip.size();
        table.screen.resize(count);
        table.front.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const bool front = table.clip[i].depth >= nearPlane;
            // A vertex behind the plane keeps whatever screen position an earlier use of the table
            // left there, so `front` must be checked before `screen` is read.
            table.front[i] = front ? 1 : 0;
            if (front) {
                table.screen[i] = toScreen(table.clip[i]);
            }
        }
    }

    // triangle() for corners of a projected table; `shade` scales the colours (flat lighting). A
    // triangle wholly in front of the near plane goes straight to the fill, which also drops what lies
    // off the screen.
    void indexedTriangle(const VertexTable& table, unsigned int i0, unsigned int i1, unsigned int i2, float shade,
                         DepthMode mode, double bias) {
        if (table.front[i0] & table.front[i1] & table.front[i2]) {
            // Works on copies, since neighbouring triangles share these table entries and may have
            // a different shade.
            ScreenVertex a = table.screen[i0], b = table.screen[i1], c = table.screen[i2];
            if (shade != 1.0f) {
                for (ScreenVertex* v : {&a, &b, &c}) {
                    v->rW *= shade;
                    v->gW *= shade;
                    v->bW *= shade;
                }
            }
            fill(a, b, c, mode, bias);
            return;
        }
        // The shade goes into the clip vertices here, again as copies, and reaches the colours
        // when triangle() projects the clipped corners.
        ClipVertex a = table.clip[i0], b = table.clip[i1], c = table.clip[i2];
        a.shade *= shade;
        b.shade *= shade;
        c.shade *= shade;
        triangle(a, b, c, mode, bias);
    }

    // line3d() between two vertices of a projected table.
    void indexedSegment(const VertexTable& table, unsigned int i0, unsigned int i1, const DrawState& state,
                        bool overlay, double& stippleOffset) {
        if (table.front[i0] & table.front[i1]) {
            // Lines never write depth: they test against the surfaces already drawn, or skip the
            // test as an overlay.
            segment(table.screen[i0], table.screen[i1], state, overlay ? DepthMode::None : DepthMode::TestOnly,
                    stippleOffset);
            return;
        }
        clippedSegment(table.clip[i0], table.clip[i1], state, overlay, stippleOffset);
    }

    // A segment between two world points: clipped at the near plane, stippled, depth-tested unless
    // `overlay`. `stippleOffset` carries the pattern on from segment to segment of one curve.
    void line3d(const MPoint& from, const MPoint& to, const DrawState& state, bool overlay,
                double& stippleOffset) {
        clippedSegment(toClip(from.x, from.y, from.z), toClip(to.x, to.y, to.z), state, overlay, stippleOffset);
    }

    // Takes the ends by value because a cut moves one of them onto the near plane. A segment
    // wholly behind the plane returns without advancing `stippleOffset`, and for a cut one the
    // pattern runs over the remaining part alone.
    void clippedSegment(ClipVertex a, ClipVertex b, const DrawState& state, bool overlay, double& stippleOffset) {
        const double nearPlane = projection_.settings().nearClipPlane;
        if (a.depth < nearPlane && b.depth < nearPlane) {
            return;
        }
        if (a.depth < nearPlane) {
            // The other end is known to be in front at this point, so the depths differ and t lies
            // between 0 and 1.
            a = lerp(a, b, (nearPlane - a.depth) / (b.depth - a.depth));
        } else if (b.depth < nearPlane) {
            b = lerp(b, a, (nearPlane - b.depth) / (a.depth - b.depth));
        }
        segment(toScreen(a), toScreen(b), state, overlay ? DepthMode::None : DepthMode::TestOnly, stippleOffset);
    }

    // Takes port pixels directly and ignores the depth buffer.
    void line2d(double x0, double y0, double x1, double y1, const DrawState& state, double& stippleOffset) {
        ScreenVertex a;
        a.x = x0;
        a.y = y0;
        ScreenVertex b;
        b.x = x1;
        b.y = y1;
        segment(a, b, state, DepthMode::None, stippleOffset);
    }

    // Steps along the segment one pixel at a time, stamping a square of the line's width.
    void segment(const ScreenVertex& a, const ScreenVertex& b, const DrawState& state, DepthMode mode,
                 double& stippleOffset) {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // Infinite or NaN coordinates would make the step count meaningless, so such a segment is
        // dropped and the pattern offset stays as it was.
        if (!std::isfinite(length)) {
            return;
        }
        // Rounding up keeps the steps no longer than a pixel: a length of 10.2 takes 11 steps and
        // 12 stamps. A zero-length segment still gets one step. Beyond 65536 pixels the count
        // stays fixed and the steps grow longer, which bounds the work.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::min(length, 65536.0))));
        const Colour colour = colourOf(state.color);
        const int size = std::max(1, static_cast<int>(std::lround(state.lineWidth)));
        const double factor = std::max(1u, state.lineFactor);
        // All sixteen bits set means an unbroken line, so the pattern lookup can be skipped.
        const bool solid = state.linePattern == 0xFFFF;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            if (!solid) {
                // Each pattern bit covers `factor` pixels, lowest bit first, and the pattern
                // repeats after sixteen bits. At 37 pixels with a factor of 2, 37 / 2 gives 18,
                // and 18 & 15 selects bit 2.
                const int bit = static_cast<int>((stippleOffset + t * length) / factor) & 15;
                if (((state.linePattern >> bit) & 1u) == 0) {
                    continue;
                }
            }
            const double x = a.x + dx * t;
            const double y = a.y + dy * t;
            if (mode != DepthMode::None) {
                // Depth itself is not linear across the screen in perspective, but 1/w and depth/w
                // are; both are interpolated and then divided.
                const double invW = a.invW + (b.invW - a.invW) * t;
                const double depth = (a.depthW + (b.depthW - a.depthW) * t) / invW;
                // One pixel decides for the whole stamp. Floor comes before the cast because
                // truncation would pull positions just left of or below the screen into column or
                // row 0.
                if (!visible(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), depth,
                             kDrawableDepthBias)) {
                    continue;
                }
            }
            stamp(x, y, size, colour);
        }
        // Gaps and hidden stretches count too, so the next segment of the same curve picks the
        // pattern up where this one ended.
        stippleOffset += length;
    }

    // A size x size block of pixels centred on (x, y).
    void stamp(double x, double y, int size, const Colour& colour) {
        // The half-pixel shift centres odd and even sizes alike: at x = 5.3 a size of 1 covers
        // pixel 5, a size of 2 covers 4 and 5, and a size of 3 covers 4 to 6.
        const int left = static_cast<int>(std::floor(x - size * 0.5 + 0.5));
        const int bottom = static_cast<int>(std::floor(y - size * 0.5 + 0.5));
        if (colour.a >= 1.0f) { // opaque: the bytes once, no blending
            const std::uint8_t bytes[4] = {toByte(colour.r), toByte(colour.g), toByte(colour.b), 255};
            // This branch writes to the image directly, so the loop limits must keep it inside;
            // the translucent branch below leaves that check to blend().
            for (int py = std::max(bottom, 0); py < std::min(bottom + size, height_); ++py) {
                for (int px = std::max(left, 0); px < std::min(left + size, width_); ++px) {
                    std::copy_n(bytes, 4, &image_.pixels[index(px, py) * 4]);
                }
            }
            return;
        }
        for (int py = bottom; py < bottom + size; ++py) {
            for (int px = left; px < left + size; ++px) {
                blend(px, py, colour);
            }
        }
    }

    // Covers the pixels whose centre lies within the radius, with no depth test. The box is cut to
    // the screen first, so a large disc costs no more than the visible pixels.
    void disc2d(double cx, double cy, double radius, const Colour& colour) {
        const int left = std::max(0, static_cast<int>(std::floor(cx - radius)));
        const int right = std::min(width_ - 1, static_cast<int>(std::ceil(cx + radius)));
        const int bottom = std::max(0, static_cast<int>(std::floor(cy - radius)));
        const int top = std::min(height_ - 1, static_cast<int>(std::ceil(cy + radius)));
        for (int y = bottom; y <= top; ++y) {
            const double ry = y + 0.5 - cy;
            for (int x = left; x <= right; ++x) {
                const double rx = x + 0.5 - cx;
                if (rx * rx + ry * ry <= radius * radius) {
                    blend(x, y, colour);
                }
            }
        }
    }

    // True when a drawable at this pixel and distance is not hidden by a nearer surface.
    bool visible(int x, int y, double depth, double bias) const {
        // Written as a negated comparison so that a NaN depth is rejected along with anything past
        // the far plane.
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || !(depth <= far_)) {
            return false;
        }
        // The bias scales with distance. Against a surface at 100, a drawable at 100.1 compares as
        // about 99.9 and shows, while one at 100.3 compares as about 100.1 and is hidden. Where no
        // surface was drawn the buffer holds infinity and the test passes.
        return depth * (1.0 - bias) <= depth_[index(x, y)];
    }

    // Pixels outside the image are ignored, so stamps and glyphs may hang over the border.
    void blend(int x, int y, const Colour& c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return;
        }
        std::uint8_t* pixel = &image_.pixels[index(x, y) * 4];
        const float alpha = std::clamp(c.a, 0.0f, 1.0f);
        const float source[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
            // Source over destination: white at alpha 0.5 over a byte of 100 gives 127.5 + 50 =
            // 177.5, stored as 178.
            const float mixed = std::clamp(source[k], 0.0f, 1.0f) * 255.0f * alpha + pixel[k] * (1.0f - alpha);
            pixel[k] = static_cast<std::uint8_t>(std::lround(std::clamp(mixed, 0.0f, 255.0f)));
        }
        // The image stays opaque whatever the alpha of the source.
        pixel[3] = 255;
    }

private:
    // Index of port pixel (x, y) in rows stored top first.
    std::size_t index(int x, int y) const {
        // In an image 100 pixels high, port row 0 is the last stored row, 99. There is no range
        // check, so callers must pass a pixel inside the image.
        return static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    // Takes its corners by value because it may swap two of them. They must already be in front of
    // the near plane.
    void fill(ScreenVertex v0, ScreenVertex v1, ScreenVertex v2, DepthMode mode, double bias) {
        // Twice the signed area; the sign tells the winding, and dividing an edge function by it
        // gives a corner's weight.
        double area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
        // Drops slivers without area, which would divide by zero below, as well as NaN and
        // infinite positions.
        if (!(std::abs(area) > 1.0e-12) || !std::isfinite(area)) {
            return;
        }
        if (area < 0.0) { // two-sided: wind every triangle the same way
            std::swap(v1, v2);
            area = -area;
        }
        // The box is cut to the screen, which is all the side clipping a triangle gets. One wholly
        // outside ends up with left > right or bottom > top and returns.
        const int left = std::max(0, static_cast<int>(std::floor(std::min({v0.x, v1.x, v2.x}))));
        const int right = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({v0.x, v1.x, v2.x}))));
        const int bottom = std::max(0, static_cast<int>(std::floor(std::min({v0.y, v1.y, v2.y}))));
        const int top = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({v0.y, v1.y, v2.y}))));
        if (left > right || bottom > top) {
            return;
        }
        const double inverseArea = 1.0 / area;
        // Edge function of the edge opposite each corner at the first pixel centre, and its steps.
        const auto edge = [](const ScreenVertex& a, const ScreenVertex& b, double px, double py) {
            return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        };
        // Sampling happens at pixel centres, half a pixel in from the corner.
        const double startX = left + 0.5;
        const double startY = bottom + 0.5;
        // Each value is zero on its edge and grows towards the opposite corner, where it equals
        // `area`. The three add up to `area` everywhere, so after the division the weights add up
        // to 1.
        double row0 = edge(v1, v2, startX, startY);
        double row1 = edge(v2, v0, startX, startY);
        double row2 = edge(v0, v1, startX, startY);
        // An edge function is linear in x and y, so moving one pixel adds a constant: the factor
        // of px for a step right, that of py for a step up.
        const double stepX0 = -(v2.y - v1.y), stepY0 = v2.x - v1.x;
        const double stepX1 = -(v0.y - v2.y), stepY1 = v0.x - v2.x;
        const double stepX2 = -(v1.y - v0.y), stepY2 = v1.x - v0.x;
        const bool blended = v0.aW * v0.invW < 1.0f || v1.aW * v1.invW < 1.0f || v2.aW * v2.invW < 1.0f;

        for (int y = bottom; y <= top; ++y) {
            double e0 = row0, e1 = row1, e2 = row2;
            // y counts upwards from the bottom while the rows are stored from the top, for the
            // depth buffer as for the image.
            const std::size_t rowStart = static_cast<std::size_t>(height_ - 1 - y) * width_;
            for (int x = left; x <= right; ++x) {
                // With the winding made uniform above, a pixel is inside when no edge value is
                // negative; centres exactly on an edge count as inside.
                if (e0 >= 0.0 && e1 >= 0.0 && e2 >= 0.0) {
                    const double b0 = e0 * inverseArea, b1 = e1 * inverseArea, b2 = e2 * inverseArea;
                    const double invW = b0 * v0.invW + b1 * v1.invW + b2 * v2.invW;
                    // The weights are linear on the screen, so they apply to the attributes
                    // divided by w; multiplying by the interpolated w restores the real values.
                    const double w = 1.0 / invW;
                    const double depth = (b0 * v0.depthW + b1 * v1.depthW + b2 * v2.depthW) * w;
                    float& stored = depth_[rowStart + x];
                    // Write compares strictly, so of two surfaces at equal depth the first one
                    // drawn stays. The biased modes also accept a pixel slightly behind. None
                    // skips the far plane as well as the buffer.
                    const bool passes = mode == DepthMode::None ||
                                        (depth <= far_ && (mode == DepthMode::Write ? depth < stored
                                                                                    : depth * (1.0 - bias) <= stored));
                    if (passes) {
                        // A pixel let through by the bias may lie behind the stored surface;
                        // storing its depth then would push the buffer back and let hidden things
                        // through later.
                        if (mode == DepthMode::BiasedWrite && depth < stored) {
                            stored = static_cast<float>(depth);
                        }
                        Colour c;
                        c.r = static_cast<float>((b0 * v0.rW + b1 * v1.rW + b2 * v2.rW) * w);
                        c.g = static_cast<float>((b0 * v0.gW + b1 * v1.gW + b2 * v2.gW) * w);
                        c.b = static_cast<float>((b0 * v0.bW + b1 * v1.bW + b2 * v2.bW) * w);
                        c.a = blended ? static_cast<float>((b0 * v0.aW + b1 * v1.aW + b2 * v2.aW) * w) : 1.0f;
                        // Translucent pixels store their depth here as well, so a farther surface
                        // drawn afterwards fails the test behind them.
                        if (mode == DepthMode::Write) {
                            stored = static_cast<float>(depth);
                        }
                        if (blended) {
                            blend(x, y, c);
                        } else {
                            std::uint8_t* pixel = &image_.pixels[(rowStart + x) * 4];
                            pixel[0] = toByte(c.r);
                            pixel[1] = toByte(c.g);
                            pixel[2] = toByte(c.b);
                            pixel[3] = 255;
                        }
                    }
                }
                // Advances even for pixels outside the triangle; the edge values must keep in step
                // with x.
                e0 += stepX0;
                e1 += stepX1;
                e2 += stepX2;
            }
            row0 += stepY0;
            row1 += stepY1;
            row2 += stepY2;
        }
    }

    // Adding 0.5 before the truncating cast rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 =
    // 128.
    static std::uint8_t toByte(float value) {
        return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
    }

    const ViewProjection& projection_;
    RgbaImage& image_;
    // Width, height and far distance are copied once for the inner loops. `width_` and `height_`
    // must stay declared before `depth_`, whose initialiser uses them and runs in declaration
    // order.
    int width_;
    int height_;
    double far_;
    // One distance per pixel in the same row order as the image, so a single index serves both.
    std::vector<float> depth_;
};

// ---- scene meshes ----

bool flagOn(Node& node, const Attribute* attribute, bool fallback) {
    // The fallback stands in for a missing attribute, a node outside the DAG, or a value that is
    // not stored as a double.
    if (attribute == nullptr || !node.isDag()) {
        return fallback;
    }
    const Value value = node.readValue(PlugPath(attribute));
    const double* number = std::get_if<double>(&value);
    return number != nullptr ? *number != 0.0 : fallback;
}

// A mesh counts when it is in the scene, is not an intermediate object itself, and neither it nor
// an ancestor is switched invisible.
bool isDrawnMesh(Node& node) {
    if (node.apiType() != MFn::kMesh || !node.inScene()) {
        return false;
    }
    const DagAttributes& dag = dagAttributes();
    if (flagOn(node, dag.intermediateObject, false)) {
        return false;
    }
    // Visibility is inherited: one hidden parent hides everything below it, so the walk goes up to
    // the root.
    for (Node* n = &node; n != nullptr; n = n->dagParent()) {
        if (!flagOn(*n, dag.visibility, true)) {
            return false;
        }
    }
    return true;
}

// Headlight: two-sided lambert of a unit normal against the direction to the eye.
float headlight(const MVector& normal, const MVector& toEye) {
    // The absolute value lights front and back alike, and the minimum catches rounding slightly
    // above 1. A normal at 60 degrees to the eye direction gives 0.2 + 0.8 * 0.5 = 0.6.
    return kAmbient + kDiffuse * static_cast<float>(std::min(1.0, std::abs(normal * toEye)));
}

// In an orthographic view the direction to the eye is the same everywhere; in perspective it
// depends on the point. The result is meant for headlight(), which expects unit length.
MVector toEyeFrom(const ViewProjection& projection, double x, double y, double z) {
    if (projection.orthographic()) {
        return -projection.viewDirection();
    }
    const MPoint eye = projection.eye();
    return MVector(eye.x - x, eye.y - y, eye.z - z).normal();
}

// Transforms, shades, projects and then draws, in that order. `table` and `worldPoints` are
// scratch storage whose capacity is reused from mesh to mesh.
void drawMesh(Canvas& canvas, const ViewProjection& projection, const MeshGeometry& geometry,
              const MMatrix& world, Shading shading, VertexTable& table, std::vector<float>& worldPoints) {
    const int vertexCount = geometry.vertexCount();
    std::vector<ClipVertex>& clip = table.clip;
    clip.resize(static_cast<std::size_t>(vertexCount));
    worldPoints.resize(static_cast<std::size_t>(vertexCount) * 3);
    const float* points = geometry.points();
    for (int i = 0; i < vertexCount; ++i) {
        const double x = points[3 * i], y = points[3 * i + 1], z = points[3 * i + 2];
        const double wx = x * world[0][0] + y * world[1][0] + z * world[2][0] + world[3][0];
        const double wy = x * world[0][1] + y * world[1][1] + z * world[2][1] + world[3][1];
        const double wz = x * world[0][2] + y * world[1][2] + z * world[2][2] + world[3][2];
        // World positions are kept because the lighting of both shading modes is worked out in
        // world space.
        worldPoints[3 * i] = static_cast<float>(wx);
        worldPoints[3 * i + 1] = static_cast<float>(wy);
        worldPoints[3 * i + 2] = static_cast<float>(wz);
        ClipVertex& v = clip[i];
        // Assigning a whole fresh vertex also resets the alpha and shade that an earlier mesh or
        // batch left in the reused table.
        v = canvas.toClip(wx, wy, wz);
        v.r = v.g = v.b = kBaseGrey;
    }
    if (shading == Shading::Smooth) {
        // Normals go to the world through the inverse transpose of the placement.
        const MMatrix normalMatrix = world.inverse().transpose();
        const std::vector<float>& normals = geometry.vertexNormals();
        for (int i = 0; i < vertexCount; ++i) {
            const MVector n = (MVector(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]) * normalMatrix).normal();
            clip[i].shade = headlight(n, toEyeFrom(projection, worldPoints[3 * i], worldPoints[3 * i + 1],
                                                   worldPoints[3 * i + 2]));
        }
    }
    // Must follow the smooth shading loop, since projection bakes each vertex's shade into its
    // screen colour.
    canvas.project(table);
    const std::vector<int>& corners = geometry.triangleCorners();
    const std::vector<int>& connects = geometry.topology().connects;
    const std::size_t triangleCount = corners.size() / 3;
    for (std::size_t t = 0; t < triangleCount; ++t) {
        // Two lookups: a triangle names face corners, and `connects` turns each corner into a
        // vertex index.
        const auto i0 = static_cast<unsigned int>(connects[corners[3 * t]]);
        const auto i1 = static_cast<unsigned int>(connects[corners[3 * t + 1]]);
        const auto i2 = static_cast<unsigned int>(connects[corners[3 * t + 2]]);
        if (shading == Shading::Smooth) {
            // The light is already in the vertex colours, so the triangle adds no shade of its
            // own.
            canvas.indexedTriangle(table, i0, i1, i2, 1.0f, DepthMode::Write, 0.0);
            continue;
        }
        const float* p0 = &worldPoints[3 * i0];
        const float* p1 = &worldPoints[3 * i1];
        const float* p2 = &worldPoints[3 * i2];
        const MVector e1(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]);
        const MVector e2(p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]);
        // Flat shading takes one normal from two edges. Its sign depends on the winding, which
        // does not matter to the two-sided headlight.
        const MVector normal = (e1 ^ e2).normal();
        // The eye direction is taken from the triangle's centroid, so that one value represents
        // the whole face.
        const float shade = headlight(normal, toEyeFrom(projection, (p0[0] + p1[0] + p2[0]) / 3.0,
                                                        (p0[1] + p1[1] + p2[1]) / 3.0, (p0[2] + p1[2] + p2[2]) / 3.0));
        canvas.indexedTriangle(table, i0, i1, i2, shade, DepthMode::Write, 0.0);
    }
}

void drawTriangleBatch(Canvas& canvas, const ViewProjection& projection, const TriangleBatch& batch,
                       Shading shading, VertexTable& table) {
    const std::size_t vertexCount = batch.positions.size() / 3;
    // Colours are used only if there are four values for every vertex; a shorter array is ignored
    // as a whole and the batch falls back to grey.
    const bool coloured = batch.colors.size() >= vertexCount * 4;
    std::vector<ClipVertex>& clip = table.clip;
    clip.resize(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        ClipVertex& v = clip[i];
        // Batch positions are already in world space, so no placement matrix is applied.
        v = canvas.toClip(batch.positions[3 * i], batch.positions[3 * i + 1], batch.positions[3 * i + 2]);
        if (coloured) {
            v.r = batch.colors[4 * i];
            v.g = batch.colors[4 * i + 1];
            v.b = batch.colors[4 * i + 2];
            v.a = batch.colors[4 * i + 3];
        } else {
            v.r = v.g = v.b = kBaseGrey;
        }
    }
    // A batch has no normals of its own: it is lit per triangle, whatever the shading.
    (void)shading;
    // Three bands: at or above the overlay priority nothing hides the batch, a positive priority
    // lets it win over a surface it coincides with, and anything else competes like a mesh.
    const DepthMode mode = batch.depthPriority >= kOverlayDepthPriority ? DepthMode::None
                           : batch.depthPriority > 0                   ? DepthMode::BiasedWrite
                                                                       : DepthMode::Write;
    canvas.project(table);
    // The limit skips an incomplete triple at the end of the index list.
    for (std::size_t t = 0; t + 2 < batch.indices.size(); t += 3) {
        const unsigned int i0 = batch.indices[t], i1 = batch.indices[t + 1], i2 = batch.indices[t + 2];
        // Indices come from the batch and may exceed its vertices; such a triangle is skipped and
        // the others are still drawn.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) {
            continue;
        }
        // Unlit batches keep this factor and show their colours unchanged.
        float shade = 1.0f;
        if (batch.lit) {
            const float* p0 = &batch.positions[3 * i0];
            const float* p1 = &batch.positions[3 * i1];
            const float* p2 = &batch.positions[3 * i2];
            const MVector normal = (MVector(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]) ^
                                    MVector(p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]))
                                       .normal();
            // The eye direction is taken at the first corner here, not at the centroid as for
            // meshes.
            shade = headlight(normal, toEyeFrom(projection, p0[0], p0[1], p0[2]));
        }
        canvas.indexedTriangle(table, i0, i1, i2, shade, mode, kDrawableDepthBias);
    }
}

void drawLineBatch(Canvas& canvas, const LineBatch& batch, VertexTable& table) {
    const std::size_t vertexCount = batch.positions.size() / 3;
    const bool coloured = batch.colors.size() >= vertexCount * 4;
    // Lines have two cases only: a positive priority below the overlay limit is treated like zero.
    const bool overlay = batch.state.depthPriority >= kOverlayDepthPriority;
    table.clip.resize(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        table.clip[i] = canvas.toClip(batch.positions[3 * i], batch.positions[3 * i + 1], batch.positions[3 * i + 2]);
    }
    canvas.project(table);
    // A copy, because the colour may change with each segment while width and pattern stay the
    // same.
    DrawState state = batch.state;
    for (std::size_t s = 0; s + 1 < batch.indices.size(); s += 2) {
        const unsigned int i0 = batch.indices[s], i1 = batch.indices[s + 1];
        if (i0 >= vertexCount || i1 >= vertexCount) {
            continue;
        }
        if (coloured) {
            // A segment has one colour, that of its first vertex; the second vertex's colour is
            // not blended in.
            state.color = MColor(batch.colors[4 * i0], batch.colors[4 * i0 + 1], batch.colors[4 * i0 + 2],
                                 batch.colors[4 * i0 + 3]);
        }
        // Batch segments are independent of each other, so the pattern restarts at each one.
        double stipple = 0.0;
        canvas.indexedSegment(table, i0, i1, state, overlay, stipple);
    }
}

void drawPointBatch(Canvas& canvas, const PointBatch& batch, VertexTable& table) {
    const std::size_t vertexCount = batch.positions.size() / 3;
    const bool coloured = batch.colors.size() >= vertexCount * 4;
    const bool overlay = batch.state.depthPriority >= kOverlayDepthPriority;
    const int size = std::max(1, static_cast<int>(std::lround(batch.state.pointSize)));
    table.clip.resize(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        table.clip[i] =
            canvas.toClip(batch.positions[3 * i], batch.positions[3 * i + 1], batch.positions[3 * i + 2]);
    }
    canvas.project(table);
    Colour colour = colourOf(batch.state.color);
    for (const unsigned int i : batch.indices) {
        // Points behind the near plane have no valid screen position and are dropped whole.
        if (i >= vertexCount || !table.front[i]) {
            continue;
        }
        const ScreenVertex& at = table.screen[i];
        // The pixel under the centre decides for the whole square, so a point is either drawn
        // completely or not at all.
        if (!overlay &&
            !canvas.visible(static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)),
                            table.clip[i].depth, kDrawableDepthBias)) {
            continue;
        }
        if (coloured) {
            colour = {batch.colors[4 * i], batch.colors[4 * i + 1], batch.colors[4 * i + 2],
                      batch.colors[4 * i + 3]};
        }
        canvas.stamp(at.x, at.y, size, colour);
    }
}

// ---- primitives ----

int fontScale(unsigned int fontSize) {
    // Glyphs are enlarged by whole pixels only. The integer division gives 1 for size 9, 2 for
    // size 12 and 3 for size 19; sizes below 5 would give 0 and are raised to 1.
    return std::max(1, static_cast<int>((fontSize + 2) / 7));
}

void drawText(Canvas& canvas, const DrawPrimitive& p, double x, double y) {
    // Placement comes from the same textBox() that callers can query, so the drawn text and its
    // reported box agree.
    const TextBox box = textBox(p.text, p.state.fontSize, p.align, x, y);
    const int scale = fontScale(p.state.fontSize);
    const Colour colour = colourOf(p.state.color);
    for (std::size_t i = 0; i < p.text.size(); ++i) {
        const std::uint8_t* columns = font::glyph(p.text[i]);
        const int glyphLeft = box.left + static_cast<int>(i) * font::kCellWidth * scale;
        for (int column = 0; column < font::kGlyphWidth; ++column) {
            for (int row = 0; row < font::kGlyphHeight; ++row) {
                // Each glyph byte is one column, and a set bit is a lit pixel.
                if (((columns[column] >> row) & 1u) == 0) {
                    continue;
                }
                const int px = glyphLeft + column * scale;
                // Glyph rows count from the top while port pixels count upwards, hence the
                // reversal.
                const int py = box.bottom + (font::kGlyphHeight - 1 - row) * scale;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        // A glyph pixel becomes a scale x scale block; blend() drops whatever
                        // falls outside the image.
                        canvas.blend(px + dx, py + dy, colour);
                    }
                }
            }
        }
    }
}

// Two unit vectors spanning the plane of a normal.
void planeAxes(const MVector& normal, MVector& u, MVector& v) {
    // A zero normal has no plane, so the z axis stands in for it.
    const MVector n = normal.length() > 0.0 ? normal.normal() : MVector(0.0, 0.0, 1.0);
    // The helper must not be parallel to the normal, or the cross product would vanish. The x axis
    // serves unless the normal lies close to it, in which case y is used.
    const MVector helper = std::abs(n.x) < 0.9 ? MVector(1.0, 0.0, 0.0) : MVector(0.0, 1.0, 0.0);
    u = (n ^ helper).normal();
    // Already of unit length, as n and u are perpendicular unit vectors.
    v = n ^ u;
}

void drawPrimitive3d(Canvas& canvas, const ViewProjection& projection, const DrawPrimitive& p) {
    const bool overlay = p.state.depthPriority >= kOverlayDepthPriority;
    // One offset for the whole primitive, so a circle's pattern runs on around its segments.
    double stipple = 0.0;
    switch (p.kind) {
    case PrimitiveKind::Line:
        canvas.line3d(p.a, p.b, p.state, overlay, stipple);
        return;
    case PrimitiveKind::Circle: {
        MVector u, v;
        planeAxes(p.normal, u, v);
        // Index 64 gives a full turn, which brings the last segment back to the start.
        const auto at = [&](int i) {
            const double angle = 2.0 * 3.14159265358979323846 * i / kCircleSegments;
            return p.a + (u * std::cos(angle) + v * std::sin(angle)) * p.radius;
        };
        // A fan of unlit triangles around the centre. It tests depth but does not write it, so it
        // never hides what is drawn later.
        if (p.filled) {
            const Colour c = colourOf(p.state.color);
            ClipVertex centre = canvas.toClip(p.a.x, p.a.y, p.a.z);
            centre.r = c.r, centre.g = c.g, centre.b = c.b, centre.a = c.a;
            for (int i = 0; i < kCircleSegments; ++i) {
                const MPoint q0 = at(i), q1 = at(i + 1);
                ClipVertex a = canvas.toClip(q0.x, q0.y, q0.z), b = canvas.toClip(q1.x, q1.y, q1.z);
                a.r = b.r = c.r, a.g = b.g = c.g, a.b = b.b = c.b, a.a = b.a = c.a;
                canvas.triangle(centre, a, b, overlay ? DepthMode::None : DepthMode::TestOnly, kDrawableDepthBias);
            }
            return;
        }
        for (int i = 0; i < kCircleSegments; ++i) {
            canvas.line3d(at(i), at(i + 1), p.state, overlay, stipple);
        }
        return;
    }
    case PrimitiveKind::Point:
    case PrimitiveKind::Text: {
        double x = 0.0, y = 0.0, depth = 0.0;
        // Points and text are placed by their anchor alone, so one behind the near plane removes
        // the whole primitive.
        if (!projection.worldToPort(p.a, x, y, &depth) || depth < projection.settings().nearClipPlane) {
            return;
        }
        // For text too, the anchor pixel decides: a label is shown or hidden as a whole, even
        // where surfaces cover part of it.
        if (!overlay && !canvas.visible(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), depth,
                                        kDrawableDepthBias)) {
            return;
        }
        if (p.kind == PrimitiveKind::Point) {
            canvas.stamp(x, y, std::max(1, static_cast<int>(std::lround(p.state.pointSize))), colourOf(p.state.color));
        } else {
            drawText(canvas, p, x, y);
        }
        return;
    }
    case PrimitiveKind::Rect:
        return; // rectangles are 2D only
    }
}

// Coordinates and sizes are port pixels with y upwards, and nothing here reads or writes depth, so
// later primitives cover earlier ones.
void drawPrimitive2d(Canvas& canvas, const DrawPrimitive& p) {
    double stipple = 0.0;
    const Colour colour = colourOf(p.state.color);
    switch (p.kind) {
    case PrimitiveKind::Line:
        canvas.line2d(p.a.x, p.a.y, p.b.x, p.b.y, p.state, stipple);
        return;
    case PrimitiveKind::Circle: {
        if (p.filled) {
            canvas.disc2d(p.a.x, p.a.y, p.radius, colour);
            return;
        }
        // Larger circles get more segments, within limits: a radius of 10 uses 16, 100 uses 100
        // and 1000 uses 256.
        const int segments = std::clamp(static_cast<int>(p.radius), 16, 256);
        for (int i = 0; i < segments; ++i) {
            const double a0 = 2.0 * 3.14159265358979323846 * i / segments;
            const double a1 = 2.0 * 3.14159265358979323846 * (i + 1) / segments;
            canvas.line2d(p.a.x + p.radius * std::cos(a0), p.a.y + p.radius * std::sin(a0),
                          p.a.x + p.radius * std::cos(a1), p.a.y + p.radius * std::sin(a1), p.state, stipple);
        }
        return;
    }
    case PrimitiveKind::Point:
        canvas.stamp(p.a.x, p.a.y, std::max(1, static_cast<int>(std::lround(p.state.pointSize))), colour);
        return;
    case PrimitiveKind::Text:
        drawText(canvas, p, p.a.x, p.a.y);
        return;
    case PrimitiveKind::Rect: {
        // For a rectangle the normal gives the direction of its local y axis in the plane of the
        // screen; a zero vector leaves the rectangle upright.
        const MVector up = MVector(p.normal.x, p.normal.y, 0.0).length() > 0.0
                               ? MVector(p.normal.x, p.normal.y, 0.0).normal()
                               : MVector(0.0, 1.0, 0.0);
        // `up` turned a quarter clockwise: (0, 1) gives (1, 0).
        const MVector right(up.y, -up.x, 0.0);
        const MVector sx = right * p.scaleX, sy = up * p.scaleY;
        // The scales are half extents, so a scaleX of 10 makes the rectangle 20 pixels wide. The
        // corners run around the outline, which both the edge loop and the split into two
        // triangles rely on.
        const MPoint corners[4] = {p.a - sx - sy, p.a + sx - sy, p.a + sx + sy, p.a - sx + sy};
        if (p.filled) {
            ClipVertex v[4];
            for (int i = 0; i < 4; ++i) {
                // Port pixels back to clip space with w = 1, so the triangle fill takes them as they are.
                v[i].x = 2.0 * corners[i].x / canvas.width() - 1.0;
                v[i].y = 2.0 * corners[i].y / canvas.height() - 1.0;
                // Puts the corner beyond the near plane so that triangle() does not clip it; the
                // depth test is off, so the value has no other effect.
                v[i].depth = std::numeric_limits<double>::max();
                v[i].r = colour.r, v[i].g = colour.g, v[i].b = colour.b, v[i].a = colour.a;
            }
            // The two triangles share the diagonal from corner 0 to corner 2.
            canvas.triangle(v[0], v[1], v[2], DepthMode::None, 0.0);
            canvas.triangle(v[0], v[2], v[3], DepthMode::None, 0.0);
            return;
        }
        for (int i = 0; i < 4; ++i) {
            canvas.line2d(corners[i].x, corners[i].y, corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, p.state, stipple);
        }
        return;
    }
    }
}

void paintBackground(RgbaImage& image) {
    // Lighter at the top, darker at the bottom.
    const float top = 0.40f * 255.0f;
    // The greys come out as bytes 102 in the first row and 41 in the last.
    const float bottom = 0.16f * 255.0f;
    for (int row = 0; row < image.height; ++row) {
        // A single-row image has no gradient to spread and would divide by zero, so it takes the
        // top grey.
        const float t = image.height > 1 ? static_cast<float>(row) / (image.height - 1) : 0.0f;
        const auto grey = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * t));
        std::uint8_t* pixel = &image.pixels[static_cast<std::size_t>(row) * image.width * 4];
        for (int x = 0; x < image.width; ++x, pixel += 4) {
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = 255;
        }
    }
}

} // namespace

// Surfaces come first because lines, points and 3D primitives only test against the depth they
// leave behind. Screen-space primitives come last, on top of everything.
RgbaImage renderView(Scene& scene, const ViewProjection& projection, const DrawList& drawables, Shading shading) {
    RgbaImage image;
    image.width = projection.width();
    image.height = projection.height();
    // Has to happen before the background is painted and before the canvas takes its reference to
    // the image.
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    paintBackground(image);
    Canvas canvas(projection, image);

    // Full path names of shapes for which a batch supplies the triangles; drawing the scene mesh
    // as well would put two surfaces in the same place.
    std::unordered_set<std::string> replaced;
    for (const TriangleBatch& batch : drawables.triangleBatches) {
        if (!batch.replacesShape.empty()) {
            replaced.insert(batch.replacesShape);
        }
    }
    VertexTable table;
    std::vector<float> worldPoints;
    for (const std::shared_ptr<Node>& node : scene.nodes()) {
        if (!isDrawnMesh(*node)) {
            continue;
        }
        const std::shared_ptr<const MeshGeometry> geometry = node->meshGeometry();
        if (geometry == nullptr || geometry->vertexCount() == 0) {
            continue;
        }
        // The path supplies both the name checked against the replaced shapes and the world
        // placement.
        const MDagPath path = MDagPath::getAPathTo(node->object());
        if (!replaced.empty() && replaced.count(path.fullPathName().asChar()) != 0) {
            continue;
        }
        drawMesh(canvas, projection, *geometry, path.inclusiveMatrix(), shading, table, worldPoints);
    }
    for (const TriangleBatch& batch : drawables.triangleBatches) {
        drawTriangleBatch(canvas, projection, batch, shading, table);
    }
    for (const LineBatch& batch : drawables.lineBatches) {
        drawLineBatch(canvas, batch, table);
    }
    for (const PointBatch& batch : drawables.pointBatches) {
        drawPointBatch(canvas, batch, table);
    }
    // The primitives are walked twice so that screen-space ones end up above 3D ones wherever they
    // stand in the list; within each pass the list order holds.
    for (const DrawPrimitive& p : drawables.primitives) {
        if (!p.screenSpace) {
            drawPrimitive3d(canvas, projection, p);
        }
    }
    for (const DrawPrimitive& p : drawables.primitives) {
        if (p.screenSpace) {
            drawPrimitive2d(canvas, p);
        }
    }
    return image;
}

// Adds world-space vertices to whatever the vector already holds, so callers can gather several
// sources. The choice of meshes is the one renderView() starts from, before replaced shapes are
// left out.
void appendDrawnMeshPoints(Scene& scene, std::vector<MPoint>& points) {
    for (const std::shared_ptr<Node>& node : scene.nodes()) {
        if (!isDrawnMesh(*node)) {
            continue;
        }
        const std::shared_ptr<const MeshGeometry> geometry = node->meshGeometry();
        if (geometry == nullptr) {
            continue;
        }
        const MMatrix world = MDagPath::getAPathTo(node->object()).inclusiveMatrix();
        for (int i = 0; i < geometry->vertexCount(); ++i) {
            const float* p = geometry->point(i);
            points.push_back(MPoint(p[0], p[1], p[2]) * world);
        }
    }
}

// Centres the sphere on the bounding box, then takes the farthest point as the radius. It encloses
// all points but need not be the smallest such sphere. A single point gives radius 0, and an empty
// list returns false with both outputs untouched.
bool boundingSphere(const std::vector<MPoint>& points, MPoint& centre, double& radius) {
    if (points.empty()) {
        return false;
    }
    double low[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max()};
    // The limits start inverted, so the first point sets both of them.
    double high[3] = {-low[0], -low[1], -low[2]};
    for (const MPoint& q : points) {
        const double xyz[3] = {q.x, q.y, q.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], xyz[k]);
            high[k] = std::max(high[k], xyz[k]);
        }
    }
    centre = MPoint((low[0] + high[0]) / 2.0, (low[1] + high[1]) / 2.0, (low[2] + high[2]) / 2.0);
    radius = 0.0;
    for (const MPoint& q : points) {
        radius = std::max(radius, q.distanceTo(centre));
    }
    return true;
}

// Returns false, leaving `centre` and `radius` as they were, when no drawn mesh has a vertex.
bool drawnMeshBounds(Scene& scene, MPoint& centre, double& radius) {
    std::vector<MPoint> points;
    appendDrawnMeshPoints(scene, points);
    return boundingSphere(points, centre, radius);
}

TextBox textBox(const std::string& text, unsigned int fontSize, TextAlign align, double x, double y) {
    const int scale = fontScale(fontSize);
    // The cap keeps the width calculation within the range of an int for very long strings.
    const int count = static_cast<int>(std::min<std::size_t>(text.size(), 100000));
    // The last cell gives up one column, since no further glyph follows it. Empty text has zero
    // width but keeps the height of a line.
    const int width = count > 0 ? (count * font::kCellWidth - 1) * scale : 0;
    TextBox box;
    const int anchorX = static_cast<int>(std::floor(x));
    // x is the left end, the middle or the right end of the text depending on the alignment; y is
    // always its bottom.
    box.left = align == TextAlign::Left ? anchorX : (align == TextAlign::Center ? anchorX - width / 2 : anchorX - width);
    box.bottom = static_cast<int>(std::floor(y));
    // `right` and `top` lie one past the last pixel covered.
    box.right = box.left + width;
    box.top = box.bottom + font::kGlyphHeight * scale;
    return box;
}

} // namespace host
