/*
 * Turns attribute values into the text of set-attribute arguments and back, and compares values.
 * Writing goes through valueItems, which makes a list of strings, with a direct path for meshes;
 * the file form quotes string values and writes booleans as yes or no, while the plain form leaves
 * strings bare and writes true or false. Reading starts in parseValueAt, which picks a reader by
 * the attribute's shape and moves one cursor through the tokens by way of TokenReader. Writers and
 * readers have to agree on the order of items, above all for meshes. Failures come back as false
 * with a message in the error string.
 */
#include <host/ValueText.h>

#include <host/DataObjects.h>
#include <host/MeshGeometry.h>
#include <host/NodeRegistry.h>

#include <host/ScriptParser.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace host {

// ---- number and string text ----

namespace {

// Non-finite values are spelled the way parseNumberText reads them.
template <typename Number> char* shortestText(char* first, char* last, Number value) {
    if (std::isnan(value)) {
        return std::copy_n("nan", 3, first);
    }
    if (std::isinf(value)) {
        return value > 0 ? std::copy_n("inf", 3, first) : std::copy_n("-inf", 4, first);
    }
    return std::to_chars(first, last, value).ptr;
}

template <typename Number> void appendShortest(std::string& out, Number value) {
    // 64 characters are ample: the shortest form of a double needs at most 24.
    char buffer[64];
    out.append(buffer, shortestText(buffer, buffer + sizeof(buffer), value));
}

template <typename Number> std::string shortestString(Number value) {
    char buffer[64];
    return std::string(buffer, shortestText(buffer, buffer + sizeof(buffer), value));
}

void appendInteger(std::string& out, long long value) {
    // A long long takes at most 20 characters including its sign, so to_chars cannot run out of
    // room.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

// Compares characters directly, which keeps the result independent of the locale and works for
// negative char values too.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns first itself when no digit stands there; callers compare the two pointers to find out.
const char* digitsEnd(const char* first, const char* last) {
    while (first != last && isDigit(*first)) {
        ++first;
    }
    return first;
}

} // namespace

std::string formatDouble(double value) {
    return shortestString(value);
}

std::string formatFloat(float value) {
    return shortestString(value);
}

void appendDouble(std::string& out, double value) {
    appendShortest(out, value);
}

void appendFloat(std::string& out, float value) {
    appendShortest(out, value);
}

// Escapes the quote, the backslash and three control characters; other bytes, including those of
// UTF-8 text, go out unchanged. The text a"b becomes "a\"b" with its outer quotes.
void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

std::string quoteString(const std::string& text) {
    std::string quoted;
    // Room for the text and its two quotes; escapes make the string grow beyond that.
    quoted.reserve(text.size() + 2);
    appendQuoted(quoted, text);
    return quoted;
}

// Finds how far a decimal number reaches without converting it, and returns first when there is
// none. A sign, digits on at least one side of the point and an exponent are recognised: "1.",
// ".5" and "-2e3" are taken whole.
const char* numberTextEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && (*p == '+' || *p == '-')) {
        ++p;
    }
    const char* integerEnd = digitsEnd(p, last);
    const char* end = integerEnd;
    if (end != last && *end == '.') {
        end = digitsEnd(end + 1, last);
    }
    // The second test asks for a digit after the point, since the point itself already adds one to
    // the distance. For "." the distance is 1 and there is no number; for ".5" it is 2.
    const bool anyDigit = integerEnd != p || end - integerEnd > 1;
    if (!anyDigit) {
        return first;
    }
    if (end != last && (*end == 'e' || *end == 'E')) {
        const char* exponent = end + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-')) {
            ++exponent;
        }
        const char* exponentEnd = digitsEnd(exponent, last);
        // An exponent without digits is not part of the number: for "1e+" the end stays behind the
        // 1, and the rest is left to the caller.
        if (exponentEnd != exponent) {
            end = exponentEnd;
        }
    }
    return end;
}

