// Writes the binary scene file (.mb) as BinarySceneFormat.h describes it.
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

class ByteWriter {
public:
    void u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value) {
        char bytes[4];
        for (int k = 0; k < 4; ++k) {
            bytes[k] = static_cast<char>((value >> (8 * k)) & 0xFFu);
        }
        out_.append(bytes, 4);
    }
    void u64(std::uint64_t value) {
        char bytes[8];
        for (int k = 0; k < 8; ++k) {
            bytes[k] = static_cast<char>((value >> (8 * k)) & 0xFFu);
        }
        out_.append(bytes, 8);
    }
    void i32(int value) { u32(static_cast<std::uint32_t>(value)); }
    void f32(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    void f64(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u64(bits);
    }
    // Arrays of 4-byte values (floats, ints) and of doubles.
    template <typename Value> void array(const Value* values, std::size_t count) {
        static_assert(sizeof(Value) == 4 || sizeof(Value) == 8, "4- or 8-byte values");
        if (kLittleEndianHost) {
            out_.append(reinterpret_cast<const char*>(values), count * sizeof(Value));
            return;
        }
        for (std::size_t k = 0; k < count; ++k) {
            if constexpr (sizeof(Value) == 4) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &values[k], 4);
                u32(bits);
            } else {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &values[k], 8);
                u64(bits);
            }
        }
    }
    void bytes(const std::string& data) { out_ += data; }
    void string(const std::string& text) {
        u32(static_cast<std::uint32_t>(text.size()));
        out_ += text;
    }
    // A chunk written in place: its tag and a length that endChunk fills in.
    std::size_t beginChunk(const char (&tag)[5]) {
        out_.append(tag, 4);
        u32(0);
        return out_.size();
    }
    void endChunk(std::size_t payloadStart) {
        const auto length = static_cast<std::uint32_t>(out_.size() - payloadStart);
        for (int k = 0; k < 4; ++k) {
            out_[payloadStart - 4 + k] = static_cast<char>((length >> (8 * k)) & 0xFFu);
        }
    }
    // Drops a chunk begun at `payloadStart`.
    void dropChunk(std::size_t payloadStart) { out_.resize(payloadStart - 8); }
    std::string& data() { return out_; }

private:
    std::string out_;
};

void writeMesh(const MeshGeometry& mesh, ByteWriter& out) {
    const MeshUVSet& uvs = mesh.uvSet();
    out.data().reserve(out.data().size() + mesh.pointArray().size() * 4 +
                       static_cast<std::size_t>(mesh.faceCount()) * 4 + mesh.topology().connects.size() * 8 +
                       uvs.u.size() * 8 + uvs.name.size() + 16);
    out.u32(static_cast<std::uint32_t>(mesh.vertexCount()));
    out.array(mesh.pointArray().data(), mesh.pointArray().size());
    out.u32(static_cast<std::uint32_t>(mesh.faceCount()));
    for (int face = 0; face < mesh.faceCount(); ++face) {
        out.i32(mesh.faceSize(face));
    }
    const auto& connects = mesh.topology().connects;
    out.array(connects.data(), connects.size());
    out.u32(static_cast<std::uint32_t>(uvs.u.size()));
    out.array(uvs.u.data(), uvs.u.size());
    if (uvs.v.size() >= uvs.u.size()) {
        out.array(uvs.v.data(), uvs.u.size());
    } else {
        for (std::size_t k = 0; k < uvs.u.size(); ++k) {
            out.f32(k < uvs.v.size() ? uvs.v[k] : 0.0f);
        }
    }
    out.u8(uvs.faceVertexIds.empty() ? 0 : 1);
    out.array(uvs.faceVertexIds.data(), uvs.faceVertexIds.size());
    out.string(uvs.name);
}

bool writeValue(const Value& value, ByteWriter& out, std::string& error) {
    if (const double* number = std::get_if<double>(&value)) {
        out.u8(kNumber);
        out.f64(*number);
        return true;
    }
    if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
        out.u8(kMatrixValue);
        for (unsigned int row = 0; row < 4; ++row) {
            for (unsigned int column = 0; column < 4; ++column) {
                out.f64((*matrix)[row][column]);
            }
        }
        return true;
    }
    if (const MString* text = std::get_if<MString>(&value)) {
        out.u8(kStringValue);
        out.string(text->str());
        return true;
    }
    const MObject* data = std::get_if<MObject>(&value);
    const Object* object = data != nullptr ? data->object().get() : nullptr;
    if (const auto* numeric = dynamic_cast<const NumericDataObject*>(object)) {
        const unsigned int count = MFnNumericData::componentCount(numeric->numericType);
        out.u8(kTuple);
        out.u8(static_cast<std::uint8_t>(count));
        for (unsigned int i = 0; i < count && i < numeric->values.size(); ++i) {
            out.f64(numeric->values[i]);
        }
        return true;
    }
    if (object != nullptr && object->apiType() == MFn::kMeshData) {
        const auto geometry = data->object()->meshGeometry();
        if (geometry == nullptr) {
            error = "mesh data without a mesh";
            return false;
        }
        out.u8(kMeshValue);
        writeMesh(*geometry, out);
        return true;
    }
    if (const auto* plugin = dynamic_cast<const PluginDataObject*>(object)) {
        if (plugin->data == nullptr) {
            error = "empty plug-in data";
            return false;
        }
        std::ostringstream bytes;
        if (!plugin->data->writeBinary(bytes)) {
            error =
                "the binary writer of data type '" + std::string(plugin->data->name().asChar()) + "' failed";
            return false;
        }
        out.u8(kPluginValue);
        out.string(plugin->data->name().asChar());
        out.string(bytes.str());
        return true;
    }
    error = "the value has no binary form";
    return false;
}

