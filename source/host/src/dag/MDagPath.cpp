// DAG paths and the DAG node and transform function sets.
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPoint.h>


#include <host/dag/BuiltInNodes.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

void report(MStatus* status, MStatus::MStatusCode code) {
    if (status != nullptr) {
        *status = code;
    }
}

host::Scene& scene() {
    return host::currentScene();
}

MMatrix localMatrix(host::Node& node) {
    const host::Attribute* matrix = host::dagAttributes().matrix;
    if (!node.type().hasAttribute(matrix)) {
        return MMatrix();
    }
    const host::Value value = node.readValue(host::PlugPath(matrix));
    const MMatrix* m = std::get_if<MMatrix>(&value);
    return m != nullptr ? *m : MMatrix();
}

} // namespace

// ---- MDagPath ----

MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
    path = MDagPath();
    const auto target = host::nodeOf(node);
    if (target == nullptr || !target->isDag()) {
        return MStatus::kInvalidParameter;
    }
    if (target.get() == &scene().world()) {
        path.world_ = true;
        return MStatus::kSuccess;
    }
    if (!target->inScene()) {
        return MStatus::kInvalidParameter;
    }
    for (host::Node* n = target.get(); n != nullptr && n != &scene().world(); n = n->dagParent()) {
        path.nodes_.insert(path.nodes_.begin(), n->object());
    }
    path.world_ = true;
    return MStatus::kSuccess;
}

MDagPath MDagPath::getAPathTo(const MObject& node, MStatus* status) {
    MDagPath path;
    report(status, getAPathTo(node, path).statusCode());
    return path;
}

MStatus MDagPath::getAllPathsTo(const MObject& node, MDagPathArray& paths) {
    paths.clear();
    MDagPath path;
    const MStatus status = getAPathTo(node, path);
    if (status) {
        paths.append(path);
    }
    return status;
}

bool MDagPath::isValid(MStatus* status) const {
    report(status, MStatus::kSuccess);
    if (!world_) {
        return false;
    }
    host::Node* parent = &scene().world();
    for (const MObject& object : nodes_) {
        const auto node = host::nodeOf(object);
        if (node == nullptr || !node->inScene() || node->dagParent() != parent) {
            return false;
        }
        parent = node.get();
    }
    return true;
}

MObject MDagPath::node(MStatus* status) const {
    if (!world_) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    report(status, MStatus::kSuccess);
    return nodes_.empty() ? scene().world().object() : nodes_.back();
}

MObject MDagPath::transform(MStatus* status) const {
    for (auto n = nodes_.rbegin(); n != nodes_.rend(); ++n) {
        const auto node = host::nodeOf(*n);
        if (node != nullptr && !node->type().isShape()) {
            report(status, MStatus::kSuccess);
            return *n;
        }
    }
    report(status, MStatus::kInvalidParameter);
    return MObject();
}

unsigned int MDagPath::length(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return static_cast<unsigned int>(nodes_.size());
}

MFn::Type MDagPath::apiType(MStatus* status) const {
    return node(status).apiType();
}

bool MDagPath::hasFn(MFn::Type type, MStatus* status) const {
    return node(status).hasFn(type);
}

namespace {

std::vector<host::Node*> shapesBelow(const MObject& object) {
    std::vector<host::Node*> shapes;
    if (const auto node = host::nodeOf(object)) {
        for (host::Node* child : node->dagChildren()) {
            if (child->type().isShape()) {
                shapes.push_back(child);
            }
        }
    }
    return shapes;
}

} // namespace

MStatus MDagPath::extendToShape() {
    const MObject last = node();
    if (last.hasFn(MFn::kShape)) {
        return MStatus::kSuccess;
    }
    const auto shapes = shapesBelow(last);
    if (shapes.size() != 1) {
        return MStatus::kFailure;
    }
    nodes_.push_back(shapes[0]->object());
    return MStatus::kSuccess;
}

MStatus MDagPath::numberOfShapesDirectlyBelow(unsigned int& count) const {
    count = 0;
    if (!world_) {
        return MStatus::kInvalidParameter;
    }
    count = static_cast<unsigned int>(shapesBelow(node()).size());
    return MStatus::kSuccess;
}

MStatus MDagPath::extendToShapeDirectlyBelow(unsigned int index) {
    const auto shapes = shapesBelow(node());
    if (!world_ || index >= shapes.size()) {
        return MStatus::kInvalidParameter;
    }
    nodes_.push_back(shapes[index]->object());
    return MStatus::kSuccess;
}

