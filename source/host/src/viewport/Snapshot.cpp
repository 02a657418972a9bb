/*
 * Builds a picture of the scene as a view shows it, and measures what is drawn. Render items from
 * the geometry overrides are turned into world-space triangle, line and point batches, UI
 * drawables and the caller's own drawables are added, and the software renderer draws the whole
 * list. The overrides must be updated before their draw list is read, which both public entry
 * points that take a scene do. Bounds and pictures use the same item filter, so the bounds cover
 * what the picture draws.
 */
#include <host/viewport/Snapshot.h>

#include <maya/MFrameContext.h>
#include <maya/MShaderManager.h>
#include <maya/MUIDrawManager.h>

#include <algorithm>

namespace host {

namespace {

using MHWRender::MGeometry;
using MHWRender::MShaderManager;

// Render items carry no point size: their points are drawn as squares of this many pixels.
constexpr float kItemPointSize = 3.0f;

// One matching bit is enough, so wireframe items pass as well as shaded and textured ones.
bool drawnInShadedView(const DrawItem& item) {
    return (item.drawMode & (MGeometry::kShaded | MGeometry::kTextured | MGeometry::kWireframe)) != 0;
}

bool isTriangles(const DrawItem& item) {
    return item.primitive == MGeometry::kTriangles || item.primitive == MGeometry::kTriangleStrip;
}

bool isLines(const DrawItem& item) {
    return item.primitive == MGeometry::kLines || item.primitive == MGeometry::kLineStrip;
}

// The items a snapshot draws.
bool drawsInSnapshot(const DrawItem& item) {
    const bool drawable = isTriangles(item) || isLines(item) || item.primitive == MGeometry::kPoints;
    // A negative stockShader excludes the item, as does an empty index list. The bounds code uses
    // this test too, so a change here affects both.
    return drawable && item.stockShader >= 0 && !item.indices.empty() && drawnInShadedView(item);
}

// The solid colour of an item, opaque unless the item is transparent.
MColor solidColour(const DrawItem& item) {
    const std::array<float, 4>& c = item.solidColor;
    return MColor(c[0], c[1], c[2], item.transparent ? c[3] : 1.0f);
}

// The node's positions placed in the world, computed once per node and copied into each batch.
void worldPositions(const DrawNode& node, std::vector<float>& out) {
    const MMatrix& m = node.worldMatrix;
    const std::size_t count = node.positions.size() / 3;
    out.resize(count * 3);
    const float* in = node.positions.data();
    for (std::size_t i = 0; i < count; ++i) {
        const double x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
        // Points are row vectors, so the translation is in row 3: with an identity rotation and
        // m[3][0] = 5, x = 1 becomes 6. The sums are done in double and narrowed at the end.
        out[3 * i] = static_cast<float>(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]);
        out[3 * i + 1] = static_cast<float>(x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]);
        out[3 * i + 2] = static_cast<float>(x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
    }
}

// One rgba per vertex: the node's colours for a per-vertex colour shader, else the solid colour. Alpha
// is 1 unless the item is transparent.
void itemColours(const DrawNode& node, const DrawItem& item, std::size_t vertexCount, std::vector<float>& out) {
    out.resize(vertexCount * 4);
    const bool perVertex = item.stockShader == MShaderManager::k3dCPVSolidShader;
    // A colour array too short for the vertices is not used in part; the whole item falls back to
    // the solid colour.
    if (perVertex && node.colors.size() >= vertexCount * 4) {
        std::copy_n(node.colors.begin(), vertexCount * 4, out.begin());
    } else {
        const std::array<float, 4>& c = item.solidColor;
        for (std::size_t i = 0; i < vertexCount; ++i) {
            std::copy(c.begin(), c.end(), out.begin() + static_cast<std::ptrdiff_t>(4 * i));
        }
    }
    // Runs after either source of colour, so alpha in the node's own colours is overridden as
    // well.
    if (!item.transparent) {
        for (std::size_t i = 0; i < vertexCount; ++i) {
            out[4 * i + 3] = 1.0f;
        }
    }
}

// Triangle strips and line strips become separate triangles and segments.
void triangleIndices(const DrawItem& item, std::vector<unsigned int>& out) {
    const std::vector<unsigned int>& in = item.indices;
    if (item.primitive == MGeometry::kTriangles) {
        // Leftover indices that do not make a full triangle are dropped: 8 indices give 8 / 3 * 3
        // = 6.
        out.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(in.size() / 3 * 3));
        return;
    }
    out.clear();
    // Indices 0, 1, 2, 3 give triangles 0 1 2 and 1 2 3. The test adds to i instead of subtracting
    // from the size, which would wrap around for fewer than two indices.
    for (std::size_t i = 0; i + 2 < in.size(); ++i) {
        out.insert(out.end(), {in[i], in[i + 1], in[i + 2]});
    }
}

void lineIndices(const DrawItem& item, std::vector<unsigned int>& out) {
    const std::vector<unsigned int>& in = item.indices;
    if (item.primitive == MGeometry::kLines) {
        out.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(in.size() / 2 * 2));
        return;
    }
    out.clear();
    // Indices 4, 5, 6 give the segments 4 5 and 5 6; a single index gives none.
    for (std::size_t i = 0; i + 1 < in.size(); ++i) {
        out.insert(out.end(), {in[i], in[i + 1]});
    }
}

} // namespace

