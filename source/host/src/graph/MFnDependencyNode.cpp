/*
 * Creates nodes in the current scene and gives access to their names, types, attributes, plugs and
 * connections. Creation makes a node, checks and sets an optional name, adds the node to the
 * scene, and binds the set to the result only on success. The remaining methods first turn object_
 * into a shared host::Node and stop with kInvalidParameter when there is none. Attribute lookups
 * then ask either the node or its type, and plugs are built from the attribute found.
 */
#include <maya/MFnDependencyNode.h>


#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <maya/MPlugArray.h>

namespace {

// The status argument is optional throughout, so a null pointer is skipped.
void report(MStatus* status, MStatus::MStatusCode code) {
    if (status != nullptr) {
        *status = code;
    }
}

} // namespace

MFnDependencyNode::MFnDependencyNode(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

namespace {

// Shared tail of the create overloads. A null node from makeNode is reported as kInvalidParameter,
// and an empty name skips both the validity check and setName.
MObject createInScene(const std::shared_ptr<host::Node>& node, const MString& name, MStatus* status) {
    host::Scene& scene = host::currentScene();
    if (node == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    if (!name.isEmpty()) {
        if (!host::Scene::isValidName(name.str())) {
            report(status, host::Scene::fail("Cannot create a node named '" + name.str() + "': invalid name",
                                             MStatus::kInvalidParameter)
                               .statusCode());
            return MObject();
        }
        // The name is set before the node is added, so the scene already sees it in addNode.
        node->setName(name.str());
    }
    MStatus result;
    if (node->type().isShape()) {
        // A shape needs a transform above it; the transform is what the creation returns.
        const auto transform = scene.makeNode("transform", &result);
        // The order matters: the makeNode result is tested before the transform is used, and the
        // transform must be in the scene before the shape can be added under it. Each step
        // overwrites result and the chain stops at the first failure, so the status reports that
        // step.
        if (!result || !(result = scene.addNode(transform, nullptr, nullptr)) ||
            !(result = scene.addNode(node, transform.get(), nullptr))) {
            report(status, result.statusCode());
            return MObject();
        }
        report(status, MStatus::kSuccess);
        return transform->object();
    }
    result = scene.addNode(node, nullptr, nullptr);
    report(status, result.statusCode());
    return result ? node->object() : MObject();
}

} // namespace

MObject MFnDependencyNode::create(const MString& typeName, MStatus* status) {
    return create(typeName, MString(), status);
}

// A failed creation leaves object_ as it was. For a shape the set is bound to the transform, while
// the given name went to the shape itself, so name() afterwards reads the name of the transform.
MObject MFnDependencyNode::create(const MString& typeName, const MString& name, MStatus* status) {
    const MObject object =
        createInScene(host::currentScene().makeNode(typeName.str()), name, status);
    if (!object.isNull()) {
        object_ = object;
    }
    return object;
}

MObject MFnDependencyNode::create(const MTypeId& typeId, MStatus* status) {
    return create(typeId, MString(), status);
}

MObject MFnDependencyNode::create(const MTypeId& typeId, const MString& name, MStatus* status) {
    const MObject object =
        createInScene(host::currentScene().makeNode(typeId), name, status);
    if (!object.isNull()) {
        object_ = object;
    }
    return object;
}

// Declares node in the calling method and needs a variable called status in scope there. The
// shared pointer keeps the node alive until the method returns. Success is reported at once, so a
// method that fails later must report again to overwrite it.
#define VLM_NODE_OR(result_on_failure)                                                                       \
    const std::shared_ptr<host::Node> node = host::nodeOf(object_);                                          \
    if (node == nullptr) {                                                                                   \
        report(status, MStatus::kInvalidParameter);                                                          \
        return result_on_failure;                                                                            \
    }                                                                                                        \
    report(status, MStatus::kSuccess);

MString MFnDependencyNode::name(MStatus* status) const {
    VLM_NODE_OR(MString())
    return MString(node->name());
}

MString MFnDependencyNode::absoluteName(MStatus* status) const {
    VLM_NODE_OR(MString())
    return MString(":" + node->name());
}

MString MFnDependencyNode::setName(const MString& name, bool, MStatus* status) {
    VLM_NODE_OR(MString())
    std::string applied;
    // The returned name is the one renameNode says it applied, not the argument. On failure it is
    // the current name of the node, so the status must be checked to notice the refusal.
    const MStatus result =
        host::currentScene().renameNode(*node, name.str(), nullptr, &applied);
    report(status, result.statusCode());
    return MString(result ? applied : node->name());
}

MTypeId MFnDependencyNode::typeId(MStatus* status) const {
    VLM_NODE_OR(MTypeId())
    return node->type().id;
}

MString MFnDependencyNode::typeName(MStatus* status) const {
    VLM_NODE_OR(MString())
    return MString(node->type().name);
}

// The unnamed bool has no effect, and the overload without it simply passes false. An unknown name
// gives an empty plug and replaces the success already reported by the macro.
MPlug MFnDependencyNode::findPlug(const MString& attributeName, bool, MStatus* status) const {
    VLM_NODE_OR(MPlug())
    const host::Attribute* attribute = node->findAttribute(attributeName.str());
    if (attribute == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    return node->plug(host::PlugPath(attribute));
}

MPlug MFnDependencyNode::findPlug(const MString& attributeName, MStatus* status) const {
    return findPlug(attributeName, false, status);
}

MPlug MFnDependencyNode::findPlug(const MObject& attribute, bool, MStatus* status) const {
    VLM_NODE_OR(MPlug())
    const auto a = host::attributeOf(attribute);
    // An attribute object can come from an unrelated node type, so membership is checked before a
    // plug is built. This asks the type, whereas the lookup by name asks the node.
    if (a == nullptr || !node->type().hasAttribute(a.get())) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    return node->plug(host::PlugPath(a.get()));
}

MPlug MFnDependencyNode::findPlug(const MObject& attribute, MStatus* status) const {
    return findPlug(attribute, false, status);
}

MObject MFnDependencyNode::attribute(const MString& attributeName, MStatus* status) const {
    VLM_NODE_OR(MObject())
    const host::Attribute* attribute = node->findAttribute(attributeName.str());
    if (attribute == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return node->attributeObject(attribute);
}

// Walks the same list of the node's type that attributeCount measures, so indices from 0 to
// attributeCount() - 1 are valid.
MObject MFnDependencyNode::attribute(unsigned int index, MStatus* status) const {
    VLM_NODE_OR(MObject())
    const auto& attributes = node->type().attributes();
    if (index >= attributes.size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return MObject(attributes[index]);
}

unsigned int MFnDependencyNode::attributeCount(MStatus* status) const {
    VLM_NODE_OR(0u)
    return static_cast<unsigned int>(node->type().attributes().size());
}

bool MFnDependencyNode::hasAttribute(const MString& attributeName, MStatus* status) const {
    VLM_NODE_OR(false)
    return node->findAttribute(attributeName.str()) != nullptr;
}

MStatus MFnDependencyNode::addAttribute(const MObject& attribute) {
    const std::shared_ptr<host::Node> node = host::nodeOf(object_);
    const std::shared_ptr<host::Attribute> added = host::attributeOf(attribute);
    if (node == nullptr || added == nullptr) {
        return MStatus::kInvalidParameter;
    }
    std::string error;
    const MStatus status = node->addDynamicAttribute(added, error);
    // The text filled in by addDynamicAttribute becomes part of the message given to fail, along
    // with the original status code.
    return status ? status
                  : host::Scene::fail("Cannot add an attribute to '" + node->name() + "': " + error,
                                      status.statusCode());
}

MPxNode* MFnDependencyNode::userNode(MStatus* status) const {
    VLM_NODE_OR(nullptr)
    if (node->type().builtIn) {
        report(status, MStatus::kInvalidParameter);
        return nullptr;
    }
    return &node->implementation();
}

// The result is false with or without a node; only the status tells the two cases apart.
bool MFnDependencyNode::isFromReferencedFile(MStatus* status) const {
    VLM_NODE_OR(false)
    return false;
}

bool MFnDependencyNode::isLocked(MStatus* status) const {
    VLM_NODE_OR(false)
    return false;
}

MStatus MFnDependencyNode::getConnections(MPlugArray& plugs) const {
    // Cleared before the node check, so the caller finds no old plugs in the array even when the
    // call fails.
    plugs.clear();
    // The macro expects a status variable. This null one satisfies it, and the failure travels
    // through the return value instead.
    MStatus* status = nullptr;
    VLM_NODE_OR(MStatus::kInvalidParameter)
    std::vector<host::PlugPath> seen;
    // Adds each path once. If one plug has an incoming connection and also feeds two others, its
    // path turns up three times but gives a single plug. The search is linear over the paths seen
    // so far.
    const auto add = [&](const host::PlugPath& path) {
        for (const auto& p : seen) {
            if (p == path) {
                return;
            }
        }
        seen.push_back(path);
        plugs.append(node->plug(path));
    };
    // On incoming connections this node is the destination, on outgoing ones the source, so the
    // plugs collected are those of this node and not of its neighbours. Incoming ones come first.
    for (const host::Connection& c : node->incoming()) {
        add(c.destinationPath);
    }
    for (const host::Connection& c : node->outgoing()) {
        add(c.sourcePath);
    }
    return MStatus::kSuccess;
}
