// Viewport 2.0 geometry as a geometry override fills it: MGeometry owns the vertex buffers (one per
// stream, described by an MVertexBufferDescriptor: name, semantic, data type, dimension) and the index
// buffers that render items draw through. A buffer is written by acquire(count) -> fill -> commit(pointer):
// acquire fails (null) for a count of 0 or one that would pass 1 GiB, commit of a pointer that is not the
// one acquire gave back changes nothing, and a buffer that was never committed is empty. A vertex buffer
// the host kept from the last population (MPxGeometryOverride::isStreamDirty) can instead be changed in
// part with update(), which hands the renderer only the vertices written. Only the host creates
// MGeometry; the override gets one in populateGeometry. One thread (the host's draw update).
#pragma once

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace host {
struct GeometryAccess;
}

namespace MHWRender {

class MIndexBuffer;
class MVertexBuffer;
class MVertexBufferDescriptor;

// The graphics interfaces an override can draw through (flags).
enum DrawAPI {
    kNone = 0,
    kOpenGL = 1 << 0,
    kDirectX11 = 1 << 1,
    kOpenGLCoreProfile = 1 << 2,
    kAllDevices = kOpenGL | kDirectX11 | kOpenGLCoreProfile
};

class HOSTAPI_EXPORT MGeometry {
public:
    enum Primitive { kInvalidPrimitive, kPoints, kLines, kLineStrip, kTriangles, kTriangleStrip, kPatch };
    enum DataType {
        kInvalidType,
        kFloat,
        kDouble,
        kChar,
        kUnsignedChar,
        kInt16,
        kUnsignedInt16,
        kInt32,
        kUnsignedInt32,
        kByte = kChar,
        kUnsignedByte = kUnsignedChar
    };
    enum Semantic { kInvalidSemantic, kPosition, kNormal, kTexture, kColor, kTangent, kBitangent, kTangentWithSign };
    // Flags: the viewport display modes an item draws in.
    enum DrawMode {
        kWireframe = 1 << 0,
        kShaded = 1 << 1,
        kTextured = 1 << 2,
        kBoundingBox = 1 << 3,
        kSelectionHighlighting = 1 << 4,
        kAll = kWireframe | kShaded | kTextured | kBoundingBox
    };

    // Bytes of one value of the type (0 for kInvalidType).
    static unsigned int dataTypeSize(DataType type);

    ~MGeometry();
    MGeometry(const MGeometry&) = delete;
    MGeometry& operator=(const MGeometry&) = delete;

    // A new, empty buffer for the stream; null when the descriptor is not valid (no semantic, no data
    // type, dimension not 1-4) or this geometry already has a buffer of the same semantic and name.
    MVertexBuffer* createVertexBuffer(const MVertexBufferDescriptor& descriptor);
    // A new, empty index buffer; null unless the type is kUnsignedInt16 or kUnsignedInt32.
    MIndexBuffer* createIndexBuffer(DataType type);

    int vertexBufferCount() const;
    const MVertexBuffer* vertexBuffer(int index) const;
    MVertexBuffer* vertexBuffer(int index);
    int indexBufferCount() const;
    const MIndexBuffer* indexBuffer(int index) const;

private:
    friend struct host::GeometryAccess;
    MGeometry();

    std::vector<std::unique_ptr<MVertexBuffer>> vertexBuffers_;
    std::vector<std::unique_ptr<MIndexBuffer>> indexBuffers_;
};

class HOSTAPI_EXPORT MVertexBufferDescriptor {
public:
    MVertexBufferDescriptor() = default;
    MVertexBufferDescriptor(const MString& name, MGeometry::Semantic semantic, MGeometry::DataType dataType,
                            int dimension)
        : name_(name), semantic_(semantic), dataType_(dataType), dimension_(dimension) {}

