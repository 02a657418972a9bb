/*
 * Decides whether two attribute values are equal by content, so that separate data objects with
 * the same mesh or numbers count as the same value. Values of different variant types are unequal
 * at once; after that each type has its own comparison, with mesh and numeric data looked up
 * behind the object handles.
 */
#include <host/commands/ValueText.h>

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>

#include "ValueShapes.h"

#include <cmath>

namespace host {

namespace {

// Compares coordinates, topology and the UV set exactly, with no tolerance. The identity test
// spares shared geometry a walk through its arrays.
bool sameMesh(const MeshGeometry& a, const MeshGeometry& b) {
    if (&a == &b) {
        return true;
    }
    const MeshUVSet& uvA = a.uvSet();
    const MeshUVSet& uvB = b.uvSet();
    return a.pointArray() == b.pointArray() && a.topology().faceOffsets == b.topology().faceOffsets &&
           a.topology().connects == b.topology().connects && uvA.name == uvB.name && uvA.u == uvB.u &&
           uvA.v == uvB.v && uvA.faceVertexIds == uvB.faceVertexIds;
}

} // namespace

bool sameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const double* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        // NaN does not compare equal to itself, so two NaN values need the extra test to count as
        // the same. 0.0 and -0.0 are equal here.
        return *x == y || (std::isnan(*x) && std::isnan(y));
    }
    if (const MMatrix* x = std::get_if<MMatrix>(&a)) {
        const MMatrix& y = std::get<MMatrix>(b);
        for (unsigned int row = 0; row < 4; ++row) {
            for (unsigned int column = 0; column < 4; ++column) {
                if ((*x)[row][column] != y[row][column]) {
                    return false;
                }
            }
        }
        return true;
    }
    if (const MString* x = std::get_if<MString>(&a)) {
        return x->str() == std::get<MString>(b).str();
    }
    if (const MObject* x = std::get_if<MObject>(&a)) {
        const MObject& y = std::get<MObject>(b);
        // Equal handles settle the matter without a look at the data.
        if (*x == y) {
            return true;
        }
        const auto* meshA = meshDataOf(a);
        const auto* meshB = meshDataOf(b);
        if (meshA != nullptr && meshB != nullptr) {
            const auto geometryA = const_cast<MeshDataObject*>(meshA)->meshGeometry();
            const auto geometryB = const_cast<MeshDataObject*>(meshB)->meshGeometry();
            // Two separate mesh objects that both lack geometry are not the same value.
            return geometryA != nullptr && geometryB != nullptr && sameMesh(*geometryA, *geometryB);
        }
        const auto numericA =
            x->isNull() ? nullptr : std::dynamic_pointer_cast<NumericDataObject>(x->object());
        const auto numericB = y.isNull() ? nullptr : std::dynamic_pointer_cast<NumericDataObject>(y.object());
        if (numericA != nullptr && numericB != nullptr) {
            // The stored numbers decide; the numeric type takes no part.
            return numericA->values == numericB->values;
        }
        // Other kinds of data, such as plug-in data, are equal only through the handle test above.
        return false;
    }
    return true; // both monostate
}

} // namespace host
