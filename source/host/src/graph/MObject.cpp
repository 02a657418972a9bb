/*
 * Answers type questions about object handles and supplies the base behaviour of host objects. A
 * handle forwards to the object it holds and treats an empty one as kInvalid. Behind the type
 * tests is a table that gives each listed type its parent and its name; isTypeOf() climbs the
 * parents and typeName() reads the name.
 */
#include <maya/MObject.h>

#include <host/graph/Object.h>

#include <unordered_map>

const MObject MObject::kNullObj;

MFn::Type MObject::apiType() const { return object_ ? object_->apiType() : MFn::kInvalid; }

// An empty handle supports no function set, not even kBase.
bool MObject::hasFn(MFn::Type type) const { return object_ && object_->hasFn(type); }

// An empty handle gives "kInvalid", since that type has its own entry in the table.
const char* MObject::apiTypeStr() const { return host::typeName(apiType()); }

namespace host {

namespace {

struct TypeInfo {
    MFn::Type parent;
    const char* name;
};

// Built once, on first use. Each chain of parents must end at kInvalid, because that is what stops
// the loop in isTypeOf(); a cycle would keep it running forever. A new type needs an entry here to
// be recognised as one of its base types.
const std::unordered_map<int, TypeInfo>& typeTree() {
    static const std::unordered_map<int, TypeInfo> tree = {
        {MFn::kInvalid, {MFn::kInvalid, "kInvalid"}},
        {MFn::kBase, {MFn::kInvalid, "kBase"}},
        {MFn::kNamedObject, {MFn::kBase, "kNamedObject"}},
        {MFn::kDependencyNode, {MFn::kNamedObject, "kDependencyNode"}},
        {MFn::kAttribute, {MFn::kBase, "kAttribute"}},
        {MFn::kNumericAttribute, {MFn::kAttribute, "kNumericAttribute"}},
        {MFn::kTypedAttribute, {MFn::kAttribute, "kTypedAttribute"}},
        {MFn::kMessageAttribute, {MFn::kAttribute, "kMessageAttribute"}},
        {MFn::kCompoundAttribute, {MFn::kAttribute, "kCompoundAttribute"}},
        {MFn::kMatrixAttribute, {MFn::kAttribute, "kMatrixAttribute"}},
        {MFn::kEnumAttribute, {MFn::kAttribute, "kEnumAttribute"}},
        {MFn::kDagNode, {MFn::kDependencyNode, "kDagNode"}},
        {MFn::kWorld, {MFn::kDagNode, "kWorld"}},
        {MFn::kTransform, {MFn::kDagNode, "kTransform"}},
        {MFn::kJoint, {MFn::kTransform, "kJoint"}},
        {MFn::kShape, {MFn::kDagNode, "kShape"}},
        {MFn::kSurface, {MFn::kShape, "kSurface"}},
        {MFn::kMesh, {MFn::kSurface, "kMesh"}},
        {MFn::kPluginShape, {MFn::kShape, "kPluginShape"}},
        {MFn::kGeometryFilt, {MFn::kDependencyNode, "kGeometryFilt"}},
        {MFn::kSkinClusterFilter, {MFn::kGeometryFilt, "kSkinClusterFilter"}},
        {MFn::kPluginDependNode, {MFn::kDependencyNode, "kPluginDependNode"}},
        {MFn::kComponent, {MFn::kBase, "kComponent"}},
        {MFn::kSingleIndexedComponent, {MFn::kComponent, "kSingleIndexedComponent"}},
        {MFn::kMeshEdgeComponent, {MFn::kSingleIndexedComponent, "kMeshEdgeComponent"}},
        {MFn::kMeshPolygonComponent, {MFn::kSingleIndexedComponent, "kMeshPolygonComponent"}},
        {MFn::kMeshVertComponent, {MFn::kSingleIndexedComponent, "kMeshVertComponent"}},
        {MFn::kData, {MFn::kBase, "kData"}},
        {MFn::kGeometryData, {MFn::kData, "kGeometryData"}},
        {MFn::kMeshData, {MFn::kGeometryData, "kMeshData"}},
        {MFn::kMatrixData, {MFn::kData, "kMatrixData"}},
        {MFn::kNumericData, {MFn::kData, "kNumericData"}},
        {MFn::kStringData, {MFn::kData, "kStringData"}},
        {MFn::kPluginData, {MFn::kData, "kPluginData"}},
        {MFn::kComponentListData, {MFn::kData, "kComponentListData"}},
        {MFn::kPlugin, {MFn::kBase, "kPlugin"}},
    };
    return tree;
}

} // namespace

// Climbs from type toward the root until it meets base. For kJoint and kDagNode it visits kJoint,
// kTransform and then kDagNode, and returns true. The relation is one-way, so kDagNode is not a
// kJoint.
bool isTypeOf(MFn::Type type, MFn::Type base) {
    // kInvalid is not a kind of anything, itself included.
    if (type == MFn::kInvalid) {
        return false;
    }
    const auto& tree = typeTree();
    for (MFn::Type t = type; t != MFn::kInvalid;) {
        if (t == base) {
            return true;
        }
        // The comparison comes before this lookup, so a type without an entry still matches itself
        // but nothing else.
        const auto found = tree.find(t);
        if (found == tree.end()) {
            return false;
        }
        t = found->second.parent;
    }
    return false;
}

// Types without an entry share the name "kUnknown", so the text does not identify them.
const char* typeName(MFn::Type type) {
    const auto found = typeTree().find(type);
    return found != typeTree().end() ? found->second.name : "kUnknown";
}

Object::~Object() = default;

// The base version has no mesh to give: it returns null and, if status was passed, sets
// kInvalidParameter.
std::shared_ptr<const MeshGeometry> Object::meshGeometry(MStatus* status) {
    if (status != nullptr) {
        *status = MStatus::kInvalidParameter;
    }
    return nullptr;
}

// Refuses the geometry, matching the base getter.
MStatus Object::setMeshGeometry(std::shared_ptr<const MeshGeometry>) { return MStatus::kInvalidParameter; }

} // namespace host