class BinarySink : public SceneSink {
public:
    void node(const Node& node, const Node* dagParent) override {
        ByteWriter chunk;
        chunk.string(node.type().name);
        chunk.string(node.name());
        chunk.string(dagParent != nullptr ? dagParent->name() : std::string());
        emit("NODE", chunk);
        current_ = &node;
    }

    // Values and runs are written in place: a mesh value or a million runs must not be copied.
    void value(const PlugRun& plug, const Value& value) override {
        ByteWriter& out = block();
        const std::size_t payload = out.beginChunk("VALU");
        out.string(plugText(plug));
        std::string error;
        if (!writeValue(value, out, error)) {
            out.dropChunk(payload);
            errors_.push_back("cannot store '" + plugText(*current_, plug.path) + "': " + error);
            return;
        }
        out.endChunk(payload);
    }

    void numbers(const PlugRun& plug, const double* values) override {
        ByteWriter& out = block();
        const std::size_t payload = out.beginChunk("NUMS");
        out.string(plugText(PlugRun{plug.path, 1}));
        out.u32(plug.count);
        out.array(values, plug.count);
        out.endChunk(payload);
    }

    void arraySize(const PlugRun& plug, unsigned int size) override {
        ByteWriter chunk;
        chunk.string(plugText(plug));
        chunk.u32(size);
        emit("ASIZ", chunk);
    }

    void connection(const Node& source, const PlugPath& sourcePath, const Node& destination,
                    const PlugPath& destinationPath) override {
        ByteWriter chunk;
        chunk.string(plugText(source, sourcePath));
        chunk.string(plugText(destination, destinationPath));
        emit("CONN", chunk);
    }

    const std::vector<std::string>& errors() const { return errors_; }
    std::vector<ByteWriter>& blocks() { return blocks_; }

    static void emit(const char (&tag)[5], ByteWriter& chunk, ByteWriter& out) {
        out.bytes(std::string(tag, 4));
        out.u32(static_cast<std::uint32_t>(chunk.data().size()));
        out.bytes(chunk.data());
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;

    void emit(const char (&tag)[5], ByteWriter& chunk) { emit(tag, chunk, block()); }

    // The block a new chunk goes to: the file is written in blocks of about a megabyte, each chunk
    // whole in one block, so that the bytes are not copied again and again as one buffer grows.
    ByteWriter& block() {
        if (blocks_.empty() || blocks_.back().data().size() >= kBlockSize) {
            blocks_.emplace_back();
            blocks_.back().data().reserve(kBlockSize + kBlockSize / 8);
        }
        return blocks_.back();
    }

    std::vector<ByteWriter> blocks_;
    const Node* current_ = nullptr;
    std::vector<std::string> errors_;
};

// Passes on what the binary form can hold: it has no record of attributes added to one node, so their
// values and connections are left out (and the save warns), rather than written where a reader would
// not find them.
class StaticAttributesSink : public SceneSink {
public:
    explicit StaticAttributesSink(SceneSink& out) : out_(out) {}

    void node(const Node& node, const Node* dagParent) override {
        out_.node(node, dagParent);
        if (!node.dynamicAttributes().empty()) {
            leftOut_.push_back(node.name());
        }
    }
    void value(const PlugRun& plug, const Value& value) override {
        if (!plug.path.attribute->dynamic) {
            out_.value(plug, value);
        }
    }
    void numbers(const PlugRun& plug, const double* values) override {
        if (!plug.path.attribute->dynamic) {
            out_.numbers(plug, values);
        }
    }
    void arraySize(const PlugRun& plug, unsigned int size) override {
        if (!plug.path.attribute->dynamic) {
            out_.arraySize(plug, size);
        }
    }
    void connection(const Node& source, const PlugPath& sourcePath, const Node& destination,
                    const PlugPath& destinationPath) override {
        if (!sourcePath.attribute->dynamic && !destinationPath.attribute->dynamic) {
            out_.connection(source, sourcePath, destination, destinationPath);
        }
    }
    // The nodes whose dynamic attributes were left out.
    const std::vector<std::string>& leftOut() const { return leftOut_; }

private:
    SceneSink& out_;
    std::vector<std::string> leftOut_;
};

} // namespace

bool writeBinary(Scene& scene, std::vector<std::string>& blocks, std::vector<std::string>& errors,
                 std::vector<std::string>& warnings) {
    BinarySink sink;
    StaticAttributesSink staticOnly(sink);
    const std::vector<Requirement> requirements = walkScene(scene, staticOnly, warnings);
    for (const std::string& name : staticOnly.leftOut()) {
        warnings.push_back("the attributes added to '" + name +
                           "' are not stored in the binary form; save as .ma to keep them");
    }
    errors = sink.errors();
    if (!errors.empty()) {
        return false;
    }
    ByteWriter out;
    out.bytes(std::string(kMagic, 4));
    out.u32(kFormatVersion);
    ByteWriter head;
    head.string(kHostVersion);
    head.string(kApplicationName);
    BinarySink::emit("HEAD", head, out);
    for (const Requirement& requirement : requirements) {
        ByteWriter chunk;
        chunk.string(requirement.plugin);
        chunk.string(requirement.version);
        BinarySink::emit("RQPL", chunk, out);
    }
    blocks.clear();
    blocks.push_back(std::move(out.data()));
    for (ByteWriter& block : sink.blocks()) {
        blocks.push_back(std::move(block.data()));
    }
    ByteWriter end;
    ByteWriter last;
    BinarySink::emit("END ", end, last);
    blocks.push_back(std::move(last.data()));
    return true;
}

} // namespace files
} // namespace host
