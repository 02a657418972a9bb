/*
 * Reads attribute values back from argument tokens, as the reverse of the setAttr text form.
 * parseValueAt chooses a reader by the attribute's kind and the given type name; the readers take
 * their tokens through one TokenReader, which moves a shared cursor and stores the error text.
 * Sizes found in the input are checked against the tokens left before arrays are made from them.
 * The caller's position moves only if the whole value was read, and parseSetAttrValue also insists
 * that nothing is left over.
 */
#include <host/commands/ValueText.h>
#include <host/values/ArgToken.h>

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/NodeRegistry.h>
#include <host/values/NumberText.h>

#include "ValueShapes.h"

#include <cmath>
#include <limits>

namespace host {

// ---- reading ----

namespace {

using Token = MArgList::Token;

// Holds references to the tokens, the cursor and the error text, so all three must outlive it. A
// read that fails may already have moved the cursor; callers stop at the first failure.
class TokenReader {
public:
    TokenReader(const std::vector<Token>& tokens, unsigned int& position, std::string& error)
        : tokens_(tokens), position_(position), error_(error) {}

    // The subtraction is unsigned, so the cursor must not lie beyond the end of the tokens.
    std::size_t remaining() const { return tokens_.size() - position_; }

    bool number(double& value) {
        if (position_ >= tokens_.size()) {
            return fail("too few values");
        }
        const Token& token = tokens_[position_];
        // Words are let through because parseNumberText decides whether they denote a number.
        // "-inf" can arrive as a flag because of its leading dash, and is the one flag accepted.
        const bool numeric = token.kind == MArgList::Kind::Number || token.kind == MArgList::Kind::Word ||
                             (token.kind == MArgList::Kind::Flag && token.text == "-inf");
        if (!numeric || !parseNumberText(token.text, value)) {
            return fail("expected a number, got '" + token.text + "'");
        }
        ++position_;
        return true;
    }

    // A non-negative integer count that at most `limit` remaining tokens per item can back.
    bool count(std::size_t tokensPerItem, std::size_t& value, const char* what) {
        double number = 0.0;
        if (!this->number(number)) {
            return false;
        }
        // Written as a negated comparison so that NaN is refused too.
        if (!(number >= 0.0) || number != std::floor(number)) {
            return fail(std::string("bad ") + what + " count '" + formatDouble(number) + "'");
        }
        // Bounds the count before anything is allocated. With 3 tokens per item and 30 left, a
        // count of 10 passes and 11 fails. The product is formed in double, so a huge count cannot
        // wrap around, and infinity is refused here as well.
        if (number * static_cast<double>(tokensPerItem) > static_cast<double>(remaining())) {
            return fail(std::string(what) + " count " + formatDouble(number) +
                        " is more than the values given");
        }
        value = static_cast<std::size_t>(number);
        return true;
    }

    bool integer(int& value) {
        double number = 0.0;
        if (!this->number(number)) {
            return false;
        }
        // NaN fails the floor test, as it is unequal to itself, and infinities fail the range
        // test, so the cast below is always given a value that int can hold.
        if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max()) {
            return fail("expected an integer, got '" + formatDouble(number) + "'");
        }
        value = static_cast<int>(number);
        return true;
    }

    bool text(std::string& value) {
        if (position_ >= tokens_.size()) {
            return fail("missing string");
        }
        const Token& token = tokens_[position_];
        // A number token is refused, so digits meant as a string have to arrive as a string token.
        if (token.kind != MArgList::Kind::String && token.kind != MArgList::Kind::Word) {
            return fail("expected a string, got '" + token.text + "'");
        }
        value = token.text;
        ++position_;
        return true;
    }

    // Returns false in every case, so a reader can report and leave in one return statement.
    bool fail(const std::string& message) {
        error_ = message;
        return false;
    }

    unsigned int& position() { return position_; }

private:
    const std::vector<Token>& tokens_;
    unsigned int& position_;
    std::string& error_;
};

// Reads one number for each child of the attribute. The value is assigned only after all
// components were read.
bool readTuple(const Attribute& attribute, TokenReader& reader, Value& value) {
    auto numeric = std::make_shared<NumericDataObject>(attribute.numericType);
    const std::size_t count = attribute.children.size();
    if (count > numeric->values.size()) {
        return reader.fail("a tuple of " + std::to_string(count) + " values is not supported");
    }
    // If the attribute's numeric type does not have as many components as there are children, the
    // data is stored as doubles by count: three children give k3Double.
    if (MFnNumericData::componentCount(attribute.numericType) != count) {
        numeric->numericType = count == 2   ? MFnNumericData::k2Double
                               : count == 3 ? MFnNumericData::k3Double
                                            : MFnNumericData::k4Double;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!reader.number(numeric->values[i])) {
            return false;
        }
    }
    value = MObject(numeric);
    return true;
}