// Converts the number at the start of the range and returns its end, or first on failure. A number
// too large for a double, such as 1e999, also fails, because from_chars reports it as out of
// range.
const char* scanNumber(const char* first, const char* last, double& value) {
    const char* end = numberTextEnd(first, last);
    if (end == first) {
        return first;
    }
    // from_chars takes no '+'.
    const char* start = *first == '+' ? first + 1 : first;
    const auto result = std::from_chars(start, end, value);
    // Both finders have to agree on the end; otherwise the number would be accepted with part of
    // its text unread.
    return result.ec == std::errc() && result.ptr == end ? end : first;
}

// Takes the whole text or nothing, so "5x" is refused. The boolean words of both output forms are
// read here, which lets a written yes or false come back as 1 or 0.
bool parseNumberText(const std::string& text, double& value) {
    if (text == "true" || text == "yes" || text == "on") {
        value = 1.0;
        return true;
    }
    if (text == "false" || text == "no" || text == "off") {
        value = 0.0;
        return true;
    }
    if (text == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == "inf" || text == "-inf") {
        value = text[0] == '-' ? -std::numeric_limits<double>::infinity()
                               : std::numeric_limits<double>::infinity();
        return true;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // The result equals last only if the number fills the text. A failed scan returns first, which
    // differs from last because the text is not empty.
    if (first != last && scanNumber(first, last, value) == last) {
        return true;
    }
    // Beyond the decimal form, what from_chars reads is taken too ("INF", "NaN", "infinity").
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+')) {
            return false; // "+-5" is not a number
        }
    }
    // Catches the empty text and a lone "+".
    if (first == last) {
        return false;
    }
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

// ---- shapes of values ----

