/*
 * Translates between `addAttr` statements and the dynamic attributes of a node, in both
 * directions. On reading, the flags are parsed into a request, an attribute is created from it,
 * the optional switches are applied and the result is added to the node. A compound spans several
 * statements, so the reader holds it pending until its declared number of children has arrived.
 * Statements it cannot model are reported as kept instead of failing. On writing, an attribute and
 * its direct children become statements in the parent-first order that the reader depends on.
 */
#include "DynamicAttributes.h"

#include <host/values/MessageLog.h>
#include <host/values/NumberText.h>

#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>

#include <map>
#include <optional>
#include <set>

namespace host {
namespace files {

namespace {

using script::Argument;

// What one addAttr statement asks for.
struct AddAttrRequest {
    std::string longName;
    std::string shortName;
    std::string attributeType; // -at
    std::string dataType;      // -dt
    std::string parent;        // -p
    std::string enumNames;     // -en "a:b=4:c"
    // Zero unless `-nc` is given; parseRequest accepts whole numbers from 0 to 64. read uses it to
    // know when a compound is complete.
    unsigned int childCount = 0;
    bool multi = false;
    // Unset means the statement did not mention the switch, which differs from an explicit false:
    // applyFlags leaves the attribute's own setting alone when one of these is empty.
    std::optional<bool> keyable, hidden, indexMatters, readable, writable, storable;
    // An empty minimum or maximum means no limit is set. An empty default is taken as 0.0 in
    // makeAttribute.
    std::optional<double> minimum, maximum, defaultValue;
};

// The length, angle and time types: doubles whose values follow the file's units.
struct UnitType {
    const char* name;
    AttributeUnit unit;
};
// Searched in both directions: by name when reading and by unit when writing, so a new entry here
// also needs an entry in numberTypes to be created.
constexpr UnitType kUnitTypes[] = {{"doubleLinear", AttributeUnit::Distance},
                                   {"doubleAngle", AttributeUnit::Angle},
                                   {"time", AttributeUnit::Time}};

// A type outside the table, such as "float", gives None, which kindFlags later reads as "use the
// plain number type".
AttributeUnit unitOfType(const std::string& type) {
    for (const UnitType& unitType : kUnitTypes) {
        if (type == unitType.name) {
            return unitType.unit;
        }
    }
    return AttributeUnit::None;
}

// The type name of a unit other than None.
const char* nameOfUnit(AttributeUnit unit) {
    for (const UnitType& unitType : kUnitTypes) {
        if (unit == unitType.unit) {
            return unitType.name;
        }
    }
    return "";
}

// Number types by their -at names. Lengths, angles and times (doubleLinear, doubleAngle, time) are
// doubles with a unit.
const std::map<std::string, MFnNumericData::Type>& numberTypes() {
    // Built on first use and shared from then on, so the returned reference and iterators into it
    // stay valid. The three unit types map to plain doubles here; makeAttribute puts the unit back
    // afterwards.
    static const std::map<std::string, MFnNumericData::Type> types = {
        {"bool", MFnNumericData::kBoolean},       {"byte", MFnNumericData::kByte},
        {"char", MFnNumericData::kChar},          {"short", MFnNumericData::kShort},
        {"long", MFnNumericData::kLong},          {"float", MFnNumericData::kFloat},
        {"double", MFnNumericData::kDouble},      {"doubleLinear", MFnNumericData::kDouble},
        {"doubleAngle", MFnNumericData::kDouble}, {"time", MFnNumericData::kDouble},
    };
    return types;
}

// Compounds whose children come in statements of their own.
bool isCompoundType(const std::string& type) {
    // Tuples such as "double3" count as compounds because their components arrive as separate
    // child statements, just like the children of "compound".
    static const std::set<std::string> compounds = {"compound", "double2", "double3", "float2", "float3",
                                                    "long2",    "long3",   "short2",  "short3"};
    return compounds.count(type) != 0;
}

// Expects `k` on the flag and leaves it on the value, so the caller's loop then steps to the next
// flag. If the list ends or another flag follows, it fails with `k` unmoved, and the message can
// still name the flag.
bool readFlagValue(const ArgumentList& args, std::size_t& k, std::string& value, std::string& error) {
    if (k + 1 >= args.size() || args[k + 1].kind == Argument::Kind::Flag) {
        error = args[k].text + " needs a value";
        return false;
    }
    value = args[++k].text;
    return true;
}

// By the time the text is parsed, `k` has moved on to the value, so the message takes the flag's
// name from `k - 1`.
bool readNumber(const ArgumentList& args, std::size_t& k, double& number, std::string& error) {
    std::string text;
    if (!readFlagValue(args, k, text, error)) {
        return false;
    }
    if (!parseNumberText(text, number)) {
        error = args[k - 1].text + " needs a number, got '" + text + "'";
        return false;
    }
    return true;
}

// Any non-zero number means true. On failure the optional is left as it was.
bool readSwitch(const ArgumentList& args, std::size_t& k, std::optional<bool>& flag, std::string& error) {
    double number = 0.0;
    if (!readNumber(args, k, number, error)) {
        return false;
    }
    flag = number != 0.0;
    return true;
}

// Reads the statement's flags; `known` is false for a flag this reader does not know (the statement is
// then kept as text).
bool parseRequest(const ArgumentList& args, AddAttrRequest& request, bool& known, std::string& error) {
    known = true;
    // The helpers advance `k` past the value they take, so each turn of the loop should start on a
    // flag. Anything else found here is a stray argument and fails the statement.
    for (std::size_t k = 0; k < args.size(); ++k) {
        const Argument& arg = args[k];
        if (arg.kind != Argument::Kind::Flag) {
            error = "unexpected argument '" + arg.text + "'";
            return false;
        }
        const std::string& flag = arg.text;
        std::string ignored;
        double number = 0.0;
        std::optional<bool> ignoredSwitch;
        bool ok = true;
        if (flag == "-ln" || flag == "-longName") {
            ok = readFlagValue(args, k, request.longName, error);
        } else if (flag == "-sn" || flag == "-shortName") {
            ok = readFlagValue(args, k, request.shortName, error);
        } else if (flag == "-at" || flag == "-attributeType") {
            ok = readFlagValue(args, k, request.attributeType, error);
        } else if (flag == "-dt" || flag == "-dataType") {
            ok = readFlagValue(args, k, request.dataType, error);
        } else if (flag == "-p" || flag == "-parent") {
            ok = readFlagValue(args, k, request.parent, error);
        } else if (flag == "-en" || flag == "-enumName") {
            ok = readFlagValue(args, k, request.enumNames, error);
        } else if (flag == "-nn" || flag == "-niceName" || flag == "-fnn" || flag == "-familyNiceName") {
            // The value is read and dropped; it still has to be consumed, or the next turn would
            // meet it as an unexpected argument.
            ok = readFlagValue(args, k, ignored, error);
        } else if (flag == "-nc" || flag == "-numberOfChildren") {
            ok = readNumber(args, k, number, error);
            // The range is tested before the cast, because converting a negative double to
            // unsigned is undefined. The last comparison rejects fractions: 2.5 casts to 2, which
            // is not equal to 2.5.
            if (ok && !(number >= 0.0 && number <= 64.0 && number == static_cast<unsigned int>(number))) {
                error = "-nc needs a number of children";
                ok = false;
            }
            request.childCount = static_cast<unsigned int>(number);
        } else if (flag == "-min" || flag == "-minValue" || flag == "-max" || flag == "-maxValue" ||
                   flag == "-dv" || flag == "-defaultValue") {
            // The three value flags share one read, and the nested conditional picks the field
            // that receives the number.
            ok = readNumber(args, k, number, error);
            (flag == "-min" || flag == "-minValue"   ? request.minimum
             : flag == "-max" || flag == "-maxValue" ? request.maximum
                                                     : request.defaultValue) = number;
        } else if (flag == "-smn" || flag == "-softMinValue" || flag == "-smx" || flag == "-softMaxValue") {
            ok = readNumber(args, k, number, error); // soft limits only guide sliders
        } else if (flag == "-k" || flag == "-keyable") {
            ok = readSwitch(args, k, request.keyable, error);
        } else if (flag == "-h" || flag == "-hidden") {
            ok = readSwitch(args, k, request.hidden, error);
        } else if (flag == "-im" || flag == "-indexMatters") {
            ok = readSwitch(args, k, request.indexMatters, error);
        } else if (flag == "-r" || flag == "-readable") {
            ok = readSwitch(args, k, request.readable, error);
        } else if (flag == "-w" || flag == "-writable") {
            ok = readSwitch(args, k, request.writable, error);
        } else if (flag == "-s" || flag == "-storable") {
            ok = readSwitch(args, k, request.storable, error);
        } else if (flag == "-ci" || flag == "-cachedInternally" || flag == "-hnv" || flag == "-hasMinValue" ||
                   flag == "-hxv" || flag == "-hasMaxValue" || flag == "-hsn" || flag == "-hasSoftMinValue" ||
                   flag == "-hsx" || flag == "-hasSoftMaxValue") {
            // These switches are consumed but have no effect: whether a limit exists is decided by
            // the presence of `-min` or `-max` alone.
            ok = readSwitch(args, k, ignoredSwitch, error);
        } else if (flag == "-m" || flag == "-multi") {
            // This flag stands alone and takes no value, so `k` is not moved.
            request.multi = true;
        } else if (flag == "-uac" || flag == "-usedAsColor" || flag == "-uaf" || flag == "-usedAsFilename") {
            // Interface hints only.
        } else {
            // Parsing stops at once and reports success, leaving the request half filled. The
            // caller must check `known` before using any of it.
            known = false;
            return true;
        }
        if (!ok) {
            return false;
        }
    }
    if (request.longName.empty() && request.shortName.empty()) {
        error = "needs -ln or -sn";
        return false;
    }
    // After this step both names are filled, so later code can use either without testing for
    // empty.
    if (request.longName.empty()) {
        request.longName = request.shortName;
    } else if (request.shortName.empty()) {
        request.shortName = request.longName;
    }
    if (request.attributeType.empty() && request.dataType.empty()) {
        request.attributeType = "double"; // the host's default kind
    }
    return true;
}

// Enum fields from "a:b:c" or "a=2:b=5": without a value, a field takes the one after the last.
bool addEnumFields(MFnEnumAttribute& enumeration, const std::string& text) {
    // For "a:b=4:c" the fields become a=0, b=4 and c=5, since `next` is raised after each field
    // and replaced by an explicit value.
    short next = 0;
    std::size_t start = 0;
    // The test is `<=` so that the field after the last colon is still handled. When no colon is
    // left, `end` is the text's size, and `start = end + 1` then ends the loop. An empty text runs
    // once and adds nothing.
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        end = end == std::string::npos ? text.size() : end;
        std::string field = text.substr(start, end - start);
        const std::size_t equals = field.find('=');
        if (equals != std::string::npos) {
            double value = 0.0;
            // The range is that of a short, checked before the value is narrowed to one.
            if (!parseNumberText(field.substr(equals + 1), value) || value < -32768.0 || value > 32767.0) {
                return false;
            }
            next = static_cast<short>(value);
            field.erase(equals);
        }
        // An empty name adds no field but still uses up a number: "a::b" gives a=0 and b=2.
        if (!field.empty() && !enumeration.addField(MString(field.c_str()), next)) {
            return false;
        }
        ++next;
        start = end + 1;
    }
    return true;
}

// The attribute a statement describes, children aside; null for a kind this host does not model.
MObject makeAttribute(const AddAttrRequest& request, const std::vector<MObject>& children) {
    // The data type is looked at first, then number types, then the remaining kinds. `children`
    // matters only for compounds and tuples; read passes an empty list for a single child or a
    // plain attribute. A null result is not an error: callers turn it into a statement kept as
    // text.
    const MString longName(request.longName.c_str());
    const MString shortName(request.shortName.c_str());
    const double defaultValue = request.defaultValue.value_or(0.0);
    if (!request.dataType.empty()) {
        MFnTypedAttribute typed;
        if (request.dataType == "string") {
            return typed.create(longName, shortName, MFnData::kString);
        }
        if (request.dataType == "matrix") {
            return typed.create(longName, shortName, MFnData::kMatrix);
        }
        return MObject();
    }
    const std::string& type = request.attributeType;
    const auto number = numberTypes().find(type);
    if (number != numberTypes().end()) {
        MFnNumericAttribute numeric;
        const MObject made = numeric.create(longName, shortName, number->second, defaultValue);
        // The function set knows only the number type, so the unit is stored on the attribute
        // directly. For "time" this means a kDouble attribute with the unit Time.
        if (!made.isNull()) {
            attributeOf(made)->unit = unitOfType(type);
        }
        if (!made.isNull() && request.minimum) {
            numeric.setMin(*request.minimum);
        }
        if (!made.isNull() && request.maximum) {
            numeric.setMax(*request.maximum);
        }
        return made;
    }
    if (type == "enum") {
        MFnEnumAttribute enumeration;
        const MObject made = enumeration.create(longName, shortName, static_cast<short>(defaultValue));
        // One field that cannot be added discards the whole enum, so a partly filled one does not
        // reach the node.
        return !made.isNull() && addEnumFields(enumeration, request.enumNames) ? made : MObject();
    }
    if (type == "message") {
        MFnMessageAttribute message;
        return message.create(longName, shortName);
    }
    if (type == "matrix" || type == "fltMatrix") {
        MFnMatrixAttribute matrix;
        return matrix.create(longName, shortName,
                             type == "matrix" ? MFnMatrixAttribute::kDouble : MFnMatrixAttribute::kFloat);
    }
    if (type == "compound") {
        MFnCompoundAttribute compound;
        MObject made = compound.create(longName, shortName);
        // Children are added in the order of their statements. A single refused child makes the
        // whole result null.
        for (const MObject& child : children) {
            if (!compound.addChild(child)) {
                return MObject();
            }
        }
        return made;
    }
    // "compound" was handled above, so only the tuple types get here. With two children the null
    // object fills the third place, which is how this create call is told that there is no third
    // component.
    if (isCompoundType(type) && (children.size() == 2 || children.size() == 3)) {
        MFnNumericAttribute numeric;
        return numeric.create(longName, shortName, children[0], children[1],
                              children.size() == 3 ? children[2] : MObject::kNullObj);
    }
    return MObject();
}

// Runs after creation and before the attribute is attached to a node or a parent. The array
// setting is applied in every case because its request field is a plain bool; the others change
// only what the statement named.
void applyFlags(const AddAttrRequest& request, const MObject& made) {
    MFnAttribute attribute(made);
    attribute.setArray(request.multi);
    if (request.keyable) {
        attribute.setKeyable(*request.keyable);
    }
    if (request.hidden) {
        attribute.setHidden(*request.hidden);
    }
    if (request.indexMatters) {
        attribute.setIndexMatters(*request.indexMatters);
    }
    if (request.readable) {
        attribute.setReadable(*request.readable);
    }
    if (request.writable) {
        attribute.setWritable(*request.writable);
    }
    if (request.storable) {
        attribute.setStorable(*request.storable);
    }
}

// Makes the attribute the request (and its children) describe and adds it to the node.
bool addAttribute(Node& node, const AddAttrRequest& request, const std::vector<MObject>& children,
                  DynamicAttributeReader::Outcome& outcome, std::string& made, std::string& error) {
    // Has three endings: a null attribute returns true and leaves `outcome` as the caller set it,
    // a refusal by the node returns false with its error, and success sets Made and the long name.
    // Callers must therefore set `outcome` to Kept beforehand.
    const MObject attribute = makeAttribute(request, children);
    if (attribute.isNull()) {
        return true; // a kind this host does not make: kept as text
    }
    applyFlags(request, attribute);
    if (!node.addDynamicAttribute(attributeOf(attribute), error)) {
        return false;
    }
    outcome = DynamicAttributeReader::Outcome::Made;
    made = request.longName;
    return true;
}

} // namespace

// A compound whose children are still being read.
struct DynamicAttributeReader::Pending {
    AddAttrRequest request;
    std::vector<AddAttrRequest> childRequests;
    // Holds one entry per child statement read so far, in order. A child that could not be made is
    // stored as a null object, so the size still measures progress towards the declared count.
    std::vector<MObject> children;
    bool keep = false; // a child this host does not model: the whole compound stays text
};

// Defined here and not in the header because destroying the owned Pending needs its complete type,
// which exists only in this source file.
DynamicAttributeReader::DynamicAttributeReader() = default;
DynamicAttributeReader::~DynamicAttributeReader() = default;

// Returns false only for an error; otherwise `outcome` tells how the statement ended, and `made`
// is filled only with Made. A compound statement and its early children give Waiting, and the last
// child settles the whole group. For a "double3" with `-nc 3` the outcomes are Waiting, Waiting,
// Waiting and then Made if all goes well.
bool DynamicAttributeReader::read(Node& node, const ArgumentList& args, Outcome& outcome, std::string& made,
                                  std::string& error) {
    outcome = Outcome::Kept;
    AddAttrRequest request;
    bool known = true;
    if (!parseRequest(args, request, known, error)) {
        return false;
    }
    // Returns before the pending compound is touched, so a statement with an unknown flag neither
    // counts as a child nor ends the compound.
    if (!known) {
        return true;
    }
    if (!request.parent.empty()) {
        // `-p` may give the parent's long or short name. Only the compound being read is compared,
        // so a child naming some other attribute is kept too.
        if (pending_ == nullptr || !(pending_->request.longName == request.parent ||
                                     pending_->request.shortName == request.parent)) {
            return true; // the child of a compound kept as text
        }
        outcome = Outcome::Waiting;
        // A tuple's children are single numbers; a compound's may be anything but compounds.
        const bool fits = !isCompoundType(request.attributeType) &&
                          (pending_->request.attributeType == "compound" || !request.multi);
        const MObject child = fits ? makeAttribute(request, {}) : MObject();
        // One unusable child marks the whole compound, but the reader goes on collecting so that
        // the remaining child statements are still matched to it.
        if (child.isNull()) {
            pending_->keep = true;
        } else {
            applyFlags(request, child);
        }
        pending_->childRequests.push_back(request);
        pending_->children.push_back(child);
        // Counts this child as well: with three declared, the third makes the test 3 < 3 and falls
        // through to completion.
        if (pending_->children.size() < pending_->request.childCount) {
            return true;
        }
        // Ownership is moved out first, so `pending_` is empty on each of the returns below, even
        // if adding to the node fails. The next statement then starts afresh and endNode has
        // nothing to warn about.
        const std::unique_ptr<Pending> complete = std::move(pending_);
        if (complete->keep) {
            outcome = Outcome::Kept;
            return true;
        }
        // Replaces Waiting, because addAttribute leaves the outcome alone when the compound itself
        // cannot be made.
        outcome = Outcome::Kept;
        return addAttribute(node, complete->request, complete->children, outcome, made, error);
    }
    // A statement without a parent closes any compound still waiting, so a compound's children
    // must come before the next parentless statement.
    endNode();
    if (isCompoundType(request.attributeType)) {
        // Without a declared count there would be no child at which to call the compound complete,
        // so it is kept at once and not left pending.
        if (request.childCount == 0) {
            return true;
        }
        pending_ = std::make_unique<Pending>();
        pending_->request = request;
        outcome = Outcome::Waiting;
        return true;
    }
    return addAttribute(node, request, {}, outcome, made, error);
}

// Gives up an unfinished compound with a warning, for example "2 of its 3 children". The children
// made so far are dropped with it and do not reach the node. With nothing pending it does nothing,
// so repeated calls have no effect.
void DynamicAttributeReader::endNode() {
    if (pending_ == nullptr) {
        return;
    }
    displayMessage(MessageKind::Warning, "the attribute '" + pending_->request.longName + "' has " +
                                             std::to_string(pending_->children.size()) + " of its " +
                                             std::to_string(pending_->request.childCount) +
                                             " children: it is kept as it is read");
    pending_.reset();
}

// ---- writing ----

namespace {

// The tuple names are listed too, although numberTypes holds only single numbers. A type outside
// the list gives an empty name, which makes kindFlags return empty and keeps the attribute from
// being written.
std::string numberTypeName(MFnNumericData::Type type) {
    switch (type) {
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
    case MFnNumericData::kDouble:
        return "double";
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
    default:
        return std::string();
    }
}

// "-at \"bool\"", "-dt \"string\"", ...; empty for a kind no statement describes.
std::string kindFlags(const Attribute& attribute) {
    std::string type;
    const char* flag = "-at";
    switch (attribute.kind) {
    case AttributeKind::Numeric:
        // The unit is asked first because unit attributes store a plain double: going by the
        // number type would write "time" as "double" and lose the unit on the next read.
        type = attribute.unit != AttributeUnit::None ? nameOfUnit(attribute.unit)
                                                     : numberTypeName(attribute.numericType);
        break;
    case AttributeKind::Enum:
        type = "enum";
        break;
    case AttributeKind::Message:
        type = "message";
        break;
    case AttributeKind::Compound:
        type = "compound";
        break;
    case AttributeKind::Matrix:
        type = "matrix";
        break;
    case AttributeKind::Typed:
        flag = "-dt";
        type = attribute.dataType == MFnData::kString   ? "string"
               : attribute.dataType == MFnData::kMatrix ? "matrix"
                                                        : std::string();
        break;
    }
    // The empty string is the signal describable tests for, so no flag may be written without a
    // type after it.
    if (type.empty()) {
        return type;
    }
    std::string text = flag;
    text += ' ';
    appendQuoted(text, type);
    return text;
}

// Writes one statement for this attribute alone, and most flags only when they say something. A
// keyable bool named "on" with no default gives `addAttr -ci true -k true -sn "on" -ln "on" -at
// "bool";`. Callers check describable first, since an empty kind would leave the statement without
// a type.
void appendStatement(std::string& out, const Attribute& attribute) {
    out += "\taddAttr -ci true";
    if (attribute.array) {
        out += " -m";
    }
    if (attribute.keyable) {
        out += " -k true";
    }
    if (attribute.hidden) {
        out += " -h true";
    }
    if (!attribute.storable) {
        out += " -s false";
    }
    out += " -sn ";
    appendQuoted(out, attribute.shortName);
    out += " -ln ";
    appendQuoted(out, attribute.longName);
    if (attribute.minimum) {
        out += " -min ";
        appendDouble(out, *attribute.minimum);
    }
    if (attribute.maximum) {
        out += " -max ";
        appendDouble(out, *attribute.maximum);
    }
    // A default of zero is left out because makeAttribute assumes 0.0 when `-dv` is missing.
    // Non-leaf attributes are skipped, as their values belong to their children.
    if (const double* value = std::get_if<double>(&attribute.defaultValue);
        value != nullptr && *value != 0.0 && attribute.isLeaf()) {
        out += " -dv ";
        appendDouble(out, *value);
    }
    if (attribute.kind == AttributeKind::Enum) {
        std::string names;
        for (const auto& field : attribute.enumFields) {
            // Each field carries its value explicitly, so gaps and order survive: red 0 and blue 4
            // become "red=0:blue=4", which addEnumFields reads back to the same pairs.
            names += (names.empty() ? "" : ":") + field.first + "=" + std::to_string(field.second);
        }
        out += " -en ";
        appendQuoted(out, names);
    }
    out += ' ';
    out += kindFlags(attribute);
    if (attribute.isCompound()) {
        // This is the number of child statements read will wait for, so it must equal the number
        // written after the parent.
        out += " -nc ";
        appendInteger(out, static_cast<long long>(attribute.children.size()));
    }
    if (attribute.parent != nullptr) {
        out += " -p ";
        // The long name is one of the two names read compares with the pending compound.
        appendQuoted(out, attribute.parent->longName);
    }
    out += ";\n";
}

// All or nothing: one child without a type name rules out the whole attribute, since a parent
// written with fewer children than its `-nc` would not complete on reading. Compound children are
// refused as well, because only one level is written and read accepts no nested compounds.
bool describable(const Attribute& attribute) {
    if (kindFlags(attribute).empty()) {
        return false;
    }
    for (const auto& child : attribute.children) {
        if (!describable(*child) || child->isCompound()) {
            return false;
        }
    }
    return true;
}

} // namespace

// The parent's statement comes first, followed directly by its children in order; reading relies
// on that, because the parent opens the pending compound. An attribute that cannot be described
// gives an empty string and no partial output.
std::string addAttrStatements(const Attribute& attribute) {
    std::string out;
    if (!describable(attribute)) {
        return out;
    }
    appendStatement(out, attribute);
    for (const auto& child : attribute.children) {
        appendStatement(out, *child);
    }
    return out;
}

} // namespace files
} // namespace host