    MString name() const { return name_; }
    void setName(const MString& name) { name_ = name; }
    MGeometry::Semantic semantic() const { return semantic_; }
    void setSemantic(MGeometry::Semantic semantic) { semantic_ = semantic; }
    MGeometry::DataType dataType() const { return dataType_; }
    void setDataType(MGeometry::DataType type) { dataType_ = type; }
    int dimension() const { return dimension_; }
    void setDimension(int dimension) { dimension_ = dimension; }
    // Bytes of one vertex of the stream.
    int stride() const { return dimension_ * static_cast<int>(MGeometry::dataTypeSize(dataType_)); }

private:
    MString name_;
    MGeometry::Semantic semantic_ = MGeometry::kInvalidSemantic;
    MGeometry::DataType dataType_ = MGeometry::kInvalidType;
    int dimension_ = 0;
};

class HOSTAPI_EXPORT MVertexBufferDescriptorList {
public:
    int length() const { return static_cast<int>(descriptors_.size()); }
    // False (leaving `descriptor` as it was) for an index out of range.
    bool getDescriptor(int index, MVertexBufferDescriptor& descriptor) const;
    bool append(const MVertexBufferDescriptor& descriptor);
    bool removeAt(int index);
    void clear() { descriptors_.clear(); }

private:
    std::vector<MVertexBufferDescriptor> descriptors_;
};

// The acquire/commit staging shared by vertex and index buffers.
class HOSTAPI_EXPORT MGeometryBufferData {
public:
    // Elements the buffer holds (vertices or indices).
    unsigned int size() const { return count_; }

protected:
    friend struct host::GeometryAccess;
    explicit MGeometryBufferData(unsigned int elementBytes) : elementBytes_(elementBytes) {}
    void* acquireElements(unsigned int count, bool writeOnly);
    void commitElements(void* buffer);
    bool updateElements(const void* source, unsigned int destOffset, unsigned int count, bool truncateIfSmaller);
    const unsigned char* bytes() const { return committed_.data(); }

private:
    // What changed since the host last read the buffer: all of it, or these [first, end) element ranges.
    bool changedWhole_ = true;
    std::vector<std::pair<unsigned int, unsigned int>> changedRanges_;

    unsigned int elementBytes_ = 0;
    unsigned int count_ = 0;
    std::vector<unsigned char> committed_;
    std::vector<unsigned char> staging_;
    unsigned int stagingCount_ = 0;
    bool acquired_ = false;
};

class HOSTAPI_EXPORT MVertexBuffer : public MGeometryBufferData {
public:
    const MVertexBufferDescriptor& descriptor() const { return descriptor_; }
    unsigned int vertexCount() const { return size(); }
    // Room for `size` vertices of the stream (its previous contents copied in unless writeOnly); null
    // when the size is 0 or too large.
    void* acquire(unsigned int size, bool writeOnly = true);
    // Takes what was written since acquire; ignores (with an error in the log) any other pointer.
    void commit(void* buffer);
    // Writes `numVerts` vertices from `buffer` at vertex `destOffset` of the committed contents, growing
    // the buffer when they pass its end, or cutting it after them when truncateIfSmaller. Fails (nothing
    // changed, an error in the log) for a null source, an offset past the end, or a size past 1 GiB.
    MStatus update(const void* buffer, unsigned int destOffset, unsigned int numVerts, bool truncateIfSmaller);

private:
    friend class MGeometry;
    friend struct host::GeometryAccess;
    explicit MVertexBuffer(const MVertexBufferDescriptor& descriptor);

    MVertexBufferDescriptor descriptor_;
};

class HOSTAPI_EXPORT MIndexBuffer : public MGeometryBufferData {
public:
    MGeometry::DataType dataType() const { return dataType_; }
    void* acquire(unsigned int size, bool writeOnly = true);
    void commit(void* buffer);

private:
    friend class MGeometry;
    friend struct host::GeometryAccess;
    explicit MIndexBuffer(MGeometry::DataType type);

    MGeometry::DataType dataType_;
};

} // namespace MHWRender
