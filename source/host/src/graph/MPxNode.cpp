#include <maya/MPxNode.h>

#include <host/values/MessageLog.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MPlug.h>

MPxNode::~MPxNode() = default;

void MPxNode::postConstructor() {}

MStatus MPxNode::compute(const MPlug&, MDataBlock&) {
    return MStatus::kUnknownParameter;
}

bool MPxNode::getInternalValue(const MPlug&, MDataHandle&) {
    return false;
}

bool MPxNode::setInternalValue(const MPlug&, const MDataHandle&) {
    return false;
}

MStatus MPxNode::preEvaluation(const MDGContext&, const MEvaluationNode&) {
    return MStatus::kSuccess;
}

MPxNode::Type MPxNode::type() const {
    if (node_ == nullptr) {
        return kDependNode;
    }
    switch (node_->type().kind) {
    case host::NodeKind::Shape:
        return kSurfaceShape;
    case host::NodeKind::Transform:
        return kTransformNode;
    default:
        return kDependNode;
    }
}

MObject MPxNode::thisMObject() const {
    return node_ != nullptr ? node_->object() : MObject();
}

MTypeId MPxNode::typeId() const {
    return node_ != nullptr ? node_->type().id : MTypeId();
}

MString MPxNode::typeName() const {
    return node_ != nullptr ? MString(node_->type().name) : MString();
}

MString MPxNode::name() const {
    return node_ != nullptr ? MString(node_->name()) : MString();
}

MStatus MPxNode::setExistWithoutInConnections(bool flag) {
    existWithoutInConnections_ = flag;
    return MStatus::kSuccess;
}

bool MPxNode::existWithoutInConnections(MStatus* status) const {
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    return existWithoutInConnections_;
}

MStatus MPxNode::setExistWithoutOutConnections(bool flag) {
    existWithoutOutConnections_ = flag;
    return MStatus::kSuccess;
}

bool MPxNode::existWithoutOutConnections(MStatus* status) const {
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    return existWithoutOutConnections_;
}

namespace {

MStatus initializerError(const std::string& message, MStatus::MStatusCode code) {
    host::MessageLog::instance().add(host::MessageKind::Error, message);
    return MStatus(code, MString(message));
}

} // namespace

MStatus MPxNode::addAttribute(const MObject& attribute) {
    host::NodeType* type = host::NodeRegistry::instance().initializingType();
    if (type == nullptr) {
        return initializerError("addAttribute: only a node type's initialize function can add attributes",
                                MStatus::kFailure);
    }
    std::string error;
    const MStatus status = type->addAttribute(host::attributeOf(attribute), error);
    return status ? status : initializerError("addAttribute: " + error, status.statusCode());
}

MStatus MPxNode::attributeAffects(const MObject& whenChanges, const MObject& isAffected) {
    host::NodeType* type = host::NodeRegistry::instance().initializingType();
    const auto from = host::attributeOf(whenChanges);
    const auto to = host::attributeOf(isAffected);
    if (type == nullptr) {
        return initializerError(
            "attributeAffects: only a node type's initialize function can declare dependencies",
            MStatus::kFailure);
    }
    if (from == nullptr || to == nullptr) {
        return initializerError("attributeAffects: not an attribute", MStatus::kInvalidParameter);
    }
    std::string error;
    const MStatus status = type->addAffects(*from, *to, error);
    return status ? status : initializerError(error, status.statusCode());
}
