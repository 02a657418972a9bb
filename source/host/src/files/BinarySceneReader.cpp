// Reads the binary scene file (.mb) that BinarySceneFormat.h describes. Every count read is checked against
// the bytes left in its chunk before anything is allocated for it, so a damaged file fails with the offset of
// the bad field.
#include "BinarySceneFormat.h"
#include "SceneFileIO.h"

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/NodeRegistry.h>
#include <host/commands/ValueText.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace host {
namespace files {

namespace {

// Reads fields of [position, end) of the file, failing with the offset of the field that does not fit.
class ByteReader {
public:
    ByteReader(std::string_view data, std::size_t position, std::size_t end, std::string& error)
        : data_(data), position_(position), end_(end), error_(error) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return end_ - position_; }
    bool atEnd() const { return position_ == end_; }

    bool fail(const std::string& message) {
        error_ = "byte " + std::to_string(position_) + ": " + message;
        return false;
    }
    bool failAt(std::size_t position, const std::string& message) {
        position_ = position;
        return fail(message);
    }

    bool u8(std::uint8_t& value) {
        if (!need(1, "a byte")) {
            return false;
        }
        value = static_cast<std::uint8_t>(data_[position_++]);
        return true;
    }
    bool u32(std::uint32_t& value) {
        if (!need(4, "a 32-bit number")) {
            return false;
        }
        value = 0;
        for (int k = 0; k < 4; ++k) {
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[position_++])) << (8 * k);
        }
        return true;
    }
    bool u64(std::uint64_t& value) {
        if (!need(8, "a 64-bit number")) {
            return false;
        }
        value = 0;
        for (int k = 0; k < 8; ++k) {
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[position_++])) << (8 * k);
        }
        return true;
    }
    bool i32(int& value) {
        std::uint32_t bits = 0;
        if (!u32(bits)) {
            return false;
        }
        value = static_cast<int>(bits);
        return true;
    }
    bool f32(float& value) {
        std::uint32_t bits = 0;
        if (!u32(bits)) {
            return false;
        }
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool f64(double& value) {
        std::uint64_t bits = 0;
        if (!u64(bits)) {
            return false;
        }
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // `count` values of 4 or 8 bytes; false, with nothing read, when they do not all fit.
    template <typename Value> bool array(std::size_t count, Value* values) {
        if (!kLittleEndianHost || count > remaining() / sizeof(Value)) {
            return false;
        }
        if (count == 0) {
            return true; // the storage of an empty array may be null, which memcpy must not be given
        }
        std::memcpy(values, data_.data() + position_, count * sizeof(Value));
        position_ += count * sizeof(Value);
        return true;
    }
    bool bytes(std::size_t count, std::string& value) {
        if (!needBytes(count)) {
            return false;
        }
        value.assign(data_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool skip(std::size_t count) {
        if (!needBytes(count)) {
            return false;
        }
        position_ += count;
        return true;
    }
    bool string(std::string& value) {
        const std::size_t at = position_;
        std::uint32_t size = 0;
        if (!u32(size)) {
            return false;
        }
        if (size > remaining()) {
            return failAt(at, "a string of " + std::to_string(size) + " bytes is longer than what is left (" +
                                  std::to_string(remaining()) + ")");
        }
        return bytes(size, value);
    }
    // A count of items of `itemBytes` bytes each that must fit in what is left.
    bool count(std::size_t itemBytes, std::size_t& value, const char* what) {
        const std::size_t at = position_;
        std::uint32_t number = 0;
        if (!u32(number)) {
            return false;
        }
        if (static_cast<unsigned long long>(number) * itemBytes > remaining()) {
            return failAt(at, std::string(what) + " count " + std::to_string(number) +
                                  " is larger than what is left of the file");
        }
        value = number;
        return true;
    }

private:
    // The message is made only on failure: these checks run for every number of the file.
    bool need(std::size_t count, const char* what) {
        if (count > remaining()) {
            return fail(std::string("the data ends before ") + what);
        }
        return true;
    }
    bool needBytes(std::size_t count) {
        return count <= remaining() || fail("the data ends before " + std::to_string(count) + " bytes");
    }

    std::string_view data_;
    std::size_t position_;
    std::size_t end_;
    std::string& error_;
};

// Whole arrays at once where they fit; value by value otherwise, so that a short file fails at the
// offset of the first value missing.
bool readFloats(ByteReader& in, std::size_t count, std::vector<float>& values) {
    values.resize(count);
    if (in.array(count, values.data())) {
        return true;
    }
    for (float& value : values) {
        if (!in.f32(value)) {
            return false;
        }
    }
    return true;
}

bool readInts(ByteReader& in, std::size_t count, std::vector<int>& values) {
    values.resize(count);
    if (in.array(count, values.data())) {
        return true;
    }
    for (int& value : values) {
        if (!in.i32(value)) {
            return false;
        }
    }
    return true;
}

bool readMesh(ByteReader& in, Value& value) {
    const std::size_t start = in.position();
    MeshArrays arrays;
    std::size_t vertices = 0;
    std::size_t faces = 0;
    if (!in.count(12, vertices, "vertex") || !readFloats(in, 3 * vertices, arrays.points) ||
        !in.count(4, faces, "face") || !readInts(in, faces, arrays.polygonCounts)) {
        return false;
    }
    std::size_t faceVertices = 0;
    for (const int size : arrays.polygonCounts) {
        if (size < 0) {
            return in.fail("negative face size");
        }
        faceVertices += static_cast<std::size_t>(size);
    }
    if (faceVertices > in.remaining() / 4) {
        return in.fail("the face sizes add up to more than what is left of the file");
    }
    std::size_t uvs = 0;
    if (!readInts(in, faceVertices, arrays.polygonConnects) || !in.count(8, uvs, "UV") ||
        !readFloats(in, uvs, arrays.u) || !readFloats(in, uvs, arrays.v)) {
        return false;
    }
    std::uint8_t hasIds = 0;
    if (!in.u8(hasIds)) {
        return false;
    }
    if (hasIds > 1) {
        return in.fail("bad UV assignment flag");
    }
    if (hasIds == 1) {
        if (faceVertices > in.remaining() / 4) {
            return in.fail("fewer UV ids than face-vertices");
        }
        if (!readInts(in, faceVertices, arrays.uvIds)) {
            return false;
        }
    }
    if (!in.string(arrays.uvSetName)) {
        return false;
    }
    std::string problem;
    auto geometry = MeshGeometry::create(std::move(arrays), &problem);
    if (geometry == nullptr) {
        return in.failAt(start, "bad mesh: " + problem);
    }
    value = MObject(std::make_shared<MeshDataObject>(std::move(geometry)));
    return true;
}

bool readPluginData(ByteReader& in, Value& value) {
    const std::size_t start = in.position();
    std::string typeName;
    std::string bytes;
    if (!in.string(typeName) || !in.string(bytes)) {
        return false;
    }
    const DataType* type = NodeRegistry::instance().findDataType(typeName);
    if (type == nullptr || type->creator == nullptr) {
        return in.failAt(start, "unknown data type '" + typeName + "'");
    }
    std::unique_ptr<MPxData> data(static_cast<MPxData*>(type->creator()));
    if (data == nullptr) {
        return in.failAt(start, "the creator of data type '" + typeName + "' made no data");
    }
    std::istringstream stream(bytes);
    const MStatus status = data->readBinary(stream, static_cast<unsigned int>(bytes.size()));
    if (!status) {
        return in.failAt(start, "the reader of data type '" + typeName + "' refused its data");
    }
    value = MObject(std::make_shared<PluginDataObject>(std::move(data)));
    return true;
}

bool readValue(ByteReader& in, const Attribute& attribute, Value& value) {
    const std::size_t start = in.position();
    std::uint8_t kind = 0;
    if (!in.u8(kind)) {
        return false;
    }
    switch (kind) {
    case kNumber: {
        double number = 0.0;
        if (!in.f64(number)) {
            return false;
        }
        value = number;
        return true;
    }
    case kTuple: {
        std::uint8_t count = 0;
        if (!in.u8(count)) {
            return false;
        }
        if (count < 1 || count > 4) {
            return in.failAt(start, "bad tuple size " + std::to_string(count));
        }
        MFnNumericData::Type type = attribute.numericType;
        if (MFnNumericData::componentCount(type) != count) {
            type = count == 2   ? MFnNumericData::k2Double
                   : count == 3 ? MFnNumericData::k3Double
                                : MFnNumericData::k4Double;
        }
        auto numeric = std::make_shared<NumericDataObject>(type);
        for (std::uint8_t i = 0; i < count; ++i) {
            if (!in.f64(numeric->values[i])) {
                return false;
            }
        }
        value = MObject(numeric);
        return true;
    }
    case kMatrixValue: {
        MMatrix matrix;
        for (unsigned int row = 0; row < 4; ++row) {
            for (unsigned int column = 0; column < 4; ++column) {
                if (!in.f64(matrix[row][column])) {
                    return false;
                }
            }
        }
        value = matrix;
        return true;
    }
    case kStringValue: {
        std::string text;
        if (!in.string(text)) {
            return false;
        }
        value = MString(text);
        return true;
    }
    case kMeshValue:
        return readMesh(in, value);
    case kPluginValue:
        return readPluginData(in, value);
    default:
        return in.failAt(start, "unknown value kind " + std::to_string(kind));
    }
}

class ChunkReader {
public:
    ChunkReader(SceneBuilder& builder) : builder_(builder) {}

    bool read(const std::string& tag, ByteReader& in) {
        if (tag == "HEAD") {
            std::string version, application;
            return in.string(version) && in.string(application);
        }
        if (tag == "RQPL") {
            std::string plugin, version;
            return in.string(plugin) && in.string(version) &&
                   apply(in, builder_.require(plugin, version, message_));
        }
        if (tag == "NODE") {
            std::string type, name, parent;
            return in.string(type) && in.string(name) && in.string(parent) &&
                   apply(in, builder_.createNode(type, name, parent, message_));
        }
        if (tag == "VALU") {
            return readValueChunk(in);
        }
        if (tag == "NUMS") {
            return readNumbersChunk(in);
        }
        if (tag == "ASIZ") {
            return readSizeChunk(in);
        }
        if (tag == "CONN") {
            std::string source, destination;
            return in.string(source) && in.string(destination) &&
                   apply(in, builder_.connect(source, destination, message_));
        }
        return in.fail("unknown chunk '" + tag + "'");
    }

private:
    bool apply(ByteReader& in, bool ok) { return ok || in.failAt(chunkStart_, message_); }

    bool readValueChunk(ByteReader& in) {
        std::string plug;
        PlugRun run;
        if (!in.string(plug) || !apply(in, builder_.resolvePlug(plug, run, message_))) {
            return false;
        }
        if (run.count != 1) {
            return in.failAt(chunkStart_, "a value for the range '" + plug + "'");
        }
        Value value;
        return readValue(in, *run.path.attribute, value) &&
               apply(in, builder_.setValue(run.path, value, message_));
    }

    // The plug and run are kept from chunk to chunk: a file has a run for every vertex.
    bool readNumbersChunk(ByteReader& in) {
        std::string& plug = plug_;
        PlugRun& run = run_;
        std::size_t count = 0;
        if (!in.string(plug) || !apply(in, builder_.resolvePlug(plug, run, message_)) ||
            !in.count(8, count, "number")) {
            return false;
        }
        if (run.count != 1 || run.path.indices.empty() || !run.path.attribute->array ||
            count > kNoIndex - run.path.indices.back()) {
            return in.failAt(chunkStart_, "'" + plug + "' is not the first element of a run");
        }
        const unsigned int first = run.path.indices.back();
        for (std::size_t k = 0; k < count; ++k) {
            double number = 0.0;
            if (!in.f64(number)) {
                return false;
            }
            run.path.indices.back() = first + static_cast<unsigned int>(k);
            if (!apply(in, builder_.setValue(run.path, number, message_))) {
                return false;
            }
        }
        return true;
    }

    bool readSizeChunk(ByteReader& in) {
        std::string plug;
        std::uint32_t size = 0;
        if (!in.string(plug) || !in.u32(size)) {
            return false;
        }
        if (builder_.currentNode() == nullptr) {
            return in.failAt(chunkStart_, "a value before the first node");
        }
        PlugRun run;
        return apply(in, parsePlugText(builder_.currentNode()->type(), plug, run, message_)) &&
               apply(in, builder_.setArraySize(run.path, size, message_));
    }

public:
    std::size_t chunkStart_ = 0;

private:
    SceneBuilder& builder_;
    std::string message_;
    std::string plug_;
    PlugRun run_;
};

} // namespace

bool looksBinary(std::string_view contents) {
    return contents.size() >= 4 && std::memcmp(contents.data(), kMagic, 4) == 0;
}

bool readBinary(std::string_view contents, SceneBuilder& builder, std::string& error) {
    ByteReader file(contents, 0, contents.size(), error);
    std::string magic;
    std::uint32_t version = 0;
    if (!file.bytes(4, magic) || magic != std::string(kMagic, 4)) {
        return file.failAt(0, "not a binary scene file (bad magic)");
    }
    if (!file.u32(version)) {
        return false;
    }
    if (version != kFormatVersion) {
        return file.failAt(4, "unsupported format version " + std::to_string(version));
    }
    ChunkReader chunks(builder);
    bool ended = false;
    while (!file.atEnd()) {
        if (ended) {
            return file.fail("data after the END chunk");
        }
        const std::size_t chunkStart = file.position();
        std::string tag;
        std::size_t length = 0;
        if (!file.bytes(4, tag) || !file.count(1, length, "chunk byte")) {
            return false;
        }
        const std::size_t payloadStart = file.position();
        if (tag == "END ") {
            if (length != 0) {
                return file.failAt(chunkStart, "END chunk with a payload");
            }
            ended = true;
            continue;
        }
        ByteReader payload(contents, payloadStart, payloadStart + length, error);
        chunks.chunkStart_ = chunkStart;
        if (!chunks.read(tag, payload)) {
            return false;
        }
        if (!payload.atEnd()) {
            return payload.fail("chunk '" + tag + "' has " + std::to_string(payload.remaining()) +
                                " bytes left over");
        }
        file.skip(length);
    }
    if (!ended) {
        return file.fail("the file ends without an END chunk (truncated?)");
    }
    std::string message;
    if (!builder.finish(message)) {
        return file.fail(message);
    }
    return true;
}

} // namespace files
} // namespace host
