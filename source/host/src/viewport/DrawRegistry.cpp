/*
 * Holds the table that maps one draw classification to the creator of its geometry overrides and
 * to the registrant that owns the entry. Adding and removing report failures both to the message
 * log and in the returned status. Lookup takes a node type's whole classification string, splits
 * it at colons and returns the creator for the first part that is registered. Removal also reaches
 * into GeometryOverrides, so that no override outlives its registration.
 */
#include <host/viewport/DrawRegistry.h>

#include <host/values/MessageLog.h>
#include <host/viewport/GeometryOverrides.h>

#include <algorithm>

namespace host {

namespace {

MStatus fail(const std::string& text, MStatus::MStatusCode code = MStatus::kInvalidParameter) {
    MessageLog::instance().add(MessageKind::Error, text);
    return MStatus(code, MString(text));
}

} // namespace

DrawRegistry& DrawRegistry::instance() {
    static DrawRegistry registry;
    return registry;
}

DrawRegistry::DrawRegistry() = default;
DrawRegistry::~DrawRegistry() = default;

MStatus DrawRegistry::addGeometryOverride(const std::string& drawClassification,
                                          const std::string& registrantId, GeometryOverrideCreator creator) {
    if (drawClassification.empty() || creator == nullptr) {
        return fail("Cannot register a geometry override: it needs a draw classification and a creator");
    }
    // One classification has at most one creator, whoever registers it, so a second registration
    // by the same registrant fails as well.
    const auto taken = std::find_if(geometryOverrides_.begin(), geometryOverrides_.end(),
                                    [&](const Entry& e) { return e.classification == drawClassification; });
    if (taken != geometryOverrides_.end()) {
        return fail("Cannot register a geometry override for '" + drawClassification + "': '" +
                    taken->registrantId + "' has registered one");
    }
    geometryOverrides_.push_back(Entry{drawClassification, registrantId, creator});
    return MStatus::kSuccess;
}

MStatus DrawRegistry::removeGeometryOverride(const std::string& drawClassification,
                                             const std::string& registrantId) {
    // Both the classification and the registrant must match, so one registrant cannot remove the
    // entry of another.
    const auto found =
        std::find_if(geometryOverrides_.begin(), geometryOverrides_.end(), [&](const Entry& e) {
            return e.classification == drawClassification && e.registrantId == registrantId;
        });
    if (found == geometryOverrides_.end()) {
        return fail("Cannot deregister the geometry override for '" + drawClassification + "' of '" +
                    registrantId + "': it is not registered");
    }
    // The overrides it made go now: the plug-in that made them may be unloaded next.
    GeometryOverrides::instance().forgetCreator(found->creator);
    geometryOverrides_.erase(found);
    return MStatus::kSuccess;
}

bool DrawRegistry::hasGeometryOverride(const std::string& drawClassification,
                                       const std::string& registrantId) const {
    return std::any_of(geometryOverrides_.begin(), geometryOverrides_.end(), [&](const Entry& e) {
        return e.classification == drawClassification && e.registrantId == registrantId;
    });
}

DrawRegistry::GeometryOverrideCreator
DrawRegistry::findGeometryOverride(const std::string& classification) const {
    std::size_t begin = 0;
    // For "a:b" the parts are "a" and "b": begin goes 0, 2, 4, and 4 is past the size of 3. The
    // order of the parts decides, not the order of registration. Without a further colon, find
    // gives npos and the minimum cuts it to the string's end. An empty part, as after a trailing
    // colon, matches nothing.
    while (begin <= classification.size()) {
        const std::size_t end = std::min(classification.find(':', begin), classification.size());
        const std::string part = classification.substr(begin, end - begin);
        for (const Entry& entry : geometryOverrides_) {
            if (!part.empty() && entry.classification == part) {
                return entry.creator;
            }
        }
        begin = end + 1;
    }
    return nullptr;
}

} // namespace host