namespace {

bool isFloatType(MFnNumericData::Type type) {
    return type == MFnNumericData::kFloat || type == MFnNumericData::k2Float ||
           type == MFnNumericData::k3Float;
}

// Produces the same text as formatNumber but appends it to out, which saves a temporary string for
// each number. The two have to be changed together.
void appendNumber(std::string& out, const Attribute& attribute, MFnNumericData::Type type, double value,
                  bool words) {
    if (type == MFnNumericData::kBoolean && attribute.kind != AttributeKind::Enum) {
        out += value != 0.0 ? (words ? "yes" : "true") : (words ? "no" : "false");
    } else if (isFloatType(type)) {
        appendFloat(out, static_cast<float>(value));
    } else {
        // Integer types take this path too. The shortest form may use an exponent, so 1000000 is
        // written as 1e+06, which parseNumberText reads back to the same number.
        appendDouble(out, value);
    }
}

std::string formatNumber(const Attribute& attribute, MFnNumericData::Type type, double value, bool words) {
    if (type == MFnNumericData::kBoolean && attribute.kind != AttributeKind::Enum) {
        if (words) {
            return value != 0.0 ? "yes" : "no";
        }
        return value != 0.0 ? "true" : "false";
    }
    if (isFloatType(type)) {
        return formatFloat(static_cast<float>(value));
    }
    return formatDouble(value);
}

// The host's -type names of numeric tuples.
const char* tupleTypeName(MFnNumericData::Type type) {
    switch (type) {
    case MFnNumericData::k2Short:
        return "short2";
    case MFnNumericData::k3Short:
        return "short3";
    case MFnNumericData::k2Long:
        return "long2";
    case MFnNumericData::k3Long:
        return "long3";
    case MFnNumericData::k2Float:
        return "float2";
    case MFnNumericData::k3Float:
        return "float3";
    case MFnNumericData::k2Double:
        return "double2";
    case MFnNumericData::k3Double:
        return "double3";
    case MFnNumericData::k4Double:
        return "double4";
    default:
        return nullptr;
    }
}

bool isNumericTuple(const Attribute& attribute) {
    return attribute.kind == AttributeKind::Numeric && attribute.isCompound() && !attribute.children.empty();
}

// Folds the two ways of having no object, another alternative in the variant and a null object,
// into one null pointer.
const MObject* dataObjectOf(const Value& value) {
    const MObject* data = std::get_if<MObject>(&value);
    return data != nullptr && !data->isNull() ? data : nullptr;
}

// The components of a tuple value: numeric data with one value per child.
bool tupleComponents(const Attribute& attribute, const Value& value, std::vector<double>& components,
                     std::string& error) {
    const MObject* data = dataObjectOf(value);
    const auto numeric =
        data != nullptr ? std::dynamic_pointer_cast<NumericDataObject>(data->object()) : nullptr;
    const std::size_t count = attribute.children.size();
    if (numeric == nullptr || MFnNumericData::componentCount(numeric->numericType) != count || count > 4) {
        error = "expected numeric data with " + std::to_string(count) + " values";
        return false;
    }
    // Copies just the first count entries, because the array of a numeric object can be longer
    // than its type needs.
    components.assign(numeric->values.begin(), numeric->values.begin() + static_cast<std::ptrdiff_t>(count));
    return true;
}

// The child's own type is used and not the tuple's, so that a component is written as that child
// would be. The index has to be below the number of children.
MFnNumericData::Type childNumericType(const Attribute& attribute, std::size_t child) {
    return attribute.children[child]->numericType;
}

const MeshDataObject* meshDataOf(const Value& value) {
    const MObject* data = dataObjectOf(value);
    return data != nullptr ? dynamic_cast<const MeshDataObject*>(data->object().get()) : nullptr;
}

const PluginDataObject* pluginDataOf(const Value& value) {
    const MObject* data = dataObjectOf(value);
    return data != nullptr ? dynamic_cast<const PluginDataObject*>(data->object().get()) : nullptr;
}

// The order is a vertex count and three coordinates per vertex, a face count and face sizes, the
// vertices of the faces, a UV count and u v pairs, a 0 or 1 for UV ids, the ids and the set name.
// readMesh expects exactly this. A single triangle without UVs gives 1 + 9 + 1 + 1 + 3 + 1 + 1 + 1
// = 18 items.
void appendMeshTokens(const MeshGeometry& mesh, std::vector<std::string>& items) {
    const auto& points = mesh.pointArray();
    items.reserve(items.size() + points.size() + mesh.faceCount() + mesh.faceVertexCount() + 8);
    items.push_back(std::to_string(mesh.vertexCount()));
    for (const float coordinate : points) {
        items.push_back(formatFloat(coordinate));
    }
    items.push_back(std::to_string(mesh.faceCount()));
    for (int face = 0; face < mesh.faceCount(); ++face) {
        items.push_back(std::to_string(mesh.faceSize(face)));
    }
    for (const int vertex : mesh.topology().connects) {
        items.push_back(std::to_string(vertex));
    }
    const MeshUVSet& uvs = mesh.uvSet();
    items.push_back(std::to_string(uvs.u.size()));
    for (std::size_t k = 0; k < uvs.u.size(); ++k) {
        items.push_back(formatFloat(uvs.u[k]));
        // The reader takes u and v in pairs, so a v array that is too short is filled up with
        // zeros instead of shifting the items that follow.
        items.push_back(formatFloat(k < uvs.v.size() ? uvs.v[k] : 0.0f));
    }
    // The flag tells the reader whether ids follow. Their number is not written, as it has to
    // equal the number of face-vertices.
    items.push_back(uvs.faceVertexIds.empty() ? "0" : "1");
    for (const int id : uvs.faceVertexIds) {
        items.push_back(std::to_string(id));
    }
    items.push_back(quoteString(uvs.name));
}

// The same items as appendMeshTokens, space-separated, written straight into `out`: a mesh of a million
// vertices has tens of millions of them.
void appendMeshText(const MeshGeometry& mesh, std::string& out) {
    const auto& points = mesh.pointArray();
    const auto& connects = mesh.topology().connects;
    const MeshUVSet& uvs = mesh.uvSet();
    // Close to the final size, so that the text grows few times.
    out.reserve(out.size() + 10 * points.size() + 8 * (connects.size() + uvs.faceVertexIds.size()) +
                20 * uvs.u.size() + 2 * static_cast<std::size_t>(mesh.faceCount()) + 64);
    // Counts and indices go through appendInteger, so they keep plain digits and no exponent
    // appears.
    appendInteger(out, mesh.vertexCount());
    for (const float coordinate : points) {
        out += ' ';
        appendFloat(out, coordinate);
    }
    out += ' ';
    appendInteger(out, mesh.faceCount());
    for (int face = 0; face < mesh.faceCount(); ++face) {
        out += ' ';
        appendInteger(out, mesh.faceSize(face));
    }
    for (const int vertex : connects) {
        out += ' ';
        appendInteger(out, vertex);
    }
    out += ' ';
    appendInteger(out, static_cast<long long>(uvs.u.size()));
    for (std::size_t k = 0; k < uvs.u.size(); ++k) {
        out += ' ';
        appendFloat(out, uvs.u[k]);
        out += ' ';
        appendFloat(out, k < uvs.v.size() ? uvs.v[k] : 0.0f);
    }
    // The leading space is part of the literal here, unlike above, where it is appended on its
    // own.
    out += uvs.faceVertexIds.empty() ? " 0" : " 1";
    for (const int id : uvs.faceVertexIds) {
        out += ' ';
        appendInteger(out, id);
    }
    out += ' ';
    appendQuoted(out, uvs.name);
}

// The writer's whole output becomes a single item, whatever spaces it contains, and text is
// assigned only after the writer has succeeded. The stream is local, so half-written output of a
// failed writer is dropped.
bool pluginTokens(const PluginDataObject& plugin, std::string& text, std::string& error) {
    if (plugin.data == nullptr) {
        error = "empty plug-in data";
        return false;
    }
    std::ostringstream out;
    const MStatus status = plugin.data->writeASCII(out);
    if (!status) {
        error = "the writer of data type '" + std::string(plugin.data->name().asChar()) + "' failed";
        return false;
    }
    text = out.str();
    return true;
}

} // namespace