// Takes 16 numbers row by row, the order in which valueItems writes them.
bool readMatrix(TokenReader& reader, Value& value) {
    MMatrix matrix;
    for (unsigned int row = 0; row < 4; ++row) {
        for (unsigned int column = 0; column < 4; ++column) {
            if (!reader.number(matrix[row][column])) {
                return false;
            }
        }
    }
    value = matrix;
    return true;
}

// Resizes to count before reading, so the caller must have checked count against the remaining
// tokens.
bool readFloats(TokenReader& reader, std::size_t count, std::vector<float>& values) {
    values.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        double number = 0.0;
        if (!reader.number(number)) {
            return false;
        }
        values[k] = static_cast<float>(number);
    }
    return true;
}

bool readInts(TokenReader& reader, std::size_t count, std::vector<int>& values) {
    values.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (!reader.integer(values[k])) {
            return false;
        }
    }
    return true;
}

// Reads the layout written by appendMeshTokens. One triangle without UVs is 3, nine coordinates,
// 1, 3, three vertex indices, 0, 0 and the set name.
bool readMesh(TokenReader& reader, Value& value) {
    MeshArrays arrays;
    std::size_t vertexCount = 0;
    if (!reader.count(3, vertexCount, "vertex") || !readFloats(reader, 3 * vertexCount, arrays.points)) {
        return false;
    }
    std::size_t faceCount = 0;
    if (!reader.count(1, faceCount, "face") || !readInts(reader, faceCount, arrays.polygonCounts)) {
        return false;
    }
    std::size_t faceVertexCount = 0;
    for (const int size : arrays.polygonCounts) {
        // The cast below would turn a negative size into a huge one and spoil the sum.
        if (size < 0) {
            return reader.fail("negative face size");
        }
        faceVertexCount += static_cast<std::size_t>(size);
    }
    // The face count check covers only the sizes themselves: two faces of size 1000 pass it with
    // two tokens left. The sum has to be checked before readInts allocates that many indices.
    if (faceVertexCount > reader.remaining()) {
        return reader.fail("the face sizes add up to more than the values given");
    }
    if (!readInts(reader, faceVertexCount, arrays.polygonConnects)) {
        return false;
    }
    std::size_t uvCount = 0;
    if (!reader.count(2, uvCount, "UV")) {
        return false;
    }
    arrays.u.resize(uvCount);
    arrays.v.resize(uvCount);
    for (std::size_t k = 0; k < uvCount; ++k) {
        double u = 0.0;
        double v = 0.0;
        if (!reader.number(u) || !reader.number(v)) {
            return false;
        }
        arrays.u[k] = static_cast<float>(u);
        arrays.v[k] = static_cast<float>(v);
    }
    int hasIds = 0;
    // A missing or non-integer token gets the same message as a wrong number, since fail
    // overwrites the error set by integer.
    if (!reader.integer(hasIds) || (hasIds != 0 && hasIds != 1)) {
        return reader.fail("expected 0 or 1 for the UV assignment flag");
    }
    if (hasIds == 1) {
        // The ids are matched to face-vertices, so their number is the sum of the face sizes and
        // not a count of its own.
        if (faceVertexCount > reader.remaining()) {
            return reader.fail("fewer UV ids than face-vertices");
        }
        if (!readInts(reader, faceVertexCount, arrays.uvIds)) {
            return false;
        }
    }
    if (!reader.text(arrays.uvSetName)) {
        return false;
    }
    std::string problem;
    // The arrays are moved from here on, so nothing below may read them.
    auto geometry = MeshGeometry::create(std::move(arrays), &problem);
    if (geometry == nullptr) {
        return reader.fail("bad mesh: " + problem);
    }
    value = MObject(std::make_shared<MeshDataObject>(std::move(geometry)));
    return true;
}

