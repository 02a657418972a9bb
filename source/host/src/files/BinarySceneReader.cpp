// Reads the binary scene file (.mb) that BinarySceneFormat.h describes. Every count read is checked against
// the bytes left in its chunk before anything is allocated for it, so a damaged file fails with the offset of
// the bad field.
#include "BinarySceneFormat.h"
#include "DynamicAttributes.h"
#include "KeptDocument.h"
#include "SceneFileIO.h"

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/NodeRegistry.h>
#include <host/commands/ValueText.h>
#include <host/script/ScriptParser.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace host {
namespace files {

namespace {

// Reads fields of [position, end) of the file, failing with the offset of the field that does not fit.
class ByteReader {
public:
    // `position` must not exceed `end`, nor `end` the size of `data`: neither is checked here. The
    // view and the error string are borrowed, so both must outlive the reader.
    ByteReader(std::string_view data, std::size_t position, std::size_t end, std::string& error)
        : data_(data), begin_(position), position_(position), end_(end), error_(error) {}

    // Offsets count from the start of the file even in a reader of one chunk's payload, so error
    // messages from either kind of reader can be compared directly.
    std::size_t position() const { return position_; }
    // Where the bytes it reads begin, in the file and in memory.
    std::size_t begin() const { return begin_; }
    // Points at the first byte of the reader's range, not at the next byte to read; checkHash uses
    // it to hash a payload again after it has been read.
    const char* start() const { return data_.data() + begin_; }
    // The subtraction is unsigned, so position_ must never pass end_. Each read keeps this by
    // checking what is left before it advances.
    std::size_t remaining() const { return end_ - position_; }
    bool atEnd() const { return position_ == end_; }

    // Returns false in all cases, so that a caller can report and leave in one statement: `return
    // in.fail(...)`.
    bool fail(const std::string& message) {
        error_ = "byte " + std::to_string(position_) + ": " + message;
        return false;
    }
    // Moves the read position too, not just the reported offset. Callers stop reading after a
    // failure, so the position is not restored.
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
            // Shifting bytes into place gives the same number on a host of either byte order: the
            // bytes 10 02 00 00 (hexadecimal) give 0x210, which is 528. The cast to unsigned char
            // comes first because a plain char may be signed, and a byte such as FF would then
            // spread ones over the higher bits.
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
        // Keeps the bit pattern, so FF FF FF FF reads as -1, which is how the file stores kNoNode.
        value = static_cast<int>(bits);
        return true;
    }
    bool f32(float& value) {
        std::uint32_t bits = 0;
        if (!u32(bits)) {
            return false;
        }
        // Copies the bits rather than converting the number; a cast from the integer would turn
        // the pattern into a different value, and reading it through a float pointer would break
        // the aliasing rules.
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
        // Dividing what is left avoids the overflow that `count * sizeof(Value)` could have before
        // the check: with 10 bytes left, two 4-byte values fit and a count of 3 is refused. False
        // is no error yet, as no message is set; the caller then reads value by value.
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
    // Moves past bytes without copying them; readBinary uses it to step over a payload that
    // another reader has already read.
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
        // bytes() would refuse this size as well, but would report the offset after the length.
        // Checking here names the offset of the length field, which is the field that is wrong.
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
        // The product is formed in 64 bits, so a 32-bit count times the small item sizes used here
        // cannot wrap. What is left is measured after the count itself: with 100 bytes left and
        // items of 12 bytes, 8 passes (96) and 9 fails (108).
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
        // fail() returns false, so the whole expression is false exactly when the bytes do not
        // fit, with the message already set.
        return count <= remaining() || fail("the data ends before " + std::to_string(count) + " bytes");
    }