// Gives the name that follows -type, or an empty string when none is written, as for a single
// number. Value and attribute are both looked at, because an attribute that accepts several kinds
// of data does not tell by itself what it holds.
std::string valueTypeName(const Attribute& attribute, const Value& value) {
    if (isNumericTuple(attribute)) {
        const char* name = tupleTypeName(attribute.numericType);
        // A tuple type without a listed name is called after its size, so four children give
        // "double4".
        return name != nullptr ? name : "double" + std::to_string(attribute.children.size());
    }
    if (std::holds_alternative<MMatrix>(value) || attribute.holdsMatrix()) {
        return "matrix";
    }
    if (std::holds_alternative<MString>(value) || attribute.holdsString()) {
        return "string";
    }
    if (meshDataOf(value) != nullptr ||
        (attribute.kind == AttributeKind::Typed && attribute.dataType == MFnData::kMesh)) {
        return "mesh";
    }
    if (const PluginDataObject* plugin = pluginDataOf(value)) {
        return plugin->data != nullptr ? plugin->data->name().asChar() : "";
    }
    // Reached when the value holds no plug-in data; the name then comes from the registry by the
    // attribute's data id, and an unregistered id gives an empty name.
    if (attribute.kind == AttributeKind::Typed && attribute.dataType == MFnData::kPlugin) {
        const DataType* type = NodeRegistry::instance().findDataType(attribute.pluginDataId);
        return type != nullptr ? type->name : "";
    }
    return "";
}

// ---- writing ----

