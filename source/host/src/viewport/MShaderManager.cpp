/*
 * Hands out stock shader instances and tracks who still holds them. A table keyed by the instance
 * address keeps one shared hold for the callers, while render items take their own through
 * GeometryAccess::sharedShader. When the last hold goes, a custom deleter removes the table entry
 * and then the instance. Parameters are named float arrays whose sizes are fixed at creation.
 */
#include <maya/MShaderManager.h>

#include "GeometryAccess.h"

#include <host/values/MessageLog.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace MHWRender {

namespace {

// Every live instance, with the references its callers (getStockShader minus releaseShader) still
// hold; those references are one shared pointer, render items hold others, and the last one to go
// deletes the instance and its entry here. Never destroyed: items may outlive static destruction order.
struct HeldShader {
    // Weak, so that the table does not keep an instance alive by itself, yet can give out new
    // shared holds while others exist.
    std::weak_ptr<MShaderInstance> shader;
    // Emptied when callerReferences reaches zero; render items may still keep the instance alive
    // after that.
    std::shared_ptr<MShaderInstance> callersHold;
    int callerReferences = 0;
};

std::unordered_map<const MShaderInstance*, HeldShader>& heldShaders() {
    static auto* held = new std::unordered_map<const MShaderInstance*, HeldShader>;
    return *held;
}

} // namespace

MShaderInstance::MShaderInstance(int stockShader, std::vector<Parameter> parameters)
    : stockShader_(stockShader), parameters_(std::move(parameters)) {}

MShaderInstance::~MShaderInstance() = default;

// Returns a pointer into the parameter vector, or null when the name is unknown.
MShaderInstance::Parameter* MShaderInstance::find(const MString& name) {
    for (Parameter& parameter : parameters_) {
        if (parameter.name == name.str()) {
            return &parameter;
        }
    }
    return nullptr;
}

MStatus MShaderInstance::setParameter(const MString& parameterName, const float* value) {
    Parameter* parameter = find(parameterName);
    if (parameter == nullptr || value == nullptr) {
        return MStatus(MStatus::kInvalidParameter, "setParameter: the shader has no parameter '" +
                                                       parameterName.str() + "'");
    }
    // Reads as many floats as the parameter holds, so the caller's array must be at least that
    // long: four for solidColor, two for lineWidth.
    std::copy(value, value + parameter->value.size(), parameter->value.begin());
    return MStatus::kSuccess;
}

MStatus MShaderInstance::setParameter(const MString& parameterName, float value) {
    Parameter* parameter = find(parameterName);
    // A parameter with several values is refused rather than partly filled.
    if (parameter == nullptr || parameter->value.size() != 1) {
        return MStatus(MStatus::kInvalidParameter, "setParameter: the shader has no one-value parameter '" +
                                                       parameterName.str() + "'");
    }
    parameter->value[0] = value;
    return MStatus::kSuccess;
}

MStatus MShaderInstance::setIsTransparent(bool value) {
    transparent_ = value;
    return MStatus::kSuccess;
}

// Each call makes a separate instance, so changing one caller's parameters does not affect
// another's. The caller should give it back with releaseShader.
MShaderInstance* MShaderManager::getStockShader(MStockShader shaderId, ShaderInstanceCallback,
                                                ShaderInstanceCallback, bool) const {
    if (shaderId != k3dSolidShader && shaderId != k3dCPVSolidShader) {
        host::MessageLog::instance().add(host::MessageKind::Error, "getStockShader: the host has no stock shader " +
                                                                       std::to_string(int(shaderId)));
        return nullptr;
    }
    std::vector<MShaderInstance::Parameter> parameters{{"solidColor", {0.5f, 0.5f, 0.5f, 1.0f}},
                                                      {"lineWidth", {1.0f, 1.0f}}};
    // The deleter runs when the last shared hold goes, whether that belongs to the callers or to a
    // render item. Erasing the entry keeps a later lookup from finding a dead address.
    std::shared_ptr<MShaderInstance> shader(new MShaderInstance(shaderId, std::move(parameters)),
                                            [](MShaderInstance* instance) {
                                                heldShaders().erase(instance);
                                                delete instance;
                                            });
    MShaderInstance* handed = shader.get();
    // One reference for this caller, matched by the single callersHold pointer.
    heldShaders()[handed] = HeldShader{shader, shader, 1};
    return handed;
}

void MShaderManager::releaseShader(MShaderInstance* shader) const {
    // Looks up the address without reading through it, so an instance already deleted is reported
    // as an error instead of being touched.
    const auto found = heldShaders().find(shader);
    // A count of zero with the entry still present means that the callers have let go but a render
    // item has not.
    if (found == heldShaders().end() || found->second.callerReferences == 0) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "releaseShader: the shader was not handed out or is released already");
        return;
    }
    // The hold is moved into a local before it is dropped. The deleter may erase the table entry,
    // and the entry must not be destroyed in the middle of releasing its own member.
    if (--found->second.callerReferences == 0) {
        // May delete the instance, and its entry with it.
        std::shared_ptr<MShaderInstance> last = std::move(found->second.callersHold);
    }
}

} // namespace MHWRender

namespace host {

std::shared_ptr<MHWRender::MShaderInstance> GeometryAccess::sharedShader(const MHWRender::MShaderInstance* shader) {
    const auto found = MHWRender::heldShaders().find(shader);
    // The lock adds a hold that shares the original count and deleter. Building a new shared
    // pointer from the raw address would delete the instance twice.
    return found != MHWRender::heldShaders().end() ? found->second.shader.lock() : nullptr;
}

} // namespace host
