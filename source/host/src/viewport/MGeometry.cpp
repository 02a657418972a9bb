/*
 * Holds the vertex and index streams of one geometry and the byte storage behind them. Callers
 * create a buffer through the geometry, which keeps ownership, then fill it in one of two ways:
 * acquire hands out a staging block that commit swaps in, or update writes straight into the
 * committed bytes. Both ways share the element count and a change record, which is either a
 * whole-buffer flag or a list of element ranges. Refused requests to create or fill a buffer are
 * logged and leave the committed data as it was.
 */
#include <maya/MGeometry.h>

#include <host/values/MessageLog.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace MHWRender {

namespace {

// A buffer larger than this is a mistake (a negative count cast to unsigned, say), not geometry.
constexpr std::size_t kMaximumBufferBytes = std::size_t(1) << 30;

} // namespace

// Bytes in one component of the type. Zero stands for a type with no size, and createVertexBuffer
// relies on it to refuse such descriptors.
unsigned int MGeometry::dataTypeSize(DataType type) {
    switch (type) {
    case kFloat:
    case kInt32:
    case kUnsignedInt32:
        return 4;
    case kDouble:
        return 8;
    case kChar:
    case kUnsignedChar:
        return 1;
    case kInt16:
    case kUnsignedInt16:
        return 2;
    default:
        return 0;
    }
}

MGeometry::MGeometry() = default;
MGeometry::~MGeometry() = default;

// The geometry owns the new buffer and the caller gets a plain pointer. Each buffer is its own
// allocation, so that pointer stays good when the vector grows.
MVertexBuffer* MGeometry::createVertexBuffer(const MVertexBufferDescriptor& descriptor) {
    if (descriptor.semantic() == kInvalidSemantic || dataTypeSize(descriptor.dataType()) == 0 ||
        descriptor.dimension() < 1 || descriptor.dimension() > 4) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "createVertexBuffer: the descriptor is not a valid stream");
        return nullptr;
    }
    // A stream is identified by semantic and name together, so two buffers may share a semantic as
    // long as their names differ.
    const bool taken = std::any_of(vertexBuffers_.begin(), vertexBuffers_.end(), [&](const auto& buffer) {
        return buffer->descriptor().semantic() == descriptor.semantic() &&
               buffer->descriptor().name() == descriptor.name();
    });
    if (taken) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "createVertexBuffer: the geometry already has a buffer for the stream '" +
                                             descriptor.name().str() + "'");
        return nullptr;
    }
    vertexBuffers_.push_back(std::unique_ptr<MVertexBuffer>(new MVertexBuffer(descriptor)));
    return vertexBuffers_.back().get();
}

// Unlike vertex streams, index buffers have no identity to clash, so one geometry can hold several
// of the same type.
MIndexBuffer* MGeometry::createIndexBuffer(DataType type) {
    if (type != kUnsignedInt16 && type != kUnsignedInt32) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "createIndexBuffer: indices are 16 or 32 bit unsigned integers");
        return nullptr;
    }
    indexBuffers_.push_back(std::unique_ptr<MIndexBuffer>(new MIndexBuffer(type)));
    return indexBuffers_.back().get();
}

int MGeometry::vertexBufferCount() const {
    return static_cast<int>(vertexBuffers_.size());
}

// An index out of range gives null rather than an error, so callers can probe without asking for
// the count first.
const MVertexBuffer* MGeometry::vertexBuffer(int index) const {
    return index >= 0 && index < vertexBufferCount() ? vertexBuffers_[index].get() : nullptr;
}

int MGeometry::indexBufferCount() const {
    return static_cast<int>(indexBuffers_.size());
}

MVertexBuffer* MGeometry::vertexBuffer(int index) {
    return index >= 0 && index < vertexBufferCount() ? vertexBuffers_[index].get() : nullptr;
}

const MIndexBuffer* MGeometry::indexBuffer(int index) const {
    return index >= 0 && index < indexBufferCount() ? indexBuffers_[index].get() : nullptr;
}

// On a bad index the output descriptor is left untouched, so the return value must be checked
// before it is used.
bool MVertexBufferDescriptorList::getDescriptor(int index, MVertexBufferDescriptor& descriptor) const {
    if (index < 0 || index >= length()) {
        return false;
    }
    descriptor = descriptors_[index];
    return true;
}

bool MVertexBufferDescriptorList::append(const MVertexBufferDescriptor& descriptor) {
    descriptors_.push_back(descriptor);
    return true;
}

// Later descriptors move down by one, so a loop that removes while counting upwards would skip
// entries.
bool MVertexBufferDescriptorList::removeAt(int index) {
    if (index < 0 || index >= length()) {
        return false;
    }
    descriptors_.erase(descriptors_.begin() + index);
    return true;
}