namespace {

// Adds the value's items in the order in which they are read. The branches follow the attribute
// for tuples and numbers and the value for the rest. Items are added only once nothing more can
// fail in a branch, so a failure leaves the list as it was.
bool valueItems(const Attribute& attribute, const Value& value, bool fileForm,
                std::vector<std::string>& items, std::string& error) {
    // Tuples come first because their value is a data object too and would otherwise fall through
    // to the branches for objects.
    if (isNumericTuple(attribute)) {
        std::vector<double> components;
        if (!tupleComponents(attribute, value, components, error)) {
            return false;
        }
        for (std::size_t i = 0; i < components.size(); ++i) {
            items.push_back(formatNumber(attribute, childNumericType(attribute, i), components[i], fileForm));
        }
        return true;
    }
    if (attribute.isNumberLeaf()) {
        const double* number = std::get_if<double>(&value);
        if (number == nullptr) {
            error = "expected a number";
            return false;
        }
        items.push_back(formatNumber(attribute, attribute.numericType, *number, fileForm));
        return true;
    }
    if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
        // Row by row, 16 items, the order in which readMatrix takes them.
        for (unsigned int row = 0; row < 4; ++row) {
            for (unsigned int column = 0; column < 4; ++column) {
                items.push_back(formatDouble((*matrix)[row][column]));
            }
        }
        return true;
    }
    if (const MString* text = std::get_if<MString>(&value)) {
        // Quotes are needed only where the text will be parsed again; plain tokens hand the string
        // on as it is.
        items.push_back(fileForm ? quoteString(text->str()) : text->str());
        return true;
    }
    if (const MeshDataObject* mesh = meshDataOf(value)) {
        const auto geometry = const_cast<MeshDataObject*>(mesh)->meshGeometry();
        if (geometry == nullptr) {
            error = "mesh data without a mesh";
            return false;
        }
        appendMeshTokens(*geometry, items);
        return true;
    }
    if (const PluginDataObject* plugin = pluginDataOf(value)) {
        std::string text;
        if (!pluginTokens(*plugin, text, error)) {
            return false;
        }
        items.push_back(std::move(text));
        return true;
    }
    // Separates a missing value from an object of a kind that no branch above can write, so that
    // the two get different messages.
    if (std::holds_alternative<std::monostate>(value) || dataObjectOf(value) == nullptr) {
        error = "no value";
        return false;
    }
    error = "a value of type " + describeValueType(attribute) + " has no text form";
    return false;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) {
            text += ' ';
        }
        text += item;
    }
    return text;
}

} // namespace

// File form of a single number, without -type, for callers that write numbers one after another;
// booleans become yes or no.
void appendNumberValue(std::string& out, const Attribute& attribute, double value) {
    appendNumber(out, attribute, attribute.numericType, value, true);
}

// Appends to out only after the value has proved writable, so a failure leaves out unchanged and a
// caller can go on using the text gathered so far.
bool appendSetAttrValue(std::string& out, const Attribute& attribute, const Value& value,
                        std::string& error) {
    const std::string typeName = valueTypeName(attribute, value);
    const MeshDataObject* mesh = meshDataOf(value);
    // Meshes skip the list of items, which would hold a separate string for each number. Tuples
    // and numbers are kept out so that a mesh given for them gets the usual error from valueItems.
    if (mesh != nullptr && !isNumericTuple(attribute) && !attribute.isNumberLeaf()) {
        const auto geometry = const_cast<MeshDataObject*>(mesh)->meshGeometry();
        if (geometry == nullptr) {
            error = "mesh data without a mesh";
            return false;
        }
        out += "-type ";
        appendQuoted(out, typeName);
        out += ' ';
        appendMeshText(*geometry, out);
        return true;
    }
    std::vector<std::string> items;
    if (!valueItems(attribute, value, true, items, error)) {
        return false;
    }
    // No name means no -type at all: a number is written as "5", a string as -type "string" "abc".
    if (!typeName.empty()) {
        out += "-type ";
        appendQuoted(out, typeName);
        out += ' ';
    }
    out += joined(items);
    return true;
}

// Builds the text in a local string, so text keeps its old content on failure.
bool formatSetAttrValue(const Attribute& attribute, const Value& value, std::string& text,
                        std::string& error) {
    std::string out;
    if (!appendSetAttrValue(out, attribute, value, error)) {
        return false;
    }
    text = std::move(out);
    return true;
}

