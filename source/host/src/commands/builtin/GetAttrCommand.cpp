// getAttr PLUG [-type] [-size]: the plug's value, typed: an int, bool or double for a number (as the
// attribute's numeric type), a double array for numeric tuples, matrices and arrays of numbers, a
// string, or the value's setAttr tokens for mesh and plug-in data. Reading evaluates the plug (an
// out-of-date output is computed, a connected input pulled). -type gives the value's type name and
// -size the number of elements of an array plug (1 for a plug that is not an array).
#include "SceneCommands.h"

#include <host/commands/Commands.h>
#include <host/commands/ValueText.h>
#include <maya/MDoubleArray.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

namespace host::commands {
namespace {

enum class NumberKind { Bool, Int, Double };

// The enum test comes first because an enum is recognised by its kind, not by its numericType.
// Numeric types the switch does not list, kFloat among them, come out as Double.
NumberKind numberKind(const Attribute& attribute) {
    if (attribute.kind == AttributeKind::Enum) {
        return NumberKind::Int;
    }
    switch (attribute.numericType) {
    case MFnNumericData::kBoolean:
        return NumberKind::Bool;
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kLong:
        return NumberKind::Int;
    default:
        return NumberKind::Double;
    }
}

// Follows the same order of tests as numberKind but keeps apart what that one merges: a kShort and
// a kLong are both Int there, while here they are "short" and "long".
const char* numberTypeName(const Attribute& attribute) {
    if (attribute.kind == AttributeKind::Enum) {
        return "enum";
    }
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
        return "long";
    case MFnNumericData::kFloat:
        return "float";
    default:
        return "double";
    }
}

// Looks at the direct children only, and a single child that is not a number is enough to say no.
// A compound without children is no tuple either, so value() refuses it instead of returning an
// empty array.
bool isNumericTuple(const Attribute& attribute) {
    if (!attribute.isCompound() || attribute.children.empty()) {
        return false;
    }
    for (const auto& child : attribute.children) {
        if (!child->isNumberLeaf()) {
            return false;
        }
    }
    return true;
}

// A value that holds no double counts as 0.0. Callers that collect tuples and arrays thus still
// append one number per child or element, and the later ones keep their positions.
double numberOf(const Value& value) {
    const double* number = std::get_if<double>(&value);
    return number != nullptr ? *number : 0.0;
}

// doIt resolves the plug once and then hands it to one of three static helpers: typeOf for -type,
// arrayValues for an array plug, value for the rest. The helpers set the result themselves and
// keep nothing in the object, and the command overrides no undo methods because it only reports.
class GetAttrCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-typ", "-type");
        syntax.addFlag("-s", "-size");
        syntax.addFlag("-sl", "-silent");
        syntax.addFlag("-t", "-time", MSyntax::kDouble);
        // Exactly one object is asked for, and doIt relies on that when it takes front() of the
        // names without looking at their number.
        syntax.setObjectType(MSyntax::kStringObjects, 1, 1);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        const std::string plugText = arguments.objectNames().front();
        PlugRef plug;
        std::string error;
        if (!resolvePlug(plugText, plug, error)) {
            return fail(error, MStatus::kInvalidParameter);
        }
        const std::string name = plugName(plug);
        // A child below an array that was given no index stands for no single value, so this is
        // settled before -size, -type or a read uses the path.
        if (!plug.path.ancestorsResolved()) {
            return fail("getAttr: '" + name + "' needs an index for each array above it",
                        MStatus::kInvalidParameter);
        }
        // -size is looked at before -type, so it decides the result when both are given. The count
        // is of existing elements, not the highest index plus one: an array with elements 0 and 5
        // gives 2.
        if (arguments.isFlagSet("-size")) {
            setResult(plug.path.isArray() ? static_cast<int>(plug.node->existingIndices(plug.path).size())
                                          : 1);
            return MStatus::kSuccess;
        }
        if (arguments.isFlagSet("-type")) {
            return typeOf(plug);
        }
        // Array plugs have to leave here, because value() reads the path as that of a single
        // element.
        if (plug.path.isArray()) {
            return arrayValues(plug, name);
        }
        return value(plug, name);
    }

