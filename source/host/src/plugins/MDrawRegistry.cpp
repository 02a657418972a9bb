// The plug-in's calls to MHWRender::MDrawRegistry: the creator goes to the host's draw registry and the
// registration is recorded for the plug-in that is loading, so that unloading can check it was removed.
#include <maya/MDrawRegistry.h>

#include <host/plugins/Plugins.h>
#include <host/viewport/DrawRegistry.h>

namespace MHWRender {

MStatus MDrawRegistry::registerGeometryOverrideCreator(const MString& drawClassification,
                                                       const MString& registrantId,
                                                       GeometryOverrideCreator creator) {
    const MStatus status = host::DrawRegistry::instance().addGeometryOverride(drawClassification.str(),
                                                                              registrantId.str(), creator);
    if (status) {
        if (host::Plugin* plugin = host::PluginManager::instance().active()) {
            plugin->record({host::PluginRegistration::Kind::GeometryOverride, drawClassification.str(),
                            MTypeId(), registrantId.str()});
        }
    }
    return status;
}

MStatus MDrawRegistry::deregisterGeometryOverrideCreator(const MString& drawClassification,
                                                         const MString& registrantId) {
    const MStatus status =
        host::DrawRegistry::instance().removeGeometryOverride(drawClassification.str(), registrantId.str());
    if (status) {
        // Whichever plug-in recorded it: the call need not come from that plug-in's entry points.
        host::PluginManager::instance().forgetRegistration(host::PluginRegistration::Kind::GeometryOverride,
                                                           drawClassification.str());
    }
    return status;
}

} // namespace MHWRender