// Appends one batch for each item that passes drawsInSnapshot. Batches copy their positions,
// indices and colours, so they do not depend on the nodes afterwards.
void appendOverrideBatches(const std::vector<const DrawNode*>& nodes, DrawList& out) {
    std::vector<float> world;
    for (const DrawNode* each : nodes) {
        const DrawNode& node = *each;
        // The world array is reused between nodes, so this flag must start false for each one or
        // its items would get the previous node's positions. Nodes with nothing to draw skip the
        // transform.
        bool placed = false;
        const std::size_t vertexCount = node.positions.size() / 3;
        const std::string pathName = node.path.fullPathName().asChar();
        for (const DrawItem& item : node.items) {
            if (!drawsInSnapshot(item)) {
                continue;
            }
            if (!placed) {
                worldPositions(node, world);
                placed = true;
            }
            if (item.primitive == MGeometry::kPoints) {
                PointBatch& batch = out.pointBatches.emplace_back();
                batch.positions = world;
                batch.indices = item.indices;
                // Points and lines carry vertex colours just for the per-vertex shader; otherwise
                // one colour in the batch state is enough. Triangles below get a colour per vertex
                // in both cases.
                if (item.stockShader == MShaderManager::k3dCPVSolidShader) {
                    itemColours(node, item, vertexCount, batch.colors);
                } else {
                    batch.state.color = solidColour(item);
                }
                batch.state.pointSize = kItemPointSize;
                batch.state.depthPriority = item.depthPriority;
            } else if (isTriangles(item)) {
                TriangleBatch& batch = out.triangleBatches.emplace_back();
                batch.positions = world;
                itemColours(node, item, vertexCount, batch.colors);
                triangleIndices(item, batch.indices);
                batch.lit = false;
                batch.depthPriority = item.depthPriority;
                // Ties the triangles to the shape's full path name; line and point batches are not
                // tagged this way.
                batch.replacesShape = pathName;
            } else {
                LineBatch& batch = out.lineBatches.emplace_back();
                batch.positions = world;
                lineIndices(item, batch.indices);
                if (item.stockShader == MShaderManager::k3dCPVSolidShader) {
                    itemColours(node, item, vertexCount, batch.colors);
                } else {
                    batch.state.color = solidColour(item);
                }
                // The first of the two widths is used, and a value that is not positive becomes
                // one.
                batch.state.lineWidth = item.lineWidth[0] > 0.0f ? item.lineWidth[0] : 1.0f;
                batch.state.depthPriority = item.depthPriority;
            }
        }
    }
}

// Gathers world-space points for bounds. Only vertices that a drawn item refers to count, so
// unused positions do not enlarge the result.
void appendOverridePoints(const std::vector<const DrawNode*>& nodes, std::vector<MPoint>& points) {
    for (const DrawNode* each : nodes) {
        const DrawNode& node = *each;
        const std::size_t vertexCount = node.positions.size() / 3;
        // Marking first means that a vertex shared by several triangles or items is added once.
        std::vector<bool> used(vertexCount, false);
        for (const DrawItem& item : node.items) {
            if (drawsInSnapshot(item)) {
                for (const unsigned int index : item.indices) {
                    // An index beyond the positions is skipped, as it would write outside the
                    // marks.
                    if (index < vertexCount) {
                        used[index] = true;
                    }
                }
            }
        }
        for (std::size_t i = 0; i < vertexCount; ++i) {
            if (used[i]) {
                const float* p = &node.positions[3 * i];
                points.push_back(MPoint(p[0], p[1], p[2]) * node.worldMatrix);
            }
        }
    }
}

// Combines mesh points and override points in one list, so the sphere encloses both, and returns
// what boundingSphere reports for it.
bool drawnBounds(Scene& scene, MPoint& centre, double& radius) {
    std::vector<MPoint> points;
    appendDrawnMeshPoints(scene, points);
    GeometryOverrides& overrides = GeometryOverrides::instance();
    overrides.update();
    appendOverridePoints(overrides.drawList(), points);
    return boundingSphere(points, centre, radius);
}

// On an early failure the image is left as it was, because it is assigned in the last step.
MStatus renderSnapshot(Scene& scene, View& view, const DrawList& drawables, RgbaImage& image) {
    // Starting values that the view's own projection replaces on the next line.
    ViewProjection projection(MMatrix(), CameraSettings(), view.width(), view.height());
    MStatus status = view.projection(projection);
    if (!status) {
        return status;
    }
    const MHWRender::MFrameContext frame = ViewportFactory::frameContext(view, &status);
    if (!status) {
        return status;
    }
    GeometryOverrides& overrides = GeometryOverrides::instance();
    overrides.update();
    DrawList all;
    appendOverrideBatches(overrides.drawList(), all);
    {
        // The manager writes directly into the combined list. Its scope ends before the caller's
        // drawables are appended, so those come after the overrides' UI primitives.
        MHWRender::MUIDrawManager drawManager(all);
        overrides.addUIDrawables(drawManager, frame);
    }
    appendDrawList(all, drawables);
    image = renderView(scene, projection, all, view.shading());
    return MStatus::kSuccess;
}

} // namespace host
