// Writes the binary scene file (.mb) as BinarySceneFormat.h describes it.
#include "BinarySceneFormat.h"
#include "DynamicAttributes.h"
#include "KeptDocument.h"
#include "SceneFileIO.h"

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/NodeRegistry.h>
#include <host/commands/ValueText.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

namespace host {
namespace files {

namespace {

// Builds a byte string with numbers stored least significant byte first, whatever the order of the
// host. A chunk is made in one of two ways: small ones are filled in a writer of their own and
// copied by BinarySink::emit, large ones are written in place between beginChunk and endChunk.
class ByteWriter {
public:
    void u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value) {
        char bytes[4];
        // The low byte goes first: 0x01020304 is stored as 04 03 02 01.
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
    // The conversion to unsigned wraps modulo 2^32, so -1 is stored as FF FF FF FF and negative
    // markers keep their bits.
    void i32(int value) { u32(static_cast<std::uint32_t>(value)); }
    void f32(float value) {
        std::uint32_t bits = 0;
        // Copying the bits rather than converting the number keeps values such as -0.0 exactly as
        // they are.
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
        // On a little-endian host the memory already has the byte order of the file, so the whole
        // array is appended at once; otherwise each value goes through u32 or u64. The element
        // count is not written here, so a caller that needs it in the file writes it first.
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
    // The length in bytes comes first and no terminator follows, so text with null bytes in it is
    // kept whole. "abc" takes 7 bytes: 03 00 00 00 and the three letters.
    void string(std::string_view text) {
        u32(static_cast<std::uint32_t>(text.size()));
        out_ += text;
    }
    // A chunk written in place: its tag and a length that endChunk fills in.
    std::size_t beginChunk(const char (&tag)[5]) {
        // The parameter type fixes the tag at four characters and a terminator; only the four are
        // stored.
        out_.append(tag, 4);
        u32(0);
        // An offset is returned, not a pointer, because the string may move its storage while the
        // payload grows.
        return out_.size();
    }
    // The length field is the four bytes just before the payload. For a chunk begun in an empty
    // writer the tag is at 0 to 3, the length at 4 to 7 and the payload starts at 8; if the string
    // has grown to 20 bytes, 12 is written over the zero.
    void endChunk(std::size_t payloadStart) {
        const auto length = static_cast<std::uint32_t>(out_.size() - payloadStart);
        for (int k = 0; k < 4; ++k) {
            out_[payloadStart - 4 + k] = static_cast<char>((length >> (8 * k)) & 0xFFu);
        }
    }
    // Drops a chunk begun at `payloadStart`.
    void dropChunk(std::size_t payloadStart) { out_.resize(payloadStart - 8); }
    // The reference is writable so that writeMesh can reserve room and writeBinary can move the
    // finished string out without a copy.
    std::string& data() { return out_; }

private:
    std::string out_;
};

// The order of the fields is the format, so a change here needs the same change in the reader. The
// lengths of connects and faceVertexIds are not written: for the first there are the face sizes,
// for the second only a flag that it is not empty.
void writeMesh(const MeshGeometry& mesh, ByteWriter& out) {
    const MeshUVSet& uvs = mesh.uvSet();
    // Room is made once for the large arrays. The connects count twice, for themselves and for as
    // many faceVertexIds; u counts twice, for u and v; 16 is for the four 32-bit counts and
    // lengths.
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
    // The file holds a single UV count, that of u, so v must come out equally long. A longer v is
    // cut and a shorter one is filled up with zeros: with four u and three v, the fourth v is
    // written as 0.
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

// Writes a byte for the kind and then the value. When it returns false, `error` says why and
// nothing of the value has been appended, as each failure is found before the kind byte goes out.
bool writeValue(const Value& value, ByteWriter& out, std::string& error) {
    if (const double* number = std::get_if<double>(&value)) {
        out.u8(kNumber);
        out.f64(*number);
        return true;
    }
    if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
        out.u8(kMatrixValue);
        // Sixteen doubles, row by row, which makes 128 bytes.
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
    // What is left is a data object. A null one gives a null `object`, passes both casts and the
    // mesh test without a match, and ends at the error on the last lines.
    const MObject* data = std::get_if<MObject>(&value);
    const Object* object = data != nullptr ? data->object().get() : nullptr;
    if (const auto* numeric = dynamic_cast<const NumericDataObject*>(object)) {
        // The count comes from the numeric type. A type of three components with three values
        // gives the kind byte, a 3 and 24 bytes of doubles.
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
        // The plug-in writes to a stream of its own because the length has to stand before the
        // bytes, and because a writer that fails halfway must leave nothing in `out`.
        std::ostringstream bytes;
        if (!plugin->data->writeBinary(bytes)) {
            error =
                "the binary writer of data type '" + std::string(plugin->data->name().asChar()) + "' failed";
            return false;
        }
        out.u8(kPluginValue);
        out.string(plugin->data->name().asChar());
        // With the name and the length in front, the bytes can be stepped over without knowing
        // their layout.
        out.string(bytes.str());
        return true;
    }
    error = "the value has no binary form";
    return false;
}

// Receives the scene from walkScene piece by piece and turns it into chunks. A value that cannot
// be stored does not stop the walk: its error is collected, so that one attempt reports them all.
// node() has to come before the values of that node, since value() names the node in its errors
// through current_.
class BinarySink : public SceneSink {
public:
    // `document`: the kept document the scene was opened from, or null.
    explicit BinarySink(const KeptDocument* document) {
        if (document == nullptr) {
            return;
        }
        // Nodes that are gone since the document was kept are passed over. The map points to the
        // name lists inside the document, so the document must outlive the sink and stay
        // unchanged.
        for (const KeptNode& record : document->nodes) {
            if (const std::shared_ptr<Node> node = record.node.lock();
                node != nullptr && !record.addedAttributes.empty()) {
                attributesKept_[node.get()] = &record.addedAttributes;
            }
        }
    }

    void node(const Node& node, const Node* dagParent) override {
        // The ordinal is the size of the map before the insertion: 0 for the first node, 1 for the
        // second. It matches the order of the NODE chunks only as long as each node is passed
        // once, and the KDOC chunk relies on that match.
        ordinals_.emplace(&node, static_cast<std::int32_t>(ordinals_.size()));
        ByteWriter chunk;
        chunk.string(node.type().name);
        chunk.string(node.name());
        // An empty string stands for no parent.
        chunk.string(dagParent != nullptr ? dagParent->name() : std::string());
        emit("NODE", chunk);
        current_ = &node;
        dynamicAttributes(node);
    }

    // Values and runs are written in place: a mesh value or a million runs must not be copied.
    void value(const PlugRun& plug, const Value& value) override {
        // The reference and the payload offset belong to this block. Nothing may call block()
        // before the chunk is closed or dropped, as a new block can move the writers in the
        // vector.
        ByteWriter& out = block();
        const std::size_t payload = out.beginChunk("VALU");
        out.string(plugText(plug));
        std::string error;
        if (!writeValue(value, out, error)) {
            // The tag, the length field and the plug text are already in the block; taking them
            // out leaves it ending on a whole chunk, so the walk can go on.
            out.dropChunk(payload);
            errors_.push_back("cannot store '" + plugText(*current_, plug.path) + "': " + error);
            return;
        }
        out.endChunk(payload);
    }

    void numbers(const PlugRun& plug, const double* values) override {
        ByteWriter& out = block();
        const std::size_t payload = out.beginChunk("NUMS");
        // The text is made for a run of one plug, and the true count has its own field. A run of
        // 1000 plugs is thus one chunk with one text, the count and 8000 bytes of doubles.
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
        // Both ends are written with their node, because a connection joins two nodes and neither
        // need be the one written last.
        chunk.string(plugText(source, sourcePath));
        chunk.string(plugText(destination, destinationPath));
        emit("CONN", chunk);
    }

    const std::vector<std::string>& errors() const { return errors_; }
    // Whether a node has attributes of its own (ATTR chunks, of format version 3).
    bool anyDynamicAttributes() const { return anyDynamicAttributes_; }
    std::vector<ByteWriter>& blocks() { return blocks_; }
    // Each node written by its order among the NODE chunks.
    const std::map<const Node*, std::int32_t>& ordinals() const { return ordinals_; }

    // Copies a finished chunk, whose length is known by now, behind its tag. It is static and
    // public because writeBinary also uses it for the chunks that lie outside the sink's blocks.
    static void emit(const char (&tag)[5], ByteWriter& chunk, ByteWriter& out) {
        out.bytes(std::string(tag, 4));
        out.u32(static_cast<std::uint32_t>(chunk.data().size()));
        out.bytes(chunk.data());
    }

private:
    // A threshold for starting a new block, not a limit on its size.
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;

    void emit(const char (&tag)[5], ByteWriter& chunk) { emit(tag, chunk, block()); }

    // An ATTR chunk for each attribute added to the node, before its values.
    void dynamicAttributes(const Node& node) {
        const auto kept = attributesKept_.find(&node);
        for (const Attribute* attribute : node.dynamicAttributes()) {
            const std::string statements = addAttrStatements(*attribute);
            // An attribute without statements gets no chunk and does not raise the format version.
            if (statements.empty()) {
                continue;
            }
            // The match is by long name. The flag tells the reader that an addAttr statement in
            // the kept text makes this attribute too.
            const bool inKeptText =
                kept != attributesKept_.end() && std::find(kept->second->begin(), kept->second->end(),
                                                           attribute->longName) != kept->second->end();
            ByteWriter chunk;
            chunk.string(statements);
            chunk.u8(inKeptText ? kAttributeInKeptText : 0);
            emit("ATTR", chunk);
            anyDynamicAttributes_ = true;
        }
    }

    // The block a new chunk goes to: the file is written in blocks of about a megabyte, each chunk
    // whole in one block, so that the bytes are not copied again and again as one buffer grows.
    ByteWriter& block() {
        // The size is looked at only when a chunk starts, so a chunk of 50 MB stays whole and
        // makes its block that large. The extra eighth that is reserved gives room for a chunk
        // that starts just below the threshold.
        if (blocks_.empty() || blocks_.back().data().size() >= kBlockSize) {
            blocks_.emplace_back();
            blocks_.back().data().reserve(kBlockSize + kBlockSize / 8);
        }
        return blocks_.back();
    }

    std::vector<ByteWriter> blocks_;
    // The node of the last node() call, null before the first; value() needs it for its error
    // text.
    const Node* current_ = nullptr;
    std::vector<std::string> errors_;
    std::map<const Node*, std::int32_t> ordinals_;
    // The attributes each node's addAttr statements in the kept document make.
    std::map<const Node*, const std::vector<std::string>*> attributesKept_;
    bool anyDynamicAttributes_ = false;
};

// The KDOC chunk's payload: the kept document, its nodes referred to by their NODE chunks.
class KeptDocumentWriter {
public:
    // Only references are kept, so the document, the map and the world must outlive the writer.
    // The map has to be complete, which means the scene has been walked.
    KeptDocumentWriter(const KeptDocument& document, const std::map<const Node*, std::int32_t>& ordinals,
                       const Node& world)
        : document_(document), ordinals_(ordinals), world_(world) {}

    // Each list is written as its count and then its entries, with no tags in between, so a reader
    // can find a field only by reading everything before it in this order.
    void write(ByteWriter& out) const {
        strings(out, document_.headerComments);
        out.u32(static_cast<std::uint32_t>(document_.statements.size()));
        for (const KeptStatement& statement : document_.statements) {
            strings(out, statement.lines);
            // One byte for each element, packed as a string, whose length prefix serves as the
            // count.
            out.string(std::string(statement.heldByScene.begin(), statement.heldByScene.end()));
        }
        out.u32(static_cast<std::uint32_t>(document_.nodes.size()));
        for (const KeptNode& record : document_.nodes) {
            node(out, record);
        }
        out.u32(static_cast<std::uint32_t>(document_.connections.size()));
        for (const KeptConnection& connection : document_.connections) {
            this->connection(out, connection);
        }
        out.u32(static_cast<std::uint32_t>(document_.items.size()));
        for (const KeptItem& item : document_.items) {
            out.u8(static_cast<std::uint8_t>(item.kind));
            out.u32(static_cast<std::uint32_t>(item.index));
        }
        strings(out, document_.requiredPlugins);
        out.f64(document_.units.centimetersPerUnit);
        out.f64(document_.units.degreesPerUnit);
        out.u32(static_cast<std::uint32_t>(document_.pluginOfNodeType.size()));
        for (const auto& [type, plugin] : document_.pluginOfNodeType) {
            out.string(type);
            out.string(plugin);
        }
    }

private:
    static void strings(ByteWriter& out, const std::vector<std::string>& texts) {
        out.u32(static_cast<std::uint32_t>(texts.size()));
        for (const std::string& text : texts) {
            out.string(text);
        }
    }

    // The NODE chunk of a node the file holds; kNoNode for none (deleted, or never the scene's).
    std::int32_t ordinalOf(const Node* node) const {
        // A null pointer, as an expired node gives, is never a key of the map and so yields
        // kNoNode.
        const auto found = ordinals_.find(node);
        return found != ordinals_.end() ? found->second : kNoNode;
    }

    void node(ByteWriter& out, const KeptNode& record) const {
        // A node deleted since the document was kept locks to null. Its record is still written in
        // full, with kNoNode in place of the ordinal.
        const std::shared_ptr<Node> node = record.node.lock();
        out.i32(ordinalOf(node.get()));
        out.u8(static_cast<std::uint8_t>((record.opaque ? kOpaqueNode : 0) | (record.shared ? kSharedNode : 0) |
                                         (record.skipSelect ? kSkipSelectNode : 0)));
        out.string(record.typeName);
        out.string(record.name);
        out.string(record.parentText);
        out.i32(record.parentRecord);
        out.string(record.uuid);
        out.string(record.block.view());
        out.u32(static_cast<std::uint32_t>(record.headerLength));
        strings(out, record.kept);
        out.u32(static_cast<std::uint32_t>(record.mesh.statements.size()));
        for (const KeptMesh::Span& span : record.mesh.statements) {
            out.u32(static_cast<std::uint32_t>(span.offset));
            out.u32(static_cast<std::uint32_t>(span.length));
            out.u8(span.points ? 1 : 0);
        }
        out.u64(record.mesh.shapeHash);
        out.u64(record.mesh.pointsHash);
        // A parent at load that is gone cannot be named: the node is then written again, as it would
        // be from the scene it left (its parent changed).
        std::int32_t parent = kNoNode;
        // Four cases: the world gives kWorldNode, no parent gives kNoNode, a parent in the file
        // gives its ordinal, and a parent that is gone gives kNoNode with parentKnown false. The
        // pointer is only compared and looked up, never followed.
        bool parentKnown = true;
        if (record.parentAtLoad == &world_) {
            parent = kWorldNode;
        } else if (record.parentAtLoad != nullptr) {
            parent = ordinalOf(record.parentAtLoad);
            parentKnown = parent != kNoNode;
        }
        // The empty name tells a lost parent from none, since both have kNoNode. A parent with
        // ordinal 7 gives nameAtLoad and 7; one that has no NODE chunk gives an empty name and
        // kNoNode.
        out.string(parentKnown ? record.nameAtLoad : std::string());
        out.i32(parent);
        out.u64(record.valuesHash);
    }

    void connection(ByteWriter& out, const KeptConnection& connection) const {
        const std::shared_ptr<Node> source = connection.source.lock();
        const std::shared_ptr<Node> destination = connection.destination.lock();
        const std::int32_t sourceOrdinal = ordinalOf(source.get());
        const std::int32_t destinationOrdinal = ordinalOf(destination.get());
        out.string(connection.statement);
        out.u8(static_cast<std::uint8_t>((connection.applied ? kMadeConnection : 0) |
                                         (connection.sourceKnown ? kSourceInScene : 0) |
                                         (connection.destinationKnown ? kDestinationInScene : 0)));
        out.i32(sourceOrdinal);
        out.i32(destinationOrdinal);
        // The plug texts are written only if the connection was applied and both ends are in the
        // file. If the source has been deleted, kMadeConnection may still be set, but the source
        // ordinal is kNoNode and both texts are empty; the flag alone therefore does not show that
        // the ends can be found.
        const bool made = connection.applied && sourceOrdinal != kNoNode && destinationOrdinal != kNoNode;
        out.string(made ? plugText(PlugRun{connection.sourcePath, 1}) : std::string());
        out.string(made ? plugText(PlugRun{connection.destinationPath, 1}) : std::string());
        out.string(connection.sourceNode);
        out.string(connection.sourceRest);
        out.string(connection.destinationNode);
        out.string(connection.destinationRest);
        out.string(connection.flags);
    }

    const KeptDocument& document_;
    const std::map<const Node*, std::int32_t>& ordinals_;
    const Node& world_;
};

} // namespace

// Fills `blocks` with the pieces of the file in order: the start, the sink's blocks, the end. The
// scene is walked first, because the version, the required plug-ins and the ordinals are known
// only afterwards. On false, `blocks` is left as it was and `errors` holds the reasons.
bool writeBinary(Scene& scene, const KeptDocument* document, std::vector<std::string>& blocks,
                 std::vector<std::string>& errors, std::vector<std::string>& warnings) {
    BinarySink sink(document);
    const std::vector<Requirement> requirements = walkScene(scene, sink, warnings);
    errors = sink.errors();
    if (!errors.empty()) {
        return false;
    }
    ByteWriter kept;
    if (document != nullptr) {
        KeptDocumentWriter(*document, sink.ordinals(), scene.world()).write(kept);
        // The hash covers the payload written so far and becomes its last 8 bytes, so a check must
        // leave those 8 out.
        kept.u64(hashBytes(kHashStart, kept.data().data(), kept.data().size()));
        // The length field of a chunk has 32 bits. The test comes after the hash is added, so that
        // its bytes count as well.
        if (kept.data().size() > std::numeric_limits<std::uint32_t>::max()) {
            errors.push_back("the statements kept from the file the scene was opened from are larger than a "
                             "chunk holds (4 GiB)");
            return false;
        }
    }
    ByteWriter out;
    // The magic and the version stand outside any chunk, so the HEAD chunk begins at byte 8.
    // Dynamic attributes are tested first: a file with both them and a kept document gets the
    // version for the attributes.
    out.bytes(std::string(kMagic, 4));
    // The lowest version that holds what the file has, so that older readers open what they can.
    out.u32(sink.anyDynamicAttributes() ? kDynamicAttributesFormatVersion
            : document != nullptr       ? kKeptDocumentFormatVersion
                                        : kFormatVersion);
    ByteWriter head;
    head.string(kHostVersion);
    head.string(kApplicationName);
    BinarySink::emit("HEAD", head, out);
    // These chunks come before the first node, so the plug-ins are named before anything that may
    // depend on them.
    for (const Requirement& requirement : requirements) {
        ByteWriter chunk;
        chunk.string(requirement.plugin);
        chunk.string(requirement.version);
        BinarySink::emit("RQPL", chunk, out);
    }
    blocks.clear();
    blocks.push_back(std::move(out.data()));
    for (ByteWriter& block : sink.blocks()) {
        // The strings are moved, which leaves the sink's blocks used up; nothing may read them
        // after this.
        blocks.push_back(std::move(block.data()));
    }
    ByteWriter last;
    // The kept document follows the nodes because it refers to them by ordinal.
    if (document != nullptr) {
        BinarySink::emit("KDOC", kept, last);
    }
    // The closing chunk has no payload: the tag, padded to four characters with a space, and a
    // zero length, 8 bytes in all. A file that was cut short lacks it.
    ByteWriter end;
    BinarySink::emit("END ", end, last);
    blocks.push_back(std::move(last.data()));
    return true;
}

} // namespace files
} // namespace host