MStatus MDagPath::push(const MObject& child) {
    const auto node = host::nodeOf(child);
    const auto parent = host::nodeOf(this->node());
    if (node == nullptr || parent == nullptr || node->dagParent() != parent.get()) {
        return MStatus::kInvalidParameter;
    }
    nodes_.push_back(child);
    return MStatus::kSuccess;
}

MStatus MDagPath::pop(unsigned int count) {
    if (!world_ || count > nodes_.size()) {
        return MStatus::kInvalidParameter;
    }
    nodes_.resize(nodes_.size() - count);
    return MStatus::kSuccess;
}

unsigned int MDagPath::childCount(MStatus* status) const {
    const auto node = host::nodeOf(this->node(status));
    return node != nullptr ? static_cast<unsigned int>(node->dagChildren().size()) : 0u;
}

MObject MDagPath::child(unsigned int index, MStatus* status) const {
    const auto node = host::nodeOf(this->node());
    if (node == nullptr || index >= node->dagChildren().size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    report(status, MStatus::kSuccess);
    return node->dagChildren()[index]->object();
}

MMatrix MDagPath::productOfMatrices(std::size_t count) const {
    MMatrix result;
    for (std::size_t i = count; i-- > 0;) {
        if (const auto node = host::nodeOf(nodes_[i])) {
            result *= localMatrix(*node);
        }
    }
    return result;
}

MMatrix MDagPath::inclusiveMatrix(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return productOfMatrices(nodes_.size());
}

MMatrix MDagPath::inclusiveMatrixInverse(MStatus* status) const {
    return inclusiveMatrix(status).inverse();
}

MMatrix MDagPath::exclusiveMatrix(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return nodes_.empty() ? MMatrix() : productOfMatrices(nodes_.size() - 1);
}

MMatrix MDagPath::exclusiveMatrixInverse(MStatus* status) const {
    return exclusiveMatrix(status).inverse();
}

MString MDagPath::fullPathName(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    std::string text;
    for (const MObject& object : nodes_) {
        if (const auto node = host::nodeOf(object)) {
            text += "|" + node->name();
        }
    }
    return MString(text);
}

MString MDagPath::partialPathName(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (nodes_.empty()) {
        return MString();
    }
    const auto node = host::nodeOf(nodes_.back());
    return node != nullptr ? MString(node->name()) : MString();
}

bool MDagPath::isInstanced(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return false;
}

unsigned int MDagPath::instanceNumber(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return 0;
}

// ---- MFnDagNode ----

MFnDagNode::MFnDagNode(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* status) {
    report(status, setObject(path).statusCode());
}

MStatus MFnDagNode::setObject(const MObject& object) {
    path_ = MDagPath();
    return MFnBase::setObject(object);
}

MStatus MFnDagNode::setObject(const MDagPath& path) {
    const MStatus status = MFnBase::setObject(path.node());
    path_ = status ? path : MDagPath();
    return status;
}

MObject MFnDagNode::create(const MString& typeName, const MObject& parent, MStatus* status) {
    return create(typeName, MString(), parent, status);
}

MObject MFnDagNode::create(const MString& typeName, const MString& name, const MObject& parent,
                           MStatus* status) {
    MStatus result;
    const auto node = scene().makeNode(typeName.str(), &result);
    if (node == nullptr) {
        report(status, result.statusCode());
        return MObject();
    }
    const auto parentNode = host::nodeOf(parent);
    if ((!parent.isNull() && parentNode == nullptr) || !node->isDag()) {
        report(status,
               host::Scene::fail("Cannot create a '" + typeName.str() + "' DAG node under that parent",
                                 MStatus::kInvalidParameter)
                   .statusCode());
        return MObject();
    }
    if (!name.isEmpty()) {
        if (!host::Scene::isValidName(name.str())) {
            report(status, host::Scene::fail("Cannot create a node named '" + name.str() + "': invalid name",
                                             MStatus::kInvalidParameter)
                               .statusCode());
            return MObject();
        }
        node->setName(name.str());
    }
    std::shared_ptr<host::Node> created = node;
    host::Node* under = parentNode.get();
    if (node->type().isShape() && under == nullptr) {
        created = scene().makeNode("transform", &result);
        if (!result || !(result = scene().addNode(created, nullptr, nullptr))) {
            report(status, result.statusCode());
            return MObject();
        }
        under = created.get();
    }
    result = scene().addNode(node, under, nullptr);
    if (!result) {
        if (created != node) {
            scene().deleteNode(*created, nullptr);
        }
        report(status, result.statusCode());
        return MObject();
    }
    setObject(created->object());
    report(status, MStatus::kSuccess);
    return created->object();
}

MObject MFnDagNode::create(const MTypeId& typeId, const MObject& parent, MStatus* status) {
    const auto type = host::NodeRegistry::instance().find(typeId);
    if (type == nullptr) {
        report(status, host::Scene::fail("Unknown node type id " + std::to_string(typeId.id()),
                                         MStatus::kInvalidParameter)
                           .statusCode());
        return MObject();
    }
    return create(MString(type->name), parent, status);
}

#define VLM_DAG_NODE_OR(result_on_failure)                                                                   \
    const std::shared_ptr<host::Node> node = host::nodeOf(object_);                                          \
    if (node == nullptr || !node->isDag()) {                                                                 \
        report(status, MStatus::kInvalidParameter);                                                          \
        return result_on_failure;                                                                            \
    }                                                                                                        \
    report(status, MStatus::kSuccess);

unsigned int MFnDagNode::parentCount(MStatus* status) const {
    VLM_DAG_NODE_OR(0u)
    return node->dagParent() != nullptr ? 1u : 0u;
}

MObject MFnDagNode::parent(unsigned int index, MStatus* status) const {
    VLM_DAG_NODE_OR(MObject())
    if (index != 0 || node->dagParent() == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return node->dagParent()->object();
}

unsigned int MFnDagNode::childCount(MStatus* status) const {
    VLM_DAG_NODE_OR(0u)
    return static_cast<unsigned int>(node->dagChildren().size());
}

MObject MFnDagNode::child(unsigned int index, MStatus* status) const {
    VLM_DAG_NODE_OR(MObject())
    if (index >= node->dagChildren().size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return node->dagChildren()[index]->object();
}

MStatus MFnDagNode::addChild(const MObject& child, unsigned int, bool) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    const auto childNode = host::nodeOf(child);
    if (childNode == nullptr) {
        return host::Scene::fail("addChild: not a node", MStatus::kInvalidParameter);
    }
    return scene().reparentNode(*childNode, node.get(), nullptr);
}

bool MFnDagNode::hasChild(const MObject& child, MStatus* status) const {
    VLM_DAG_NODE_OR(false)
    const auto childNode = host::nodeOf(child);
    return childNode != nullptr && childNode->dagParent() == node.get();
}

bool MFnDagNode::isChildOf(const MObject& parentObject, MStatus* status) const {
    VLM_DAG_NODE_OR(false)
    const auto parentNode = host::nodeOf(parentObject);
    return parentNode != nullptr && node->dagParent() == parentNode.get();
}

bool MFnDagNode::isParentOf(const MObject& childObject, MStatus* status) const {
    return hasChild(childObject, status);
}

MStatus MFnDagNode::getPath(MDagPath& path) const {
    if (path_.isValid()) {
        path = path_;
        return MStatus::kSuccess;
    }
    return MDagPath::getAPathTo(object_, path);
}

MDagPath MFnDagNode::dagPath(MStatus* status) const {
    MDagPath path;
    report(status, getPath(path).statusCode());
    return path;
}

MString MFnDagNode::fullPathName(MStatus* status) const {
    return dagPath(status).fullPathName();
}

MString MFnDagNode::partialPathName(MStatus* status) const {
    return dagPath(status).partialPathName();
}

bool MFnDagNode::isIntermediateObject(MStatus* status) const {
    VLM_DAG_NODE_OR(false)
    const host::Value value = node->readValue(host::PlugPath(host::dagAttributes().intermediateObject));
    const double* flag = std::get_if<double>(&value);
    return flag != nullptr && *flag != 0.0;
}

MStatus MFnDagNode::setIntermediateObject(bool flag) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    return scene().setValue(*node, host::PlugPath(host::dagAttributes().intermediateObject), flag ? 1.0 : 0.0,
                            nullptr);
}

bool MFnDagNode::isInstanced(bool, MStatus* status) const {
    report(status, MStatus::kSuccess);
    return false;
}

// ---- MFnTransform ----

namespace {

MVector tripleValue(host::Node& node, const char* name) {
    const host::Attribute* attribute = node.findAttribute(name);
    MVector result;
    if (attribute == nullptr) {
        return result;
    }
    const host::PlugPath path(attribute);
    for (std::size_t i = 0; i < 3 && i < attribute->children.size(); ++i) {
        const host::Value value = node.readValue(path.child(attribute->children[i].get()));
        const double* number = std::get_if<double>(&value);
        result[static_cast<unsigned int>(i)] = number != nullptr ? *number : 0.0;
    }
    return result;
}

MStatus setTriple(host::Node& node, const char* name, const MVector& value) {
    const host::Attribute* attribute = node.findAttribute(name);
    if (attribute == nullptr || attribute->children.size() != 3) {
        return MStatus::kInvalidParameter;
    }
    const host::PlugPath path(attribute);
    for (std::size_t i = 0; i < 3; ++i) {
        const MStatus status = scene().setValue(node, path.child(attribute->children[i].get()),
                                                value[static_cast<unsigned int>(i)], nullptr);
        if (!status) {
            return status;
        }
    }
    return MStatus::kSuccess;
}

// The world matrix of the node's parent (identity under the world).
MMatrix parentWorldMatrix(const MObject& object) {
    MDagPath path;
    if (!MDagPath::getAPathTo(object, path)) {
        return MMatrix();
    }
    return path.exclusiveMatrix();
}

// The rotation part of a matrix, without scale or translation.
MMatrix rotationOnly(const MMatrix& matrix) {
    return MEulerRotation::decompose(matrix).asMatrix();
}

} // namespace

MFnTransform::MFnTransform(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MFnTransform::MFnTransform(const MDagPath& path, MStatus* status) {
    report(status, setObject(path).statusCode());
}

MObject MFnTransform::create(const MObject& parent, MStatus* status) {
    return MFnDagNode::create("transform", parent, status);
}

MVector MFnTransform::getTranslation(MSpace::Space space, MStatus* status) const {
    VLM_DAG_NODE_OR(MVector())
    const MVector local = tripleValue(*node, "translate");
    if (space != MSpace::kWorld) {
        return local;
    }
    const MPoint world = MPoint(local) * parentWorldMatrix(object_);
    return MVector(world.x, world.y, world.z);
}

MStatus MFnTransform::setTranslation(const MVector& translation, MSpace::Space space) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    MVector local = translation;
    if (space == MSpace::kWorld) {
        const MPoint p = MPoint(translation) * parentWorldMatrix(object_).inverse();
        local = MVector(p.x, p.y, p.z);
    }
    return setTriple(*node, "translate", local);
}

MStatus MFnTransform::translateBy(const MVector& offset, MSpace::Space space) {
    MStatus status;
    const MVector current = getTranslation(space, &status);
    return status ? setTranslation(current + offset, space) : status;
}

MStatus MFnTransform::getRotation(MEulerRotation& rotation, MSpace::Space space) const {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    rotation = MEulerRotation(tripleValue(*node, "rotate") / kDegreesPerRadian);
    if (space == MSpace::kWorld) {
        rotation = MEulerRotation::decompose(rotation.asMatrix() * rotationOnly(parentWorldMatrix(object_)));
    }
    return MStatus::kSuccess;
}

MStatus MFnTransform::setRotation(const MEulerRotation& rotation, MSpace::Space space) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    MEulerRotation local = rotation.order == MEulerRotation::kXYZ
                               ? rotation
                               : MEulerRotation::decompose(rotation.asMatrix(), MEulerRotation::kXYZ);
    if (space == MSpace::kWorld) {
        local =
            MEulerRotation::decompose(local.asMatrix() * rotationOnly(parentWorldMatrix(object_)).inverse());
    }
    return setTriple(*node, "rotate", local.asVector() * kDegreesPerRadian);
}

MStatus MFnTransform::rotateBy(const MEulerRotation& rotation, MSpace::Space space) {
    MEulerRotation current;
    const MStatus status = getRotation(current, space);
    if (!status) {
        return status;
    }
    return setRotation(MEulerRotation::decompose(current.asMatrix() * rotation.asMatrix()), space);
}

MStatus MFnTransform::getScale(double scale[3]) const {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    tripleValue(*node, "scale").get(scale);
    return MStatus::kSuccess;
}

MStatus MFnTransform::setScale(const double scale[3]) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    return setTriple(*node, "scale", MVector(scale));
}