    std::string_view data_;
    std::size_t begin_;
    std::size_t position_;
    std::size_t end_;
    // Shared by the reader of the whole file and the readers of its chunks, so whichever one fails
    // fills the caller's string.
    std::string& error_;
};

// Whole arrays at once where they fit; value by value otherwise, so that a short file fails at the
// offset of the first value missing.
bool readFloats(ByteReader& in, std::size_t count, std::vector<float>& values) {
    // Allocates before reading, so the caller must already have checked `count` against the bytes
    // left.
    values.resize(count);
    if (in.array(count, values.data())) {
        return true;
    }
    // Starts at the first value, because array() moves nothing when it returns false. On a
    // big-endian host this loop reads the whole array, and f32 puts the bytes in order.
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

// Reads the arrays in file order, each one sized by a count checked just before it, then hands
// them all to MeshGeometry::create, which decides whether they form a mesh. `value` is assigned
// only once that has succeeded.
bool readMesh(ByteReader& in, Value& value) {
    const std::size_t start = in.position();
    MeshArrays arrays;
    std::size_t vertices = 0;
    std::size_t faces = 0;
    // A vertex takes 12 bytes, three 4-byte floats, so passing the count check also covers the `3
    // * vertices` floats allocated next.
    if (!in.count(12, vertices, "vertex") || !readFloats(in, 3 * vertices, arrays.points) ||
        !in.count(4, faces, "face") || !readInts(in, faces, arrays.polygonCounts)) {
        return false;
    }
    std::size_t faceVertices = 0;
    for (const int size : arrays.polygonCounts) {
        // Must come before the sum: a negative size converted to size_t would become a huge number
        // and could wrap the total round to a small one that passes the check below.
        if (size < 0) {
            return in.fail("negative face size");
        }
        faceVertices += static_cast<std::size_t>(size);
    }
    // The number of face vertices is not stored but derived, so it needs its own check before
    // readInts allocates for it. Sizes 4, 4 and 3 give 11 face vertices, which need 44 bytes.
    if (faceVertices > in.remaining() / 4) {
        return in.fail("the face sizes add up to more than what is left of the file");
    }
    std::size_t uvs = 0;
    // Eight bytes for each UV cover one float of `u` and one of `v`, so a single check serves both
    // arrays.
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
        // The UV ids follow the same face vertices as the connects above, so they reuse that
        // total, but the bytes left have shrunk since and are checked again. When the flag is 0,
        // `uvIds` stays empty.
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
        // Reported at the start of the mesh, since the problem may lie in how several arrays fit
        // together rather than in one field.
        return in.failAt(start, "bad mesh: " + problem);
    }
    value = MObject(std::make_shared<MeshDataObject>(std::move(geometry)));
    return true;
}

// The plug-in's bytes are read as one length-prefixed string before the plug-in sees them. Its own
// reader therefore works on a separate stream, and however much it consumes, the position in the
// file stays right.
bool readPluginData(ByteReader& in, Value& value) {
    const std::size_t start = in.position();
    std::string typeName;
    std::string bytes;
    if (!in.string(typeName) || !in.string(bytes)) {
        return false;
    }
    const DataType* type = NodeRegistry::instance().findDataType(typeName);
    // The data type must be registered when the value is read. Without its creator the bytes mean
    // nothing to the host, so the file fails instead of dropping the value.
    if (type == nullptr || type->creator == nullptr) {
        return in.failAt(start, "unknown data type '" + typeName + "'");
    }
    // Owned from here on, so data whose reader refuses the bytes is deleted on the way out; on
    // success the ownership moves into the PluginDataObject.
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

// The kind byte in the file decides what is read. The attribute serves just to pick the numeric
// type of a tuple; whether the value suits the attribute is left to the builder's setValue.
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
        // Also bounds the loop below, whose index into `values` then stays at 3 or less.
        if (count < 1 || count > 4) {
            return in.failAt(start, "bad tuple size " + std::to_string(count));
        }
        // The file stores tuples as doubles and does not say which numeric type they had. The
        // attribute's own type is kept when it has as many components as the tuple: three numbers
        // for an attribute of three floats keep the float type, while three numbers for an
        // attribute with another component count become k3Double.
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
        // A value has no length of its own, so one of an unknown kind cannot be stepped over.
        return in.failAt(start, "unknown value kind " + std::to_string(kind));
    }
}

// Reads the KDOC chunk back into a kept document whose nodes are the scene's nodes the file's NODE
// chunks made (`nodes`, in their order). Every index is checked against what it indexes.
class KeptDocumentReader {
public:
    // Borrows all four objects. `nodes` must already hold the nodes of all NODE chunks that the
    // records refer to, as indexes are resolved while reading.
    KeptDocumentReader(ByteReader& in, const std::vector<Node*>& nodes, Scene& scene, KeptDocument& document)
        : in_(in), nodes_(nodes), scene_(scene), document_(document) {}

