// The host's polygon primitives (what polyPlane, polyCube, polyCylinder and polySphere build), with
// the host's vertex counts and vertex order for the default Y axis, and UVs. Each returns null and
// describes the problem in `error` when a size or subdivision count is out of range.
#pragma once

#include <host/values/HostExport.h>

#include <host/geometry/MeshGeometry.h>

#include <maya/MTypes.h>

#include <memory>
#include <string>

namespace host {

// sx by sy faces on the XZ plane, facing +Y: (sx + 1)(sy + 1) vertices, row by row from
// (-width/2, 0, height/2), x increasing along a row and rows moving toward -z. UV ids equal vertex
// ids, u = column / sx, v = row / sy.
HOST_EXPORT std::shared_ptr<const MeshGeometry> makePlane(double width, double height, int sx, int sy,
                                                             std::string* error = nullptr);

// A box centred at the origin. Vertices form a belt of rows around the X axis (front, top, back,
// bottom), each row running along +x, then the inner vertices of the +x and -x sides; for one
// subdivision per axis that is the host's eight corners (-,-,+) (+,-,+) (-,+,+) (+,+,+) (-,+,-)
// (+,+,-) (-,-,-) (+,-,-) and faces front, top, back, bottom, right, left, with the host's
// 14-UV cross layout.
HOST_EXPORT std::shared_ptr<const MeshGeometry> makeCube(double width, double height, double depth, int sx,
                                                            int sy, int sz, std::string* error = nullptr);

// A cylinder around Y from -height/2 to height/2: rings of `axisDivisions` vertices from bottom to
// top, each ring starting one step around from +x and turning toward -z (vertex i at angle
// 2 pi (i + 1) / axisDivisions), then the inner cap rings (bottom, then top, outermost first) and
// the two cap centres (bottom, top) when capDivisions > 0. capDivisions == 0 closes each end with
// one polygon.
HOST_EXPORT std::shared_ptr<const MeshGeometry> makeCylinder(double radius, double height,
                                                                int axisDivisions, int heightDivisions,
                                                                int capDivisions,
                                                                std::string* error = nullptr);

// A UV sphere: heightDivisions - 1 rings of axisDivisions vertices from bottom to top (ring
// vertices placed as on the cylinder), then the bottom and top poles; quads first, then the
// bottom and top triangle fans.
HOST_EXPORT std::shared_ptr<const MeshGeometry>
makeSphere(double radius, int axisDivisions, int heightDivisions, std::string* error = nullptr);

// `geometry`, built around +Y, turned so that +Y points along the axis (x, y, z), not normalized: by the
// shortest turn that does it, 180 degrees about X for -Y; as given for +Y. Null for an axis of no length
// or not finite.
HOST_EXPORT std::shared_ptr<const MeshGeometry> turnedToAxis(std::shared_ptr<const MeshGeometry> geometry,
                                                             double x, double y, double z);

} // namespace host