bool readPluginData(const Attribute& attribute, const std::string& typeName, const MArgList& arguments,
                    TokenReader& reader, Value& value) {
    const DataType* type = NodeRegistry::instance().findDataType(typeName);
    if (type == nullptr || type->creator == nullptr) {
        return reader.fail("unknown data type '" + typeName + "'");
    }
    // An attribute declared for one plug-in type accepts only that type. A declared id of 0 lets
    // any registered type through.
    if (attribute.kind == AttributeKind::Typed && attribute.dataType == MFnData::kPlugin &&
        attribute.pluginDataId.id() != 0 && !(attribute.pluginDataId == type->id)) {
        return reader.fail("the attribute does not hold data of type '" + typeName + "'");
    }
    // Owned from the start, so the object is freed if the type's reader refuses the value.
    std::unique_ptr<MPxData> data(static_cast<MPxData*>(type->creator()));
    if (data == nullptr) {
        return reader.fail("the creator of data type '" + typeName + "' made no data");
    }
    // The reader sees only the value's own arguments, numbered from 0.
    const MArgList own = arguments.slice(reader.position(), arguments.length());
    unsigned int lastParsed = 0;
    const MStatus status = data->readASCII(own, lastParsed);
    if (!status) {
        const std::string reason = status.errorString().length() > 0 ? ": " + status.errorString().str() : "";
        return reader.fail("the reader of data type '" + typeName + "' refused the value" + reason);
    }
    // Plug-in data takes all the remaining arguments, whatever lastParsed says, so nothing can
    // follow it in the same list.
    reader.position() = arguments.length();
    value = MObject(std::make_shared<PluginDataObject>(std::move(data)));
    return true;
}

// An empty given name always passes, which makes -type optional where this check is used.
bool checkTypeName(const std::string& given, const std::string& expected, TokenReader& reader) {
    if (!given.empty() && given != expected) {
        return reader.fail("expected -type \"" + expected + "\", got \"" + given + "\"");
    }
    return true;
}

} // namespace

// value is meaningful only when the result is true: the number and string branches assign it even
// after a failed read.
bool parseValueAt(const Attribute& attribute, const std::string& typeName, const MArgList& arguments,
                  unsigned int& position, Value& value, std::string& error) {
    // The readers move this copy, so the caller's position stays put if the value is bad.
    unsigned int cursor = position;
    TokenReader reader(arguments.tokens(), cursor, error);
    bool ok = false;
    if (attribute.kind == AttributeKind::Message) {
        // Tuples are tested before compounds because they have children too, and would otherwise
        // risk being sent to the compound error.
        ok = reader.fail("a message attribute holds no value");
    } else if (isNumericTuple(attribute)) {
        // The host accepts a tuple without -type, and any tuple type name with the right count.
        ok = readTuple(attribute, reader, value);
    } else if (attribute.isCompound()) {
        ok = reader.fail("a compound attribute is set through its children");
    } else if (attribute.isNumberLeaf()) {
        double number = 0.0;
        // The expected name is empty, so any -type given for a plain number is an error.
        ok = checkTypeName(typeName, "", reader) && reader.number(number);
        value = number;
    } else if (attribute.holdsMatrix()) {
        ok = checkTypeName(typeName, "matrix", reader) && readMatrix(reader, value);
    } else if (attribute.holdsString()) {
        std::string text;
        ok = checkTypeName(typeName, "string", reader) && reader.text(text);
        value = MString(text);
    } else if (typeName == "mesh" || (typeName.empty() && attribute.kind == AttributeKind::Typed &&
                                      attribute.dataType == MFnData::kMesh)) {
        // fail returns false, so an attribute of the wrong data type gets its message and readMesh
        // is not started.
        ok = (attribute.dataType == MFnData::kMesh || attribute.dataType == MFnData::kAny ||
              reader.fail("the attribute does not hold mesh data")) &&
             readMesh(reader, value);
    } else if (!typeName.empty()) {
        ok = readPluginData(attribute, typeName, arguments, reader, value);
    } else {
        ok = reader.fail("a value of type " + describeValueType(attribute) + " needs -type");
    }
    if (ok) {
        position = cursor;
    }
    return ok;
}

bool parseSetAttrValue(const Attribute& attribute, const std::string& typeName, const MArgList& arguments,
                       unsigned int first, Value& value, std::string& error) {
    unsigned int position = first;
    if (!parseValueAt(attribute, typeName, arguments, position, value, error)) {
        return false;
    }
    // Extra arguments make the whole call fail, though value has been assigned by then. With first
    // 0, a tuple of three and five arguments, the message says 2 left over.
    if (position != arguments.length()) {
        error = "too many values: " + std::to_string(arguments.length() - position) + " left over";
        return false;
    }
    return true;
}

} // namespace host