    // Fills the document in file order, and the order matters: items point into the statements,
    // nodes and connections, so those lists must have their final sizes before items() checks
    // against them. On failure the document is left partly filled.
    bool read() {
        std::uint32_t count = 0;
        if (!strings(document_.headerComments) || !counted(count, kMinStatementBytes, "statement")) {
            return false;
        }
        document_.statements.resize(count);
        for (KeptStatement& statement : document_.statements) {
            const std::size_t at = in_.position();
            if (!strings(statement.lines)) {
                return false;
            }
            if (statement.lines.empty()) {
                return in_.failAt(at, "a kept statement without lines");
            }
            std::string held;
            if (!in_.string(held)) {
                return false;
            }
            // There is one flag for each line after the first, so a statement of 3 lines needs
            // exactly 2 bytes. The allowed characters are built with an explicit length because a
            // plain literal would end at its leading zero byte.
            if (held.size() != statement.lines.size() - 1 ||
                held.find_first_not_of(std::string("\0\1", 2)) != std::string::npos) {
                return in_.failAt(at, "a kept statement with bad flags for its lines");
            }
            statement.heldByScene.assign(held.begin(), held.end());
        }
        if (!counted(count, kMinNodeBytes, "kept node")) {
            return false;
        }
        document_.nodes.resize(count);
        for (std::size_t k = 0; k < document_.nodes.size(); ++k) {
            if (!node(document_.nodes[k], k)) {
                return false;
            }
        }
        if (!counted(count, kMinConnectionBytes, "kept connection")) {
            return false;
        }
        document_.connections.resize(count);
        for (KeptConnection& connection : document_.connections) {
            if (!this->connection(connection)) {
                return false;
            }
        }
        return items() && strings(document_.requiredPlugins) && units() && pluginsOfNodeTypes();
    }

private:
    // The fewest bytes an item takes (its counts and string lengths all zero): a count is checked
    // against them before its items are allocated.
    static constexpr std::size_t kMinStatementBytes = 12; // a line and its flags
    // Five fields up to the -p text take 17 bytes, the parent record, uuid, block and createNode
    // length 16, the two list counts 8, the two mesh hashes 16, the name and parent at load 8, and
    // the values hash 8: 73 in all. Adding a field to the record changes this sum.
    static constexpr std::size_t kMinNodeBytes = 73;
    // The statement's length takes 4 bytes, the flags 1, the two node numbers 8, and the lengths
    // of the seven strings after them 28, which makes 41.
    static constexpr std::size_t kMinConnectionBytes = 41;

    bool counted(std::uint32_t& count, std::size_t itemBytes, const char* what) {
        std::size_t value = 0;
        if (!in_.count(itemBytes, value, what)) {
            return false;
        }
        // The value came from a 32-bit field, so narrowing it back loses nothing.
        count = static_cast<std::uint32_t>(value);
        return true;
    }

    bool strings(std::vector<std::string>& texts) {
        std::uint32_t count = 0;
        // Even an empty string takes the 4 bytes of its length, which bounds how many strings can
        // be allocated here.
        if (!counted(count, 4, "string")) {
            return false;
        }
        texts.resize(count);
        for (std::string& text : texts) {
            if (!in_.string(text)) {
                return false;
            }
        }
        return true;
    }

