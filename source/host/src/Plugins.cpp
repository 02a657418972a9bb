/*
 * Keeps the process-wide plugin manager and each plugin's list of registrations. What is stored
 * here is that list, the search path and the shape UI creators by type name. The lookups answer
 * null, false or an empty value whatever they are asked, and load and unload return
 * kNotImplemented, so a caller must be ready for those answers.
 */
#include <host/Plugins.h>

namespace host {

std::string PluginRegistration::describe() const {
    return name;
}

// Appends without looking for an equal entry: recording the same registration twice leaves two.
void Plugin::record(PluginRegistration registration) {
    registrations.push_back(std::move(registration));
}

void Plugin::forget(PluginRegistration::Kind, const std::string&) {}

const PluginRegistration* Plugin::findRegistration(PluginRegistration::Kind, const std::string&) const {
    return nullptr;
}

const PluginRegistration* Plugin::findRegistration(PluginRegistration::Kind, const MTypeId&) const {
    return nullptr;
}

struct PluginManager::Module {};

// Built on the first call and destroyed at program exit, so other static destructors must not rely
// on it.
PluginManager& PluginManager::instance() {
    static PluginManager manager;
    return manager;
}

PluginManager::PluginManager() = default;
PluginManager::~PluginManager() = default;

MStatus PluginManager::load(const std::string&, std::string*) {
    return MStatus::kNotImplemented;
}

MStatus PluginManager::unload(const std::string&, bool) {
    return MStatus::kNotImplemented;
}

bool PluginManager::isLoaded(const std::string&) const {
    return false;
}

const PluginInfo* PluginManager::find(const std::string&) const {
    return nullptr;
}

std::vector<PluginInfo> PluginManager::loaded() const {
    return {};
}

// Replaces the whole list; directories from an earlier call are not kept.
void PluginManager::setSearchPath(std::vector<std::string> directories) {
    searchPath_ = std::move(directories);
}

std::string PluginManager::ownerOfNodeType(const std::string&) const {
    return {};
}

std::string PluginManager::ownerOfDataType(const std::string&) const {
    return {};
}

std::vector<std::string> PluginManager::registrationsOf(const std::string&) const {
    return {};
}

Plugin* PluginManager::pluginOf(const MObject&) {
    return nullptr;
}

MCreatorFunction PluginManager::shapeUiCreator(const std::string&) const {
    return nullptr;
}

// The last creator set for a type name wins.
void PluginManager::setShapeUiCreator(const std::string& typeName, MCreatorFunction creator) {
    shapeUiCreators_[typeName] = creator;
}

} // namespace host