bool plainValueTokens(const Attribute& attribute, const Value& value, std::vector<std::string>& items,
                      std::string& error) {
    // The list is replaced and not extended, so after a failure it is empty.
    items.clear();
    return valueItems(attribute, value, false, items, error);
}

// ---- reading ----

namespace {

using Token = MArgList::Token;

// Reads typed items from the token list and moves the caller's cursor, which it holds by
// reference. The reading methods advance by one token on success and stay put on failure, so the
// cursor marks the token that was refused.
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
        // Words are let through for yes, nan, inf and the like. "-inf" can come as a flag because
        // of its leading dash, so this one flag is accepted. Quoted strings are refused even if
        // they contain digits.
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
        // Written as a negated comparison so that NaN is refused along with negative numbers.
        if (!(number >= 0.0) || number != std::floor(number)) {
            return fail(std::string("bad ") + what + " count '" + formatDouble(number) + "'");
        }
        // Done before the caller sizes its arrays, so an absurd count cannot ask for a huge
        // allocation. With 3 tokens per item, a count of 4 needs 12 more tokens and fails if 10
        // remain. Infinity passes the floor test above and is stopped here.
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
        // Tested before the cast, because converting a double outside the range of int is
        // undefined. NaN fails the first comparison, as it does not equal itself.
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
        // A bare word is taken like a quoted string; numbers and flags are not.
        if (token.kind != MArgList::Kind::String && token.kind != MArgList::Kind::Word) {
            return fail("expected a string, got '" + token.text + "'");
        }
        value = token.text;
        ++position_;
        return true;
    }

    // Returns false so that callers can write return fail(...). A later message replaces an
    // earlier one.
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

// Assigns value only when every component has been read.
bool readTuple(const Attribute& attribute, TokenReader& reader, Value& value) {
    auto numeric = std::make_shared<NumericDataObject>(attribute.numericType);
    const std::size_t count = attribute.children.size();
    if (count > numeric->values.size()) {
        return reader.fail("a tuple of " + std::to_string(count) + " values is not supported");
    }
    // An attribute whose own type does not describe a tuple of this size gets a double type chosen
    // by the number of children, so three children give k3Double. Without this, tupleComponents
    // would refuse the value when it is written.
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

// Fills a local matrix from 16 numbers in row order, so an incomplete matrix does not reach value.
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

// count has to be checked against the remaining tokens beforehand, because the array is sized
// before the first number is read.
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

// Reads the items in the order of appendMeshTokens. Each length is checked against the tokens left
// before an array is sized by it, and MeshGeometry::create has the last word on the finished
// arrays.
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
    // The number of face-vertices is not in the text; it is the sum of the sizes, so faces of 4, 4
    // and 3 vertices are followed by 11 indices. A negative size has to be caught before the cast,
    // which would turn it into a huge unsigned number.
    for (const int size : arrays.polygonCounts) {
        if (size < 0) {
            return reader.fail("negative face size");
        }
        faceVertexCount += static_cast<std::size_t>(size);
    }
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
    if (!reader.integer(hasIds) || (hasIds != 0 && hasIds != 1)) {
        // Also replaces the message of a failed integer(), so that the error names the flag.
        return reader.fail("expected 0 or 1 for the UV assignment flag");
    }
    // There is one id per face-vertex, so the sum from above is used again as the length.
    if (hasIds == 1) {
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
    // The arrays are moved and must not be used afterwards; problem receives the reason of a
    // refusal.
    auto geometry = MeshGeometry::create(std::move(arrays), &problem);
    if (geometry == nullptr) {
        return reader.fail("bad mesh: " + problem);
    }
    value = MObject(std::make_shared<MeshDataObject>(std::move(geometry)));
    return true;
}

// Has the registered data type create an object and lets that object read its own arguments. The
// object is owned by a unique_ptr until it moves into the value, so a failed read destroys it.
bool readPluginData(const Attribute& attribute, const std::string& typeName, const MArgList& arguments,
                    TokenReader& reader, Value& value) {
    const DataType* type = NodeRegistry::instance().findDataType(typeName);
    if (type == nullptr || type->creator == nullptr) {
        return reader.fail("unknown data type '" + typeName + "'");
    }
    // The ids are compared only for an attribute that names a plug-in data type; with an id of 0,
    // or for other kinds of attribute, the given type is accepted.
    if (attribute.kind == AttributeKind::Typed && attribute.dataType == MFnData::kPlugin &&
        attribute.pluginDataId.id() != 0 && !(attribute.pluginDataId == type->id)) {
        return reader.fail("the attribute does not hold data of type '" + typeName + "'");
    }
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
    // The remaining arguments all count as used, whatever lastParsed says, so plug-in data has to
    // be the last value in the list.
    reader.position() = arguments.length();
    value = MObject(std::make_shared<PluginDataObject>(std::move(data)));
    return true;
}

// A missing name is accepted. An empty expected name, as used for numbers, therefore refuses any
// -type that is given.
bool checkTypeName(const std::string& given, const std::string& expected, TokenReader& reader) {
    if (!given.empty() && given != expected) {
        return reader.fail("expected -type \"" + expected + "\", got \"" + given + "\"");
    }
    return true;
}

} // namespace