private:
    static MStatus typeOf(const PlugRef& plug) {
        const Attribute& attribute = *plug.path.attribute;
        // The array test goes first since the attribute also describes the single element: an
        // array of doubles would otherwise be reported as "double".
        if (plug.path.isArray()) {
            setResult(MString("TdataCompound"));
        } else if (attribute.isNumberLeaf()) {
            setResult(MString(numberTypeName(attribute)));
        } else if (attribute.isCompound() && !isNumericTuple(attribute)) {
            setResult(MString("TdataCompound"));
        } else if (attribute.kind == AttributeKind::Message) {
            setResult(MString("message"));
        } else {
            // Only a leaf has its value read, as the type name may depend on what the plug holds.
            // For a numeric tuple, which also ends up here, the children are not read.
            const Value value = attribute.isLeaf() ? plug.node->readValue(plug.path) : Value();
            setResult(MString(valueTypeName(attribute, value)));
        }
        return MStatus::kSuccess;
    }

    static MStatus arrayValues(const PlugRef& plug, const std::string& name) {
        const Attribute& attribute = *plug.path.attribute;
        // Each element has to give exactly one double for the flat result, so arrays whose
        // elements are anything but single numbers are turned away.
        if (!attribute.isNumberLeaf()) {
            return fail("getAttr: '" + name + "' is an array of " + describeValueType(attribute) +
                            "; read its elements by index",
                        MStatus::kInvalidParameter);
        }
        // The array is evaluated before its indices are listed, so that the list is the one that
        // holds after the computation.
        plug.node->evaluate(plug.path);
        MDoubleArray values;
        for (const unsigned int index : plug.node->existingIndices(plug.path)) {
            PlugPath element = plug.path;
            // The last index is the one of this array, and the indices of arrays above it stay as
            // they are in the copied path. The result holds values without their indices: elements
            // 2 and 7 come back as two neighbouring numbers.
            element.indices.back() = index;
            values.append(numberOf(plug.node->readValue(element)));
        }
        setResult(values);
        return MStatus::kSuccess;
    }

    static MStatus value(const PlugRef& plug, const std::string& name) {
        const Attribute& attribute = *plug.path.attribute;
        Node& node = *plug.node;
        if (attribute.kind == AttributeKind::Message) {
            return fail("getAttr: '" + name + "' is a message attribute and holds no value",
                        MStatus::kInvalidParameter);
        }
        // Tuples must be tested before the general compound case below, because each tuple is a
        // compound too and would be refused there.
        if (isNumericTuple(attribute)) {
            MDoubleArray values;
            for (const auto& child : attribute.children) {
                values.append(numberOf(node.readValue(plug.path.child(child.get()))));
            }
            setResult(values);
            return MStatus::kSuccess;
        }
        if (attribute.isCompound()) {
            return fail("getAttr: '" + name + "' is a compound; read its children",
                        MStatus::kInvalidParameter);
        }
        // The plug is read once, and the branches below only inspect this value. Number leaves
        // come first, then the value's own alternative decides.
        const Value value = node.readValue(plug.path);
        if (attribute.isNumberLeaf()) {
            const double number = numberOf(value);
            switch (numberKind(attribute)) {
            case NumberKind::Bool:
                setResult(number != 0.0);
                break;
            case NumberKind::Int:
                // The cast drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2.
                setResult(static_cast<int>(number));
                break;
            case NumberKind::Double:
                setResult(number);
                break;
            }
            return MStatus::kSuccess;
        }
        if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
            MDoubleArray values;
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 4; ++column) {
                    // Row by row, so entry (row, column) lands at index row * 4 + column: (3, 1)
                    // is number 13 of the sixteen, counted from 0.
                    values.append((*matrix)(row, column));
                }
            }
            setResult(values);
            return MStatus::kSuccess;
        }
        if (const MString* text = std::get_if<MString>(&value)) {
            setResult(*text);
            return MStatus::kSuccess;
        }
        std::vector<std::string> items;
        std::string error;
        // A plug that holds nothing is a success without a result. This has to come before
        // plainValueTokens, which is meant for values that are there.
        if (std::holds_alternative<std::monostate>(value)) {
            return MStatus::kSuccess;
        }
        if (!plainValueTokens(attribute, value, items, error)) {
            return fail("getAttr: " + name + ": " + error);
        }
        MStringArray texts;
        for (const std::string& item : items) {
            texts.append(MString(item));
        }
        setResult(texts);
        return MStatus::kSuccess;
    }
};

} // namespace
} // namespace host::commands

using host::commands::GetAttrCommand;
HOST_BUILTIN_COMMAND(getAttr, GetAttrCommand);
