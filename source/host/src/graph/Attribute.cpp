/*
 * Decides what a node attribute may hold and what it may connect to. The members map an attribute
 * to its Maya API type and search the tree of parents and children. convertForAttribute() turns an
 * incoming value into the form the attribute stores, or explains the refusal in a reason text.
 * areConnectionCompatible() compares two attributes by their kinds and data types, without looking
 * at values. Both test message and compound attributes before numbers, matrices and the remaining
 * typed data, so each later test can assume the earlier ones failed.
 */
#include <host/graph/Attribute.h>

#include <host/graph/DataObjects.h>
#include <maya/MFnNumericData.h>

#include <cmath>
#include <limits>

namespace host {

MFn::Type Attribute::apiType() const {
    switch (kind) {
    case AttributeKind::Numeric:
        return MFn::kNumericAttribute;
    case AttributeKind::Typed:
        return MFn::kTypedAttribute;
    case AttributeKind::Message:
        return MFn::kMessageAttribute;
    case AttributeKind::Compound:
        return MFn::kCompoundAttribute;
    case AttributeKind::Matrix:
        return MFn::kMatrixAttribute;
    case AttributeKind::Enum:
        return MFn::kEnumAttribute;
    }
    // Covers a kind value outside the listed enumerators.
    return MFn::kAttribute;
}

// Searches direct children only and returns the first match. The children list keeps ownership, so
// the pointer is valid only while the child exists.
const Attribute* Attribute::findChild(const std::string& name) const {
    for (const auto& child : children) {
        if (child->hasName(name)) {
            return child.get();
        }
    }
    return nullptr;
}

// Climbs the parent links starting with this attribute, so an attribute lies within itself. A null
// argument gives false, since the loop ends before it would compare null.
bool Attribute::isWithin(const Attribute* other) const {
    for (const Attribute* a = this; a != nullptr; a = a->parent) {
        if (a == other) {
            return true;
        }
    }
    return false;
}

// The flag is inherited: one internal ancestor makes every attribute below it internal.
bool Attribute::isInternal() const {
    for (const Attribute* a = this; a != nullptr; a = a->parent) {
        if (a->internal) {
            return true;
        }
    }
    return false;
}

// Gives null for a null handle, for an object that is no attribute, and for one whose host object
// is not an Attribute. Otherwise the caller shares ownership.
std::shared_ptr<Attribute> attributeOf(const MObject& object) {
    if (object.isNull() || !object.hasFn(MFn::kAttribute)) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<Attribute>(object.object());
}

namespace {

// Range of the integer numeric types, for clamping before truncation.
bool integerRange(MFnNumericData::Type type, double& low, double& high) {
    switch (type) {
    case MFnNumericData::kByte:
        low = 0;
        high = 255;
        return true;
    case MFnNumericData::kChar:
        low = -128;
        high = 127;
        return true;
    case MFnNumericData::kShort:
        low = std::numeric_limits<short>::min();
        high = std::numeric_limits<short>::max();
        return true;
    case MFnNumericData::kLong:
        low = std::numeric_limits<int>::min();
        high = std::numeric_limits<int>::max();
        return true;
    case MFnNumericData::kInt64:
    case MFnNumericData::kAddr:
        // The largest 64-bit integer has no exact double and rounds up to 2^63, which no longer
        // fits when cast back. 9.0e18 lies just inside the range, so clamped values stay
        // convertible.
        low = -9.0e18;
        high = 9.0e18;
        return true;
    default:
        return false;
    }
}

bool convertNumber(const Attribute& attribute, double number, Value& converted, std::string& reason) {
    // Rejected before any clamping: NaN fails both limit comparisons, and fmin and fmax would
    // replace it with a bound, quietly storing a made-up number.
    if (std::isnan(number)) {
        reason = "the value is not a number";
        return false;
    }
    if (attribute.minimum && number < *attribute.minimum) {
        number = *attribute.minimum;
    }
    // Applied after the minimum, so the maximum wins if the two limits contradict each other.
    if (attribute.maximum && number > *attribute.maximum) {
        number = *attribute.maximum;
    }
    if (attribute.kind == AttributeKind::Enum) {
        // Enum values are held to the 16-bit signed range, and fractions are cut toward zero: 2.7
        // becomes 2 and -2.7 becomes -2.
        number = std::trunc(std::fmax(-32768.0, std::fmin(32767.0, number)));
    } else if (attribute.numericType == MFnNumericData::kBoolean) {
        number = number != 0.0 ? 1.0 : 0.0;
    } else if (attribute.numericType == MFnNumericData::kFloat) {
        // The round trip through float drops the digits a float cannot hold, so the stored double
        // equals what a float reader gets back.
        number = static_cast<double>(static_cast<float>(number));
    } else {
        double low = 0;
        double high = 0;
        if (integerRange(attribute.numericType, low, high)) {
            // Clamping comes before truncation: for kByte, 300.7 becomes 255 and 3.9 becomes 3.
            // Types without an integer range skip this step and keep the number as it is.
            number = std::trunc(std::fmax(low, std::fmin(high, number)));
        }
    }
    converted = number;
    return true;
}

bool dataFits(const Attribute& attribute, const MObject& data, std::string& reason) {
    if (data.isNull()) {
        return true; // clears the value
    }
    if (!data.hasFn(MFn::kData)) {
        reason = "the object is not a data object";
        return false;
    }
    switch (attribute.dataType) {
    case MFnData::kAny:
        return true;
    case MFnData::kMesh:
        if (data.hasFn(MFn::kMeshData)) {
            return true;
        }
        break;
    case MFnData::kPlugin: {
        const auto plugin = std::dynamic_pointer_cast<PluginDataObject>(data.object());
        // A plug-in object must actually carry data. An attribute whose pluginDataId is 0 accepts
        // any plug-in type; otherwise the type ids must be equal.
        if (plugin != nullptr && plugin->data != nullptr &&
            (attribute.pluginDataId.id() == 0 || plugin->data->typeId() == attribute.pluginDataId)) {
            return true;
        }
        break;
    }
    default:
        // Data types this host does not model in detail accept any data object.
        return true;
    }
    // Reached only through the breaks above, when mesh or plug-in data was expected and something
    // else arrived.
    reason = std::string("expected ") + describeValueType(attribute) + " data, got " + data.apiTypeStr();
    return false;
}

} // namespace

// On success converted holds the value to store; on failure it is left untouched and reason says
// why. Callers should therefore read reason only after a false return.
bool convertForAttribute(const Attribute& attribute, const Value& value, Value& converted,
                         std::string& reason) {
    if (attribute.kind == AttributeKind::Message) {
        reason = "a message attribute holds no value";
        return false;
    }
    if (attribute.isCompound()) {
        reason = "a compound attribute is set through its children";
        return false;
    }
    if (attribute.isNumberLeaf()) {
        if (const double* number = std::get_if<double>(&value)) {
            return convertNumber(attribute, *number, converted, reason);
        }
        reason = "expected a number";
        return false;
    }
    if (attribute.holdsMatrix()) {
        if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
            converted = *matrix;
            return true;
        }
        // A matrix may also arrive wrapped in a data object. It is unwrapped here, so the stored
        // value is a plain MMatrix in both cases; strings below are treated alike.
        if (const MObject* data = std::get_if<MObject>(&value)) {
            if (const auto matrixData = std::dynamic_pointer_cast<MatrixDataObject>(data->object())) {
                converted = matrixData->matrix;
                return true;
            }
        }
        reason = "expected a matrix";
        return false;
    }
    if (attribute.holdsString()) {
        if (const MString* text = std::get_if<MString>(&value)) {
            converted = *text;
            return true;
        }
        if (const MObject* data = std::get_if<MObject>(&value)) {
            if (const auto stringData = std::dynamic_pointer_cast<StringDataObject>(data->object())) {
                converted = stringData->text;
                return true;
            }
        }
        reason = "expected a string";
        return false;
    }
    // Typed attributes that hold neither a matrix nor a string take a data object. A null one
    // passes dataFits() and is stored as null.
    if (const MObject* data = std::get_if<MObject>(&value)) {
        if (!dataFits(attribute, *data, reason)) {
            return false;
        }
        converted = *data;
        return true;
    }
    reason = std::string("expected ") + describeValueType(attribute) + " data";
    return false;
}