// Moves position only on success, which lets a caller read several values in a row. The value is
// meaningful only when the result is true, because the branches for numbers and strings assign it
// even after a failed read.
bool parseValueAt(const Attribute& attribute, const std::string& typeName, const MArgList& arguments,
                  unsigned int& position, Value& value, std::string& error) {
    // The reader works on this copy, so a failure halfway through a value leaves the caller's
    // position alone.
    unsigned int cursor = position;
    TokenReader reader(arguments.tokens(), cursor, error);
    bool ok = false;
    if (attribute.kind == AttributeKind::Message) {
        ok = reader.fail("a message attribute holds no value");
    } else if (isNumericTuple(attribute)) {
        // The host accepts a tuple without -type, and any tuple type name with the right count.
        ok = readTuple(attribute, reader, value);
    } else if (attribute.isCompound()) {
        ok = reader.fail("a compound attribute is set through its children");
    } else if (attribute.isNumberLeaf()) {
        double number = 0.0;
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
        // fail returns false, so a wrong kind of attribute ends the expression before any mesh
        // item is read.
        ok = (attribute.dataType == MFnData::kMesh || attribute.dataType == MFnData::kAny ||
              reader.fail("the attribute does not hold mesh data")) &&
             readMesh(reader, value);
    } else if (!typeName.empty()) {
        // A name that no earlier branch has claimed is looked up among the registered data types.
        ok = readPluginData(attribute, typeName, arguments, reader, value);
    } else {
        ok = reader.fail("a value of type " + describeValueType(attribute) + " needs -type");
    }
    if (ok) {
        position = cursor;
    }
    return ok;
}

// Reads one value that has to use up the list. With first at 1 and three arguments, a single
// number ends at position 2 and the third argument is reported as 1 left over.
bool parseSetAttrValue(const Attribute& attribute, const std::string& typeName, const MArgList& arguments,
                       unsigned int first, Value& value, std::string& error) {
    unsigned int position = first;
    if (!parseValueAt(attribute, typeName, arguments, position, value, error)) {
        return false;
    }
    if (position != arguments.length()) {
        error = "too many values: " + std::to_string(arguments.length() - position) + " left over";
        return false;
    }
    return true;
}

// ---- script arguments ----

namespace {

// Copies kind and text of a parsed argument. Variables and command results are refused, because
// their values are not known from the text alone.
bool toToken(const script::Argument& argument, Token& token, std::string& error) {
    using Kind = script::Argument::Kind;
    switch (argument.kind) {
    case Kind::Word:
        token.kind = MArgList::Kind::Word;
        break;
    case Kind::Flag:
        token.kind = MArgList::Kind::Flag;
        break;
    case Kind::String:
        token.kind = MArgList::Kind::String;
        break;
    case Kind::Number:
        token.kind = MArgList::Kind::Number;
        break;
    case Kind::Array:
        token.kind = MArgList::Kind::Array;
        // The elements are converted by the same function, so nested arrays work and a variable
        // deep inside one still fails the whole argument.
        token.elements.resize(argument.elements.size());
        for (std::size_t k = 0; k < argument.elements.size(); ++k) {
            if (!toToken(argument.elements[k], token.elements[k], error)) {
                return false;
            }
        }
        break;
    case Kind::Variable:
        error = "a variable ($" + argument.text + ") is not a value here";
        return false;
    case Kind::Command:
        error = "a command result is not a value here";
        return false;
    }
    token.text = argument.text;
    return true;
}

} // namespace