    // A node of the scene by its NODE chunk; kNoNode gives none.
    bool sceneNode(std::int32_t ordinal, std::size_t at, Node*& node) {
        node = nullptr;
        if (ordinal == kNoNode) {
            return true;
        }
        // kWorldNode (-2) is refused here like any other negative number, so a caller that allows
        // the world must test for it first.
        if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= nodes_.size() || nodes_[ordinal] == nullptr) {
            return in_.failAt(at, "node " + std::to_string(ordinal) + " is not one of the file's nodes");
        }
        node = nodes_[static_cast<std::size_t>(ordinal)];
        return true;
    }

    // Reads one record and checks it against the scene's nodes, the records before it and its own
    // block. `index` is the record's place in the document, used to limit its parent and to name
    // it in messages.
    bool node(KeptNode& record, std::size_t index) {
        std::size_t at = in_.position();
        std::int32_t ordinal = 0;
        std::uint8_t flags = 0;
        Node* node = nullptr;
        if (!in_.i32(ordinal) || !sceneNode(ordinal, at, node) || !in_.u8(flags)) {
            return false;
        }
        record.opaque = (flags & kOpaqueNode) != 0;
        if (node != nullptr) {
            // One record per scene node, and none for an opaque node: the writer would write the node
            // twice.
            if (record.opaque || !keptNodes_.insert(node).second) {
                return in_.failAt(at, "kept node " + std::to_string(index) + " stands for node " +
                                          std::to_string(ordinal) + (record.opaque ? ", but is opaque" : " again"));
            }
            // ChunkReader locks this pointer when it looks the node up again, so the record refers
            // to the scene's node without keeping it alive.
            record.node = node->pointer();
        }
        record.shared = (flags & kSharedNode) != 0;
        record.skipSelect = (flags & kSkipSelectNode) != 0;
        // Later failures are reported from the type name onwards, as the node number and flags
        // have been accepted by now.
        at = in_.position();
        std::uint32_t headerLength = 0;
        std::string block;
        if (!in_.string(record.typeName) || !in_.string(record.name) || !in_.string(record.parentText) ||
            !in_.i32(record.parentRecord) || !in_.string(record.uuid) || !in_.string(block) ||
            !in_.u32(headerLength) || !strings(record.kept)) {
            return false;
        }
        record.block = KeptText(std::move(block));
        // A parent must be an earlier record, so the chain of parents cannot form a loop and
        // record 0 can only have -1. The createNode statement is the front part of the block and
        // so cannot be longer than it.
        if (record.parentRecord < -1 || record.parentRecord >= static_cast<int>(index) ||
            headerLength > record.block.size()) {
            return in_.failAt(at, "kept node " + std::to_string(index) + " has a bad parent record or block");
        }
        record.headerLength = headerLength;
        std::uint32_t count = 0;
        // Each entry is two 32-bit numbers and a byte, 9 bytes.
        if (!counted(count, 9, "mesh statement")) {
            return false;
        }
        record.mesh.statements.resize(count);
        for (KeptMesh::Span& span : record.mesh.statements) {
            at = in_.position();
            std::uint32_t offset = 0;
            std::uint32_t length = 0;
            std::uint8_t points = 0;
            if (!in_.u32(offset) || !in_.u32(length) || !in_.u8(points)) {
                return false;
            }
            // The offset is tested first so that the subtraction cannot wrap. In a block of 100
            // bytes, offset 90 with length 10 is accepted and with length 11 refused.
            if (offset > record.block.size() || length > record.block.size() - offset || points > 1) {
                return in_.failAt(at, "a mesh statement outside its node's block");
            }
            span = KeptMesh::Span{offset, length, points == 1};
        }
        std::int32_t parent = 0;
        if (!in_.u64(record.mesh.shapeHash) || !in_.u64(record.mesh.pointsHash) || !in_.string(record.nameAtLoad)) {
            return false;
        }
        at = in_.position();
        if (!in_.i32(parent) || !in_.u64(record.valuesHash)) {
            return false;
        }
        // Tested before sceneNode, which would reject -2. A parent of -1 goes through sceneNode
        // instead and leaves parentAtLoad null, so "no parent recorded" and "child of the world"
        // stay distinct.
        if (parent == kWorldNode) {
            record.parentAtLoad = &scene_.world();
            return true;
        }
        Node* parentNode = nullptr;
        if (!sceneNode(parent, at, parentNode)) {
            return false;
        }
        record.parentAtLoad = parentNode;
        return true;
    }

    // A plug of a made connection; one this host's type does not resolve (the file comes from another
    // version) is kept as not made: its statement is then written as read.
    bool plugOf(Node* node, const std::string& text, PlugPath& path) {
        PlugRun run;
        std::string ignored;
        // The parser's message is dropped on purpose: a plug that does not resolve turns the
        // connection into kept text and does not fail the file.
        if (node == nullptr || !parsePlugText(node->type(), text, run, ignored)) {
            return false;
        }
        path = run.path;
        return true;
    }

    // Restores the statement with its split-up ends as text, then ties the ends to scene nodes
    // where the record names them.
    bool connection(KeptConnection& connection) {
        std::uint8_t flags = 0;
        std::int32_t source = 0;
        std::int32_t destination = 0;
        std::string sourcePlug;
        std::string destinationPlug;
        const std::size_t at = in_.position();
        if (!in_.string(connection.statement) || !in_.u8(flags) || !in_.i32(source) || !in_.i32(destination) ||
            !in_.string(sourcePlug) || !in_.string(destinationPlug) || !in_.string(connection.sourceNode) ||
            !in_.string(connection.sourceRest) || !in_.string(connection.destinationNode) ||
            !in_.string(connection.destinationRest) || !in_.string(connection.flags)) {
            return false;
        }
        Node* sourceNode = nullptr;
        Node* destinationNode = nullptr;
        if (!sceneNode(source, at, sourceNode) || !sceneNode(destination, at, destinationNode)) {
            return false;
        }
        connection.sourceKnown = (flags & kSourceInScene) != 0;
        connection.destinationKnown = (flags & kDestinationInScene) != 0;
        if (sourceNode != nullptr) {
            connection.source = sourceNode->pointer();
        }
        if (destinationNode != nullptr) {
            connection.destination = destinationNode->pointer();
        }
        connection.applied = (flags & kMadeConnection) != 0;
        // Plug paths are resolved when both ends are nodes of the file, and one unresolved plug is
        // enough to clear `applied`. If an end is -1, the connection may still count as made,
        // provided both flags say that the ends are in the scene; its paths then stay unset.
        if (connection.applied && sourceNode != nullptr && destinationNode != nullptr) {
            connection.applied = plugOf(sourceNode, sourcePlug, connection.sourcePath) &&
                                 plugOf(destinationNode, destinationPlug, connection.destinationPath);
        } else if (connection.applied && (!connection.sourceKnown || !connection.destinationKnown)) {
            return in_.failAt(at, "a made connection with an end outside the scene");
        }
        return true;
    }

    bool items() {
        std::uint32_t count = 0;
        if (!counted(count, 5, "kept item")) {
            return false;
        }
        document_.items.resize(count);
        for (KeptItem& item : document_.items) {
            const std::size_t at = in_.position();
            std::uint8_t kind = 0;
            std::uint32_t index = 0;
            if (!in_.u8(kind) || !in_.u32(index)) {
                return false;
            }
            // An unknown kind gets a limit of 0, so even index 0 fails and one test covers both
            // bad kinds and bad indexes.
            const std::size_t limit = kind == 0   ? document_.statements.size()
                                      : kind == 1 ? document_.nodes.size()
                                      : kind == 2 ? document_.connections.size()
                                                  : 0;
            if (index >= limit) {
                return in_.failAt(at, "bad kept item (kind " + std::to_string(kind) + ", index " +
                                          std::to_string(index) + ")");
            }
            // The file's numbers are used directly as the enum's values, so KeptItem::Kind must
            // keep statement, node and connection at 0, 1 and 2.
            item.kind = static_cast<KeptItem::Kind>(kind);
            item.index = index;
        }
        return true;
    }

    bool units() {
        const std::size_t at = in_.position();
        FileUnits& units = document_.units;
        if (!in_.f64(units.centimetersPerUnit) || !in_.f64(units.degreesPerUnit)) {
            return false;
        }
        // Written as "not greater than zero" so that NaN is refused too: each comparison with NaN
        // is false, so a test for `<= 0.0` would let it through. Infinity passes the first test
        // and is caught by isfinite.
        if (!(units.centimetersPerUnit > 0.0) || !std::isfinite(units.centimetersPerUnit) ||
            !(units.degreesPerUnit > 0.0) || !std::isfinite(units.degreesPerUnit)) {
            return in_.failAt(at, "bad file units");
        }
        return true;
    }

    bool pluginsOfNodeTypes() {
        std::uint32_t count = 0;
        // Two string lengths of 4 bytes each are the least an entry can take.
        if (!counted(count, 8, "node type")) {
            return false;
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            std::string type;
            std::string plugin;
            if (!in_.string(type) || !in_.string(plugin)) {
                return false;
            }
            document_.pluginOfNodeType.emplace(std::move(type), std::move(plugin));
        }
        return true;
    }

    ByteReader& in_;
    const std::vector<Node*>& nodes_;
    Scene& scene_;
    KeptDocument& document_;
    // The scene nodes that already have a record, kept to detect a second record for the same
    // node.
    std::set<const Node*> keptNodes_;
};

