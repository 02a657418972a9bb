// Attributes: the host's side of the MObjects that MFnAttribute and its subclasses create. An
// attribute describes one named value slot of a node type (its kind, flags, default and, for
// compounds, its children); the values themselves live in each node.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Object.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace host {

class NodeType;

// One stored value: a number (every numeric type, bool and enum are kept as double, which holds
// each of them exactly), a matrix, a string or a data object (mesh data, plug-in data, ...).
// monostate means "no value" (a typed attribute without a default).
using Value = std::variant<std::monostate, double, MMatrix, MString, MObject>;

// A value held outside any node (the handle given to getInternalValue / setInternalValue).
struct LocalValue {
    Value value;
};

// An index slot of a plug that has not been chosen (an array plug, or an unresolved array ancestor).
constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

enum class AttributeKind { Numeric, Typed, Message, Compound, Matrix, Enum };

// What a number attribute measures when its values follow the scene's units: the host's length, angle
// and time attributes (doubleLinear, doubleAngle, time). None for plain numbers.
enum class AttributeUnit { None, Distance, Angle, Time };

// MFnAttribute::DisconnectBehavior, kept here so that the host side needs no function set.
enum class DisconnectBehavior { Delete = 0, Reset = 1, Nothing = 2 };

class HOST_EXPORT Attribute : public Object {
public:
    Attribute(AttributeKind kind, std::string longName, std::string shortName)
        : kind(kind), longName(std::move(longName)), shortName(std::move(shortName)) {}
    MFn::Type apiType() const override;

    bool isCompound() const { return kind == AttributeKind::Compound || !children.empty(); }
    // Holds a single value (no children).
    bool isLeaf() const { return !isCompound(); }
    bool isNumberLeaf() const {
        return isLeaf() && (kind == AttributeKind::Numeric || kind == AttributeKind::Enum);
    }
    bool holdsMatrix() const {
        return kind == AttributeKind::Matrix ||
               (kind == AttributeKind::Typed && dataType == MFnData::kMatrix);
    }
    bool holdsString() const { return kind == AttributeKind::Typed && dataType == MFnData::kString; }
    bool belongsToType() const { return owner != nullptr; }
    bool hasName(const std::string& name) const { return name == longName || name == shortName; }
    // The child with the given long or short name, or null.
    const Attribute* findChild(const std::string& name) const;
    // Whether this attribute is `other` or one of its descendants.
    bool isWithin(const Attribute* other) const;
    // Internal here or on a compound above: the node's implementation is asked first for the values.
    bool isInternal() const;

    AttributeKind kind;
    std::string longName;
    std::string shortName;
    MFnNumericData::Type numericType = MFnNumericData::kInvalid;
    AttributeUnit unit = AttributeUnit::None;
    MFnData::Type dataType = MFnData::kInvalid;
    MTypeId pluginDataId;

    bool storable = true;
    bool connectable = true;
    bool internal = false;
    bool keyable = false;
    bool readable = true;
    bool writable = true;
    bool hidden = false;
    bool array = false;
    bool usesArrayDataBuilder = false;
    bool indexMatters = true;
    bool cached = true;
    // Added to one node (addAttr, MFnDependencyNode::addAttribute) rather than declared by its type.
    bool dynamic = false;
    DisconnectBehavior disconnectBehavior = DisconnectBehavior::Nothing;

    Value defaultValue;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::vector<std::pair<std::string, short>> enumFields;

    std::vector<std::shared_ptr<Attribute>> children;
    Attribute* parent = nullptr;

    // Filled when the attribute joins a node type (MPxNode::addAttribute).
    const NodeType* owner = nullptr;
    int index = -1;      // position in the owner's list of all attributes
    int topIndex = -1;   // position among the top-level attributes, -1 for children
    int childIndex = -1; // position among the parent's children
    // From the top-level ancestor down to this attribute.
    std::vector<const Attribute*> chain;
    // Number of array attributes on the chain: the number of index slots of a plug.
    int arrayDepth = 0;
};

// The attribute behind an attribute MObject, or null.
HOST_EXPORT std::shared_ptr<Attribute> attributeOf(const MObject& object);

// Converts `value` to what an attribute of this kind stores (numbers to the attribute's numeric type,
// clamped to its limits; data objects of the matching type to their contents). Returns false, with a
// reason, when the value does not fit.
HOST_EXPORT bool convertForAttribute(const Attribute& attribute, const Value& value, Value& converted,
                                        std::string& reason);

// Whether a plug of attribute `source` may feed a plug of attribute `destination`.
HOST_EXPORT bool areConnectionCompatible(const Attribute& source, const Attribute& destination);

// "double", "matrix", "mesh", ...: how the value of an attribute is described in messages.
HOST_EXPORT std::string describeValueType(const Attribute& attribute);

} // namespace host