// Converts the arguments from index first on and appends them, so the list keeps what it held. On
// failure the tokens added before the bad argument stay in it.
bool toArgList(const std::vector<script::Argument>& arguments, std::size_t first, MArgList& list,
               std::string& error) {
    for (std::size_t k = first; k < arguments.size(); ++k) {
        Token token;
        if (!toToken(arguments[k], token, error)) {
            return false;
        }
        list.addToken(std::move(token));
    }
    return true;
}

// ---- comparison ----

namespace {

// Compares exactly, without a tolerance. The shared-object shortcut comes first because the arrays
// can be long. Face offsets are needed beside the vertex lists: the same six indices can form two
// triangles or one hexagon.
bool sameMesh(const MeshGeometry& a, const MeshGeometry& b) {
    if (&a == &b) {
        return true;
    }
    const MeshUVSet& uvA = a.uvSet();
    const MeshUVSet& uvB = b.uvSet();
    return a.pointArray() == b.pointArray() && a.topology().faceOffsets == b.topology().faceOffsets &&
           a.topology().connects == b.topology().connects && uvA.name == uvB.name && uvA.u == uvB.u &&
           uvA.v == uvB.v && uvA.faceVertexIds == uvB.faceVertexIds;
}

} // namespace

// Values of different kinds are unequal. The scene walk uses this against defaults, so what counts
// as equal here decides what is left out of a file.
bool sameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const double* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        // NaN does not equal itself in C++, so without the second test a NaN default would look
        // changed.
        return *x == y || (std::isnan(*x) && std::isnan(y));
    }
    if (const MMatrix* x = std::get_if<MMatrix>(&a)) {
        const MMatrix& y = std::get<MMatrix>(b);
        for (unsigned int row = 0; row < 4; ++row) {
            for (unsigned int column = 0; column < 4; ++column) {
                if ((*x)[row][column] != y[row][column]) {
                    return false;
                }
            }
        }
        return true;
    }
    if (const MString* x = std::get_if<MString>(&a)) {
        return x->str() == std::get<MString>(b).str();
    }
    if (const MObject* x = std::get_if<MObject>(&a)) {
        const MObject& y = std::get<MObject>(b);
        // Covers objects of any type that are the same one; plug-in data gets no comparison beyond
        // this, so two separate objects count as different.
        if (*x == y) {
            return true;
        }
        const auto* meshA = meshDataOf(a);
        const auto* meshB = meshDataOf(b);
        if (meshA != nullptr && meshB != nullptr) {
            const auto geometryA = const_cast<MeshDataObject*>(meshA)->meshGeometry();
            const auto geometryB = const_cast<MeshDataObject*>(meshB)->meshGeometry();
            // Mesh data without geometry is not equal to other mesh data, even if both lack it.
            return geometryA != nullptr && geometryB != nullptr && sameMesh(*geometryA, *geometryB);
        }
        const auto numericA =
            x->isNull() ? nullptr : std::dynamic_pointer_cast<NumericDataObject>(x->object());
        const auto numericB = y.isNull() ? nullptr : std::dynamic_pointer_cast<NumericDataObject>(y.object());
        if (numericA != nullptr && numericB != nullptr) {
            // Only the numbers count and not the numeric type, so a float and a double tuple
            // holding the same values are equal.
            return numericA->values == numericB->values;
        }
        return false;
    }
    return true; // both monostate
}

} // namespace host
