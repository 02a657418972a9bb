// A snapshot of the view: what the viewport command's -snapshot draws, for the command, tests and
// benchmarks.
//
// renderSnapshot brings the geometry overrides up to date (GeometryOverrides::update), turns every drawn
// node's render items into batches (appendOverrideBatches), records the overrides' addUIDrawables with a
// frame context of the view, appends the caller's drawables, and renders the whole list with renderView
// through the view's camera, port and shading. Within each kind (triangle batches, line batches, 3D and
// 2D primitives) the overrides' drawing comes first, so the caller's drawables (a tool's feedback) draw
// over it.
//
// How a render item becomes a batch (appendOverrideBatches):
//  - an item is drawn when its draw mode has kShaded, kTextured or kWireframe: the view shows shaded
//    geometry with its wireframe on top; bounding-box and selection-highlighting items are not drawn;
//  - an item without a shader, or with no usable indices (DrawItem::indices empty), draws nothing;
//  - kTriangles and kTriangleStrip become a TriangleBatch, kLines and kLineStrip a LineBatch, kPoints a
//    PointBatch of the indexed vertices (squares of 3 pixels: an item carries no point size); patches are
//    not drawn. Positions go to the world through the node's world matrix;
//  - both stock shaders are unlit in the host application, and so they are here: a k3dCPVSolidShader
//    item shows its vertices' kColor values exactly (painted weight colours are the information, so
//    they are not darkened by lighting), a k3dSolidShader item its "solidColor". Alpha counts only for
//    an item whose shader is transparent; others are opaque;
//  - lines take the shader's "lineWidth" (its first value; 1 when unset); points and lines of a
//    k3dCPVSolidShader item take their vertices' colours;
//  - the item's depth priority goes to the batch. DrawList.h says what it means: a wire item (depth
//    priority 1, sDormantWireDepthPriority) shows over its own faces (priority 0);
//  - a triangle batch names the node it stands for (replacesShape): a mesh node drawn through an
//    override is not drawn a second time as a grey mesh. A surface shape (MPxSurfaceShape) is never
//    drawn as a mesh anyway; only mesh nodes are.
// Main thread only, like the scene and the overrides.
#pragma once

#include <host/values/HostExport.h>

#include <host/viewport/DrawList.h>
#include <host/viewport/GeometryOverrides.h>
#include <host/viewport/SoftwareRenderer.h>
#include <host/viewport/View.h>

#include <maya/MStatus.h>

#include <vector>

namespace host {

class Scene;

// Appends the batches the render items of `nodes` draw, in node and item order.
HOST_EXPORT void appendOverrideBatches(const std::vector<const DrawNode*>& nodes, DrawList& out);

// Appends the world positions of the vertices that the drawn items of `nodes` (those
// appendOverrideBatches draws) index, each once per node, placed by the node's world matrix: what a
// shape drawn through its override shows, whether or not it reports a bounding box.
HOST_EXPORT void appendOverridePoints(const std::vector<const DrawNode*>& nodes, std::vector<MPoint>& points);

// The sphere that frames what a snapshot draws of the scene: boundingSphere (SoftwareRenderer.h) of the
// drawn meshes' points and the overrides' drawn points, after bringing the overrides up to date. False
// when nothing would be drawn.
HOST_EXPORT bool drawnBounds(Scene& scene, MPoint& centre, double& radius);

// Renders the view as the header says into `image`. Fails (image untouched) when the view has no usable
// camera.
HOST_EXPORT MStatus renderSnapshot(Scene& scene, View& view, const DrawList& drawables, RgbaImage& image);

} // namespace host
