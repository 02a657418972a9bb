// The viewport floor's reach into the API classes of geometry overrides (their host-side state is
// private to plug-ins): making geometry and requirements, moving buffers between geometries, reading
// buffers, items and shaders.
#pragma once

#include <maya/MGeometry.h>
#include <maya/MGeometryRequirements.h>
#include <maya/MRenderItem.h>
#include <maya/MShaderManager.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct GeometryAccess {
    static std::unique_ptr<MHWRender::MGeometry> makeGeometry() {
        return std::unique_ptr<MHWRender::MGeometry>(new MHWRender::MGeometry);
    }
    static MHWRender::MGeometryRequirements
    makeRequirements(const std::vector<MHWRender::MVertexBufferDescriptor>& streams) {
        MHWRender::MGeometryRequirements requirements;
        for (const auto& stream : streams) {
            requirements.vertexRequirements_.append(stream);
        }
        return requirements;
    }
    // Moves the geometry's buffer of the semantic (null when none) out of it.
    static std::unique_ptr<MHWRender::MVertexBuffer> takeVertexBuffer(MHWRender::MGeometry& geometry,
                                                                      MHWRender::MGeometry::Semantic semantic) {
        auto& buffers = geometry.vertexBuffers_;
        for (auto it = buffers.begin(); it != buffers.end(); ++it) {
            if ((*it)->descriptor().semantic() == semantic) {
                std::unique_ptr<MHWRender::MVertexBuffer> taken = std::move(*it);
                buffers.erase(it);
                return taken;
            }
        }
        return nullptr;
    }
    static void addVertexBuffer(MHWRender::MGeometry& geometry, std::unique_ptr<MHWRender::MVertexBuffer> buffer) {
        geometry.vertexBuffers_.push_back(std::move(buffer));
    }
    static const unsigned char* bytes(const MHWRender::MGeometryBufferData& buffer) { return buffer.bytes(); }
    // What changed since the last call (all of it for a buffer never read): true for the whole buffer,
    // false with the changed [first, end) element ranges in `ranges` (empty: nothing changed).
    static bool takeChanges(MHWRender::MGeometryBufferData& buffer,
                            std::vector<std::pair<unsigned int, unsigned int>>& ranges) {
        const bool whole = buffer.changedWhole_;
        ranges.swap(buffer.changedRanges_);
        buffer.changedRanges_.clear();
        buffer.changedWhole_ = false;
        if (whole) {
            ranges.clear();
        }
        return whole;
    }
    // Moves the index buffer (null when the geometry does not own it) out of the geometry.
    static std::unique_ptr<MHWRender::MIndexBuffer> takeIndexBuffer(MHWRender::MGeometry& geometry,
                                                                    const MHWRender::MIndexBuffer* buffer) {
        auto& buffers = geometry.indexBuffers_;
        for (auto it = buffers.begin(); it != buffers.end(); ++it) {
            if (it->get() == buffer) {
                std::unique_ptr<MHWRender::MIndexBuffer> taken = std::move(*it);
                buffers.erase(it);
                return taken;
            }
        }
        return nullptr;
    }
    static void addIndexBuffer(MHWRender::MGeometry& geometry, std::unique_ptr<MHWRender::MIndexBuffer> buffer) {
        geometry.indexBuffers_.push_back(std::move(buffer));
    }

    static const MHWRender::MIndexBuffer* indexBuffer(const MHWRender::MRenderItem& item) {
        return item.indexBuffer_;
    }
    static void clearIndexBuffer(MHWRender::MRenderItem& item) { item.indexBuffer_ = nullptr; }

    static int stockShader(const MHWRender::MShaderInstance& shader) { return shader.stockShader_; }
    // The parameter's floats, or null when the shader has no such parameter.
    static const std::vector<float>* parameter(const MHWRender::MShaderInstance& shader, const std::string& name) {
        for (const auto& p : shader.parameters_) {
            if (p.name == name) {
                return &p.value;
            }
        }
        return nullptr;
    }
    // A reference of an instance the shader manager handed out that is still alive; null for any
    // other pointer.
    static std::shared_ptr<MHWRender::MShaderInstance> sharedShader(const MHWRender::MShaderInstance* shader);
};

} // namespace host