// The rules are symmetric, so swapping source and destination gives the same answer.
bool areConnectionCompatible(const Attribute& source, const Attribute& destination) {
    if (source.kind == AttributeKind::Message || destination.kind == AttributeKind::Message) {
        return source.kind == destination.kind;
    }
    if (source.isCompound() || destination.isCompound()) {
        // Compounds are matched child by child in order, ignoring names. Three numbers connect to
        // three other numbers, but not to two numbers and a string.
        if (!source.isCompound() || !destination.isCompound() ||
            source.children.size() != destination.children.size()) {
            return false;
        }
        for (std::size_t i = 0; i < source.children.size(); ++i) {
            if (!areConnectionCompatible(*source.children[i], *destination.children[i])) {
                return false;
            }
        }
        return true;
    }
    // Any number leaf connects to any other, whatever their numeric types or limits.
    if (source.isNumberLeaf() || destination.isNumberLeaf()) {
        return source.isNumberLeaf() && destination.isNumberLeaf();
    }
    if (source.holdsMatrix() || destination.holdsMatrix()) {
        return source.holdsMatrix() && destination.holdsMatrix();
    }
    // Both typed.
    if (source.dataType == MFnData::kAny || destination.dataType == MFnData::kAny) {
        return true;
    }
    if (source.dataType != destination.dataType) {
        return false;
    }
    // Equal data types suffice except for plug-in data, where the type ids must match too unless
    // one side leaves its id at 0.
    return source.dataType != MFnData::kPlugin || source.pluginDataId.id() == 0 ||
           destination.pluginDataId.id() == 0 || source.pluginDataId == destination.pluginDataId;
}

