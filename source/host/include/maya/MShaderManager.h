// Stock shaders for render items. getStockShader hands out a new shader instance that the caller owns
// one reference of and gives back with releaseShader; a render item that is given the shader
// (MRenderItem::setShader) keeps its own reference, so the instance lives while an item draws with it and
// parameter changes made through the instance later reach those items. Releasing a pointer the manager
// did not hand out, or releasing it once too often, is refused with an error in the log. Parameters are
// named, with a fixed number of floats each: both solid shaders take "solidColor" (4, default opaque grey)
// and "lineWidth" (2, default 1 1). The per-vertex colour shader (k3dCPVSolidShader) draws with the
// geometry's kColor stream, so the host asks overrides for colours when an item uses it.
#pragma once

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <string>
#include <utility>
#include <vector>

namespace host {
struct GeometryAccess;
}

namespace MHWRender {

class MShaderManager;

class HOSTAPI_EXPORT MShaderInstance {
public:
    ~MShaderInstance();
    MShaderInstance(const MShaderInstance&) = delete;
    MShaderInstance& operator=(const MShaderInstance&) = delete;

    // Copies as many floats as the parameter has; fails for a name the shader does not have or null.
    MStatus setParameter(const MString& parameterName, const float* value);
    // One-float parameters only.
    MStatus setParameter(const MString& parameterName, float value);

    MStatus setIsTransparent(bool value);
    bool isTransparent() const { return transparent_; }

private:
    friend class MShaderManager;
    friend struct host::GeometryAccess;
    struct Parameter {
        std::string name;
        std::vector<float> value;
    };
    MShaderInstance(int stockShader, std::vector<Parameter> parameters);
    Parameter* find(const MString& name);

    int stockShader_ = -1;
    std::vector<Parameter> parameters_;
    bool transparent_ = false;
};

class HOSTAPI_EXPORT MShaderManager {
public:
    enum MStockShader {
        k3dSolidShader = 10,
        k3dCPVSolidShader = 18,
    };
    using ShaderInstanceCallback = void (*)(MShaderInstance*, void*);

    // A new instance of the stock shader (null for a shader the host does not have). The callbacks are
    // accepted for the host's signature and not called: the instance never changes behind its owner.
    MShaderInstance* getStockShader(MStockShader shaderId, ShaderInstanceCallback preCallback = nullptr,
                                    ShaderInstanceCallback postCallback = nullptr,
                                    bool useCache = true) const;
    void releaseShader(MShaderInstance* shader) const;

private:
    friend class MRenderer;
    MShaderManager() = default;
};

} // namespace MHWRender
