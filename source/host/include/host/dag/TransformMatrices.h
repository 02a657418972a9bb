// The local matrix of a transform and of a joint, built from their attributes as the host does. All
// matrices are in row-vector form (a point p is placed by p * M, as with MMatrix), so the leftmost
// factor applies first. Angles are in degrees, as the attributes hold them.
//
// transform (.m):
//   [-sp] [s] [sh] [sp] [spt] [-rp] [ra] [r] [rp] [rpt] [t]
//   with [-sp], [sp] the translations by minus / plus the scale pivot (.sp), [spt] by the scale pivot
//   translation (.spt), [-rp], [rp], [rpt] likewise for the rotate pivot (.rp, .rpt), [ra] the rotate
//   axis (.ra, always in xyz order), [r] the rotation (.r) in the node's rotate order (.ro) and [sh]
//   the shear (.sh = xy, xz, yz):
//       | 1   0   0  0 |
//       | xy  1   0  0 |
//       | xz  yz  1  0 |
//       | 0   0   0  1 |
//   so that a point's y moves it along x by xy, its z along x by xz and along y by yz.
//
// joint (.m):
//   [s] [ra] [r] [jo] [is^-1] [t]
//   [ra] and [jo] (joint orient) in xyz order, [r] in the rotate order, [is^-1] the inverse of the
//   scale held in .is (the parent joint's scale, connected there) applied only while segment scale
//   compensation (.ssc) is on. Pivots and shear play no part in a joint's matrix.
//
// Rotate orders (.ro): 0 xyz, 1 yzx, 2 zxy, 3 xzy, 4 yxz, 5 zyx; "xyz" rotates about x first:
// [r] = [rx] [ry] [rz]. Each axis rotation is right-handed (counter-clockwise looking down the axis).
//
// With inheritsTransform (.it) off, a node's world matrix is its own matrix: its parents' matrices are
// left out (the parent matrix .pm still holds the parent's world matrix).
#pragma once

#include <host/values/HostExport.h>

#include <maya/MMatrix.h>
#include <maya/MVector.h>

namespace host {

struct TransformValues {
    MVector translate;
    MVector rotate; // degrees
    MVector scale{1.0, 1.0, 1.0};
    MVector shear; // xy, xz, yz
    MVector rotatePivot;
    MVector scalePivot;
    MVector rotatePivotTranslate;
    MVector scalePivotTranslate;
    MVector rotateAxis; // degrees
    int rotateOrder = 0;
};

struct JointValues {
    MVector translate;
    MVector rotate; // degrees
    MVector scale{1.0, 1.0, 1.0};
    MVector rotateAxis;  // degrees
    MVector jointOrient; // degrees
    MVector inverseScale{1.0, 1.0, 1.0};
    bool segmentScaleCompensate = true;
    int rotateOrder = 0;
};

// A rotation of `degrees` about x, y and z applied in `rotateOrder` (0..5 as above; any other value
// is taken as xyz).
HOST_EXPORT MMatrix rotationMatrix(const MVector& degrees, int rotateOrder);
HOST_EXPORT MMatrix transformMatrix(const TransformValues& values);
// A zero component of the inverse scale is taken as 1 rather than dividing by zero.
HOST_EXPORT MMatrix jointMatrix(const JointValues& values);

} // namespace host
