// The host's side of MHWRender::MDrawRegistry: which geometry override creator draws which
// classification.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MDrawRegistry.h>
#include <maya/MTypes.h>

#include <string>
#include <vector>

namespace host {

class HOST_EXPORT DrawRegistry {
public:
    using GeometryOverrideCreator = MHWRender::MDrawRegistry::GeometryOverrideCreator;

    static DrawRegistry& instance();

    DrawRegistry(const DrawRegistry&) = delete;
    DrawRegistry& operator=(const DrawRegistry&) = delete;

    // Errors go to the application log.
    MStatus addGeometryOverride(const std::string& drawClassification, const std::string& registrantId,
                                GeometryOverrideCreator creator);
    MStatus removeGeometryOverride(const std::string& drawClassification, const std::string& registrantId);
    bool hasGeometryOverride(const std::string& drawClassification, const std::string& registrantId) const;

    // The creator for a node type's classification: a ':'-separated list of classifications, the
    // first one with a creator wins. Null when none has one.
    GeometryOverrideCreator findGeometryOverride(const std::string& classification) const;

private:
    struct Entry {
        std::string classification;
        std::string registrantId;
        GeometryOverrideCreator creator = nullptr;
    };

    DrawRegistry();
    ~DrawRegistry();

    std::vector<Entry> geometryOverrides_;
};

} // namespace host