class ChunkReader {
public:
    // One reader serves the whole file, because chunks depend on earlier ones: values go to the
    // last node, and the kept document refers to nodes by their order.
    ChunkReader(SceneBuilder& builder, KeptDocument& document, std::uint32_t version)
        : builder_(builder), scene_(builder.scene()), document_(document), version_(version) {}

    bool keptDocument() const { return keptDocument_; }

    // Reads one payload and applies it to the scene at once, so a failure leaves the chunks before
    // it applied. chunkStart_ must be set beforehand, and the caller checks that the payload was
    // used up.
    bool read(const std::string& tag, ByteReader& in) {
        if (tag == "HEAD") {
            std::string version, application;
            // The strings are read to validate them and to reach the end of the payload; their
            // values are not used.
            return in.string(version) && in.string(application);
        }
        if (tag == "RQPL") {
            std::string plugin, version;
            return in.string(plugin) && in.string(version) &&
                   apply(in, builder_.require(plugin, version, message_));
        }
        if (tag == "NODE") {
            std::string type, name, parent;
            if (!in.string(type) || !in.string(name) || !in.string(parent) ||
                !apply(in, builder_.createNode(type, name, parent, message_))) {
                return false;
            }
            // A node's place in this list is the number by which the KDOC chunk refers to it, so
            // exactly one entry must be added for each NODE chunk.
            nodes_.push_back(builder_.currentNode());
            dynamicAttributes_.endNode();
            return true;
        }
        if (tag == "ATTR") {
            return readAttributeChunk(in);
        }
        if (tag == "KDOC") {
            if (keptDocument_ || version_ < kKeptDocumentFormatVersion) {
                return in.failAt(chunkStart_, keptDocument_ ? "a second KDOC chunk"
                                                            : "a KDOC chunk in a file of version " +
                                                                  std::to_string(version_));
            }
            keptDocument_ = true;
            dynamicAttributes_.endNode();
            // The hash can be checked only after the document has been read, as it starts where
            // the document's last field ends.
            if (!KeptDocumentReader(in, nodes_, scene_, document_).read() || !checkHash(in, "KDOC")) {
                return false;
            }
            // ATTR chunks come before KDOC and could not store their attributes in records that
            // did not exist yet. The names collected by node are handed over here; records without
            // a live node get none.
            for (KeptNode& record : document_.nodes) {
                const std::shared_ptr<Node> node = record.node.lock();
                const auto kept = attributesInKeptText_.find(node.get());
                if (node != nullptr && kept != attributesInKeptText_.end()) {
                    record.addedAttributes = kept->second;
                }
            }
            return true;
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
        // The length would allow an unknown chunk to be skipped, but the file is refused, so that
        // nothing in it is lost unnoticed.
        return in.fail("unknown chunk '" + tag + "'");
    }

private:
    // The builder call is an argument, so it has run and filled message_ before this body reads
    // it. Its errors carry the offset of the chunk, as the builder knows nothing of file
    // positions.
    bool apply(ByteReader& in, bool ok) { return ok || in.failAt(chunkStart_, message_); }

    // The addAttr statements of an attribute of the last node, made on it as a .ma file's are.
    bool readAttributeChunk(ByteReader& in) {
        std::string statements;
        std::uint8_t flags = 0;
        if (!in.string(statements) || !in.u8(flags)) {
            return false;
        }
        if (version_ < kDynamicAttributesFormatVersion) {
            return in.failAt(chunkStart_, "an ATTR chunk in a file of version " + std::to_string(version_));
        }
        Node* node = builder_.currentNode();
        // kAttributeInKeptText is the sole flag, with value 1, so anything greater has a bit this
        // reader does not know.
        if (node == nullptr || flags > kAttributeInKeptText) {
            return in.failAt(chunkStart_, node == nullptr ? "an ATTR chunk before the first node"
                                                          : "an ATTR chunk with unknown flags");
        }
        std::vector<script::Statement> parsed;
        script::ParseError parseError;
        if (!script::parse(statements, parsed, parseError)) {
            return in.failAt(chunkStart_, "attribute of '" + node->name() + "': " + parseError.message);
        }
        // Starts as something other than Made, so that a chunk whose text holds no statements at
        // all fails the check after the loop.
        DynamicAttributeReader::Outcome outcome = DynamicAttributeReader::Outcome::Kept;
        std::string made;
        for (const script::Statement& statement : parsed) {
            // The text goes through the general script parser, which accepts other commands too.
            // This limits the chunk to plain addAttr statements whose result is not assigned.
            if (statement.command != "addAttr" || !statement.assignTo.empty()) {
                return in.failAt(chunkStart_,
                                 "attribute of '" + node->name() + "': not an addAttr statement");
            }
            // The attribute reader carries state from one statement to the next, which is what
            // lets a compound and its children arrive as several statements.
            if (!dynamicAttributes_.read(*node, statement.args, outcome, made, message_)) {
                return in.failAt(chunkStart_, "attribute of '" + node->name() + "': " + message_);
            }
        }
        // One attribute a chunk: made by its last statement (a compound by its last child's).
        if (outcome != DynamicAttributeReader::Outcome::Made) {
            dynamicAttributes_.endNode();
            return in.failAt(chunkStart_, "attribute of '" + node->name() + "' that cannot be made");
        }
        if (flags & kAttributeInKeptText) {
            // `made` holds the name reported for the last statement, so a compound is listed once
            // and not once for each child.
            attributesInKeptText_[node].push_back(made);
        }
        return true;
    }

    // The hash a chunk ends with, of the payload before it. Checked after the payload was read, so that
    // damage the reading let through (in kept text, which is only written back) fails too.
    bool checkHash(ByteReader& in, const char* tag) {
        // Must be computed before the stored hash is read, since that read moves the position past
        // the payload being hashed.
        const std::uint64_t hash = hashBytes(kHashStart, in.start(), in.position() - in.begin());
        const std::size_t at = in.position();
        std::uint64_t stored = 0;
        if (!in.u64(stored)) {
            return false;
        }
        return stored == hash || in.failAt(at, std::string("the ") + tag + " chunk is damaged (its hash differs)");
    }

    bool readValueChunk(ByteReader& in) {
        std::string plug;
        PlugRun run;
        if (!in.string(plug) || !apply(in, builder_.resolvePlug(plug, run, message_))) {
            return false;
        }
        // The plug syntax can also name several elements, but this chunk carries a single value.
        if (run.count != 1) {
            return in.failAt(chunkStart_, "a value for the range '" + plug + "'");
        }
        Value value;
        return readValue(in, *run.path.attribute, value) &&
               apply(in, builder_.setValue(run.path, value, message_));
    }

    // The plug and run are kept from chunk to chunk: a file has a run for every vertex.
    bool readNumbersChunk(ByteReader& in) {
        // References to members, so the string and the index list keep their storage between
        // chunks instead of allocating it again each time.
        std::string& plug = plug_;
        PlugRun& run = run_;
        std::size_t count = 0;
        if (!in.string(plug) || !apply(in, builder_.resolvePlug(plug, run, message_)) ||
            !in.count(8, count, "number")) {
            return false;
        }
        // The empty test must precede back(). The last test keeps all indexes below kNoIndex: the
        // highest one written is first + count - 1, so a run of 3 from element 5 writes 5, 6 and
        // 7.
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
            // Only the last index moves; any outer indexes in the path stay as the plug gave them.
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
        // This chunk parses the plug against the node's type itself instead of asking the
        // builder's resolvePlug, so it must make sure that there is a node before using it.
        if (builder_.currentNode() == nullptr) {
            return in.failAt(chunkStart_, "a value before the first node");
        }
        PlugRun run;
        return apply(in, parsePlugText(builder_.currentNode()->type(), plug, run, message_)) &&
               apply(in, builder_.setArraySize(run.path, size, message_));
    }

public:
    // Set by readBinary before each call of read(); errors that concern the chunk as a whole are
    // reported at this offset.
    std::size_t chunkStart_ = 0;

private:
    SceneBuilder& builder_;
    Scene& scene_;
    KeptDocument& document_;
    // The version from the file's header, used to refuse KDOC and ATTR chunks in files that
    // declare a version without them.
    std::uint32_t version_;
    bool keptDocument_ = false;
    // The nodes the NODE chunks made, in their order.
    std::vector<Node*> nodes_;
    std::string message_;
    DynamicAttributeReader dynamicAttributes_;
    // By node, the attributes its ATTR chunks flagged as made by statements of the kept document.
    std::map<const Node*, std::vector<std::string>> attributesInKeptText_;
    std::string plug_;
    PlugRun run_;
};

} // namespace