// Prepares a staging block of count elements and leaves the committed data alone until
// commitElements. A second acquire replaces the block, so the earlier pointer must no longer be
// used. A failed one also cancels any acquire still open.
void* MGeometryBufferData::acquireElements(unsigned int count, bool writeOnly) {
    // The limit is divided rather than the count multiplied, so the test itself cannot overflow;
    // the zero test on elementBytes_ has to come before that division. With 12-byte elements the
    // largest count is 1073741824 / 12 = 89478485.
    if (count == 0 || elementBytes_ == 0 || std::size_t(count) > kMaximumBufferBytes / elementBytes_) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "acquire: cannot make a buffer of " + std::to_string(count) +
                                             " elements");
        acquired_ = false;
        return nullptr;
    }
    staging_.assign(std::size_t(count) * elementBytes_, 0);
    // A caller that wants to read gets the old contents, cut to the smaller of the two sizes.
    // Growing from 10 to 15 elements keeps 10 and leaves 5 zeroed.
    if (!writeOnly) {
        std::memcpy(staging_.data(), committed_.data(), std::min(staging_.size(), committed_.size()));
    }
    stagingCount_ = count;
    acquired_ = true;
    return staging_.data();
}

// Accepts just the pointer from the latest successful acquire, once. Updates made between acquire
// and commit are lost, because the staging block replaces the committed bytes entirely.
void MGeometryBufferData::commitElements(void* buffer) {
    if (!acquired_ || buffer == nullptr || buffer != staging_.data()) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "commit: the pointer is not the one the last acquire returned");
        return;
    }
    // Swapping avoids a copy; the old bytes land in staging_ and are freed below.
    committed_.swap(staging_);
    staging_.clear();
    staging_.shrink_to_fit();
    count_ = stagingCount_;
    acquired_ = false;
    changedWhole_ = true;
    // The whole-buffer flag already covers these ranges.
    changedRanges_.clear();
}

// Overwrites or extends the committed elements. The offset may equal the current count, which
// appends, but may not pass it, as that would leave a gap of unwritten elements.
bool MGeometryBufferData::updateElements(const void* source, unsigned int destOffset, unsigned int count,
                                         bool truncateIfSmaller) {
    const std::size_t end = std::size_t(destOffset) + count;
    if (source == nullptr || destOffset > count_ || elementBytes_ == 0 || end > kMaximumBufferBytes / elementBytes_) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "update: cannot write " + std::to_string(count) + " elements at " +
                                             std::to_string(destOffset) + " of a buffer of " +
                                             std::to_string(count_));
        return false;
    }
    // With 10 elements, writing 4 at offset 8 gives end 12 and grows the buffer. Writing 3 at
    // offset 2 with truncation gives end 5 and drops the rest; without truncation the count stays
    // 10.
    if (end > count_ || truncateIfSmaller) {
        committed_.resize(end * elementBytes_);
        // A new size changes what every reader sees.
        changedWhole_ = changedWhole_ || end != count_;
        count_ = static_cast<unsigned int>(end);
    }
    if (count > 0) {
        std::memcpy(committed_.data() + std::size_t(destOffset) * elementBytes_, source,
                    std::size_t(count) * elementBytes_);
    }
    // Ranges are half open, in elements: writing 3 at 0 and then 2 at 3 leaves the single range 0
    // to 5. None are added once the whole buffer counts as changed.
    if (!changedWhole_ && count > 0) {
        // Consecutive writes (runs of vertices in order) extend the last range.
        if (!changedRanges_.empty() && changedRanges_.back().second == destOffset) {
            changedRanges_.back().second = static_cast<unsigned int>(end);
        } else {
            changedRanges_.emplace_back(destOffset, static_cast<unsigned int>(end));
        }
    }
    return true;
}

MVertexBuffer::MVertexBuffer(const MVertexBufferDescriptor& descriptor)
    : MGeometryBufferData(static_cast<unsigned int>(descriptor.stride())), descriptor_(descriptor) {}

void* MVertexBuffer::acquire(unsigned int size, bool writeOnly) {
    return acquireElements(size, writeOnly);
}

void MVertexBuffer::commit(void* buffer) {
    commitElements(buffer);
}

MStatus MVertexBuffer::update(const void* buffer, unsigned int destOffset, unsigned int numVerts,
                              bool truncateIfSmaller) {
    return updateElements(buffer, destOffset, numVerts, truncateIfSmaller) ? MStatus::kSuccess
                                                                            : MStatus::kInvalidParameter;
}

MIndexBuffer::MIndexBuffer(MGeometry::DataType type)
    : MGeometryBufferData(MGeometry::dataTypeSize(type)), dataType_(type) {}

void* MIndexBuffer::acquire(unsigned int size, bool writeOnly) {
    return acquireElements(size, writeOnly);
}

void MIndexBuffer::commit(void* buffer) {
    commitElements(buffer);
}

} // namespace MHWRender