// Supplies the type names used in the refusal texts above, so changing a word here changes those
// messages.
std::string describeValueType(const Attribute& attribute) {
    switch (attribute.kind) {
    case AttributeKind::Message:
        return "message";
    case AttributeKind::Compound:
        return "compound";
    case AttributeKind::Matrix:
        return "matrix";
    case AttributeKind::Enum:
        return "enum";
    case AttributeKind::Numeric:
        switch (attribute.numericType) {
        case MFnNumericData::kBoolean:
            return "bool";
        case MFnNumericData::kByte:
            return "byte";
        case MFnNumericData::kChar:
            return "char";
        case MFnNumericData::kShort:
            return "short";
        case MFnNumericData::kLong:
            return "int";
        case MFnNumericData::kInt64:
            return "int64";
        case MFnNumericData::kFloat:
            return "float";
        case MFnNumericData::kDouble:
            return "double";
        case MFnNumericData::k2Double:
            return "double2";
        case MFnNumericData::k3Double:
            return "double3";
        case MFnNumericData::k2Float:
            return "float2";
        case MFnNumericData::k3Float:
            return "float3";
        case MFnNumericData::k2Long:
            return "int2";
        case MFnNumericData::k3Long:
            return "int3";
        // Numeric types without a name of their own get a general word, so the function returns
        // text for every input.
        default:
            return "numeric";
        }
    case AttributeKind::Typed:
        switch (attribute.dataType) {
        case MFnData::kString:
            return "string";
        case MFnData::kMatrix:
            return "matrix";
        case MFnData::kMesh:
            return "mesh";
        case MFnData::kPlugin:
            return "plug-in";
        case MFnData::kAny:
            return "any";
        default:
            return "typed";
        }
    }
    return "unknown";
}

} // namespace host