bool looksBinary(std::string_view contents) {
    // The size is tested first because memcmp would otherwise read past the end of a shorter file.
    // Nothing beyond the four magic bytes is looked at, so a true result does not mean the file
    // will load.
    return contents.size() >= 4 && std::memcmp(contents.data(), kMagic, 4) == 0;
}

bool readBinary(std::string_view contents, SceneBuilder& builder, KeptDocument& document, bool& kept,
                std::string& error) {
    ByteReader file(contents, 0, contents.size(), error);
    std::string magic;
    std::uint32_t version = 0;
    if (!file.bytes(4, magic) || magic != std::string(kMagic, 4)) {
        return file.failAt(0, "not a binary scene file (bad magic)");
    }
    if (!file.u32(version)) {
        return false;
    }
    // Each version adds chunks to the one before, so one reader takes the whole range from 1 to 3.
    if (version < kFormatVersion || version > kDynamicAttributesFormatVersion) {
        return file.failAt(4, "unsupported format version " + std::to_string(version));
    }
    ChunkReader chunks(builder, document, version);
    bool ended = false;
    while (!file.atEnd()) {
        // Tested at the top of the loop, so a single byte after END is enough to fail.
        if (ended) {
            return file.fail("data after the END chunk");
        }
        const std::size_t chunkStart = file.position();
        std::string tag;
        std::size_t length = 0;
        // With items of one byte, the count check ensures that the whole payload lies inside the
        // file.
        if (!file.bytes(4, tag) || !file.count(1, length, "chunk byte")) {
            return false;
        }
        const std::size_t payloadStart = file.position();
        // Tags are four bytes, so END is padded with a space.
        if (tag == "END ") {
            if (length != 0) {
                return file.failAt(chunkStart, "END chunk with a payload");
            }
            ended = true;
            continue;
        }
        // Limited to this chunk, so a bad length inside it fails there instead of running on into
        // the next chunk.
        ByteReader payload(contents, payloadStart, payloadStart + length, error);
        chunks.chunkStart_ = chunkStart;
        if (!chunks.read(tag, payload)) {
            return false;
        }
        // Catches a payload longer than its fields, which would mean that the writer and this
        // reader disagree about the chunk's layout.
        if (!payload.atEnd()) {
            return payload.fail("chunk '" + tag + "' has " + std::to_string(payload.remaining()) +
                                " bytes left over");
        }
        // The payload had its own reader, so this one still stands at the payload's start. The
        // skip cannot fail, as the length was checked against the same range above.
        file.skip(length);
    }
    // Without this test, a file cut off exactly between two chunks would look complete.
    if (!ended) {
        return file.fail("the file ends without an END chunk (truncated?)");
    }
    std::string message;
    // Called only once the whole file has been read, so the builder never finishes a truncated
    // scene. An error here is reported at the file's end, as it belongs to no single chunk.
    if (!builder.finish(message)) {
        return file.fail(message);
    }
    // Assigned on success alone; after a failure the caller's flag is unchanged, even if a KDOC
    // chunk was read.
    kept = chunks.keptDocument();
    return true;
}

} // namespace files
} // namespace host
