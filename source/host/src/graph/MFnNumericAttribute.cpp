// The numeric attribute function set: number attributes, numeric compounds (double3, point, color),
// their defaults and limits.
#include <maya/MFnNumericAttribute.h>

#include <host/graph/Attribute.h>

#include "graph/AttributeNames.h"
#include "graph/StatusReport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using host::Attribute;
using host::AttributeKind;
using host::report;
using host::validNames;

// Builds a single-number attribute and fits the default to its type. For kBoolean any nonzero
// number becomes 1.0, so 2.5 is kept as 1.0.
std::shared_ptr<Attribute> numericLeaf(const std::string& longName, const std::string& shortName,
                                       MFnNumericData::Type type, double defaultValue) {
    auto attribute = std::make_shared<Attribute>(AttributeKind::Numeric, longName, shortName);
    attribute->numericType = type;
    if (type == MFnNumericData::kBoolean) {
        defaultValue = defaultValue != 0.0 ? 1.0 : 0.0;
    } else if (type == MFnNumericData::kFloat) {
        // The trip through float drops digits that a float cannot hold, so the default equals what
        // a float would carry: 0.1 becomes about 0.1000000015.
        defaultValue = static_cast<double>(static_cast<float>(defaultValue));
    }
    attribute->defaultValue = defaultValue;
    return attribute;
}

} // namespace

MFnNumericAttribute::MFnNumericAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName,
                                    MFnNumericData::Type dataType, double defaultValue, MStatus* status) {
    const unsigned int count = MFnNumericData::componentCount(dataType);
    // A count of 0 means the type has no number components. More than 3 is refused because only
    // three suffixes exist below.
    if (!validNames(fullName, briefName) || count == 0 || count > 3) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    if (count == 1) {
        return adopt(numericLeaf(fullName.str(), briefName.str(), dataType, defaultValue), status);
    }
    // A tuple type made in one call gets children named after the parent with X, Y, Z.
    static const char* const suffixes[] = {"X", "Y", "Z"};
    auto attribute = std::make_shared<Attribute>(AttributeKind::Numeric, fullName.str(), briefName.str());
    attribute->numericType = dataType;
    for (unsigned int i = 0; i < count; ++i) {
        // For "size" and "sz" with k2Double this makes sizeX/szX and sizeY/szY, both of type
        // kDouble. Each child gets the same default.
        auto child = numericLeaf(fullName.str() + suffixes[i], briefName.str() + suffixes[i],
                                 MFnNumericData::componentType(dataType), defaultValue);
        // The back link is a raw pointer, while the parent shares ownership of the child.
        child->parent = attribute.get();
        attribute->children.push_back(child);
    }
    return adopt(attribute, status);
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName, const MObject& child1,
                                    const MObject& child2, const MObject& child3, MStatus* status) {
    std::vector<std::shared_ptr<Attribute>> children;
    for (const MObject* object : {&child1, &child2, &child3}) {
        // Compares addresses, so only the third argument may be null; a null first or second child
        // falls through to the check below and is refused.
        if (object->isNull() && object == &child3) {
            continue;
        }
        auto child = host::attributeOf(*object);
        // Each child must be a single number that is still free, since an attribute has just one
        // parent link.
        if (child == nullptr || !child->isNumberLeaf() || child->parent != nullptr ||
            child->belongsToType()) {
            report(status, MStatus::kInvalidParameter);
            return MObject();
        }
        children.push_back(child);
    }
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // At least two children are present here, because the first two were either added or ended the
    // call, so index 0 is valid.
    const MFnNumericData::Type component = children[0]->numericType;
    const bool same = std::all_of(children.begin(), children.end(),
                                  [&](const auto& child) { return child->numericType == component; });
    // kInvalid stands for no matching tuple and survives when the component types differ or have
    // no case below. Three kFloat children give k3Float and two give k2Float, while kFloat with
    // kDouble, or kBoolean children, are refused.
    MFnNumericData::Type tuple = MFnNumericData::kInvalid;
    if (same) {
        const bool three = children.size() == 3;
        switch (component) {
        case MFnNumericData::kDouble:
            tuple = three ? MFnNumericData::k3Double : MFnNumericData::k2Double;
            break;
        case MFnNumericData::kFloat:
            tuple = three ? MFnNumericData::k3Float : MFnNumericData::k2Float;
            break;
        case MFnNumericData::kLong:
            tuple = three ? MFnNumericData::k3Long : MFnNumericData::k2Long;
            break;
        case MFnNumericData::kShort:
            tuple = three ? MFnNumericData::k3Short : MFnNumericData::k2Short;
            break;
        default:
            break;
        }
    }
    // Tested before any child is linked, so a refused call leaves the children free for another
    // attempt.
    if (tuple == MFnNumericData::kInvalid) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Numeric, fullName.str(), briefName.str());
    attribute->numericType = tuple;
    for (const auto& child : children) {
        child->parent = attribute.get();
        attribute->children.push_back(child);
    }
    return adopt(attribute, status);
}

// A k3Double tuple whose children take the X, Y and Z suffixes from create, each with default 0.
MObject MFnNumericAttribute::createPoint(const MString& fullName, const MString& briefName, MStatus* status) {
    return create(fullName, briefName, MFnNumericData::k3Double, 0.0, status);
}

MObject MFnNumericAttribute::createColor(const MString& fullName, const MString& briefName, MStatus* status) {
    const MObject result = create(fullName, briefName, MFnNumericData::k3Float, 0.0, status);
    // After a failed create, object_ may still hold an earlier attribute. Testing result as well
    // keeps the renaming away from the children of that one.
    if (Attribute* a = hostAttribute(); a != nullptr && !result.isNull()) {
        static const char* const suffixes[] = {"R", "G", "B"};
        for (std::size_t i = 0; i < 3; ++i) {
            // create has just made exactly three children for k3Float, named with X, Y and Z; both
            // their names are replaced, so "tint" ends up with tintR, tintG and tintB.
            a->children[i]->longName = fullName.str() + suffixes[i];
            a->children[i]->shortName = briefName.str() + suffixes[i];
        }
    }
    return result;
}

// For a tuple this is the tuple type, such as k3Float, not the type of its components.
MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? a->numericType : MFnNumericData::kInvalid;
}

// Common path of the setDefault overloads. The count must fit the shape of the attribute: 1 for a
// leaf, otherwise the number of children. A mismatch is refused before anything is written, and
// values must point to at least count numbers.
MStatus MFnNumericAttribute::setDefaults(const double* values, unsigned int count) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    if (a->isLeaf()) {
        if (count != 1) {
            return MStatus::kInvalidParameter;
        }
        host::Value converted;
        std::string reason;
        // The plain number is stored first and replaced only if the conversion succeeds, so a
        // failed conversion keeps the plain number and the call still returns success.
        a->defaultValue = values[0];
        if (host::convertForAttribute(*a, values[0], converted, reason)) {
            a->defaultValue = converted;
        }
        return MStatus::kSuccess;
    }
    if (count != a->children.size()) {
        return MStatus::kInvalidParameter;
    }
    // The default of a tuple lives in its children, one number each in child order, which is where
    // the three-value getDefault reads it.
    for (unsigned int i = 0; i < count; ++i) {
        a->children[i]->defaultValue = values[i];
    }
    return MStatus::kSuccess;
}

// Booleans travel as 1.0 or 0.0, the same form numericLeaf gives them.
MStatus MFnNumericAttribute::setDefault(bool value) {
    const double v = value ? 1.0 : 0.0;
    return setDefaults(&v, 1);
}

MStatus MFnNumericAttribute::setDefault(int value) {
    const double v = value;
    return setDefaults(&v, 1);
}

// Widening a float to double is exact, so no digits change here.
MStatus MFnNumericAttribute::setDefault(float value) {
    const double v = value;
    return setDefaults(&v, 1);
}

MStatus MFnNumericAttribute::setDefault(double value) {
    return setDefaults(&value, 1);
}

// Fits only an attribute with two children; on a leaf or a three-part tuple setDefaults refuses
// the count.
MStatus MFnNumericAttribute::setDefault(double x, double y) {
    const double v[2] = {x, y};
    return setDefaults(v, 2);
}

MStatus MFnNumericAttribute::setDefault(double x, double y, double z) {
    const double v[3] = {x, y, z};
    return setDefaults(v, 3);
}

// Takes three floats, which widen to double without loss, and then follows the same path as the
// double version.
MStatus MFnNumericAttribute::setDefault(float x, float y, float z) {
    const double v[3] = {x, y, z};
    return setDefaults(v, 3);
}

MStatus MFnNumericAttribute::getDefault(double& value) const {
    const Attribute* a = hostAttribute();
    // Gives null for an unbound set and also for a default that is not a double, and value then
    // stays untouched.
    const double* number = a != nullptr ? std::get_if<double>(&a->defaultValue) : nullptr;
    if (number == nullptr) {
        return MStatus::kInvalidParameter;
    }
    value = *number;
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::getDefault(double& x, double& y, double& z) const {
    const Attribute* a = hostAttribute();
    // Needs exactly three children, so leaves and two-part tuples fail without writing to the
    // outputs.
    if (a == nullptr || a->children.size() != 3) {
        return MStatus::kInvalidParameter;
    }
    double* out[3] = {&x, &y, &z};
    for (std::size_t i = 0; i < 3; ++i) {
        // A child whose default is not a double reads as 0.0 and does not make the call fail.
        const double* number = std::get_if<double>(&a->children[i]->defaultValue);
        *out[i] = number != nullptr ? *number : 0.0;
    }
    return MStatus::kSuccess;
}

// The limit is recorded on the bound attribute itself and not passed down to the children of a
// tuple.
MStatus MFnNumericAttribute::setMin(double value) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    // Assigning fills the optional, so hasMin turns true from here on, even for a limit of 0.
    a->minimum = value;
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::setMax(double value) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    a->maximum = value;
    return MStatus::kSuccess;
}

// False with kSuccess means that no limit was set; false with kInvalidParameter means that no
// attribute is bound.
bool MFnNumericAttribute::hasMin(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr && a->minimum.has_value();
}

bool MFnNumericAttribute::hasMax(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr && a->maximum.has_value();
}

MStatus MFnNumericAttribute::getMin(double& value) const {
    const Attribute* a = hostAttribute();
    // The optional must be tested before it is read. A missing limit and an unbound set return the
    // same error and leave value alone, so hasMin is the way to tell them apart.
    if (a == nullptr || !a->minimum) {
        return MStatus::kInvalidParameter;
    }
    value = *a->minimum;
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::getMax(double& value) const {
    const Attribute* a = hostAttribute();
    // As in getMin, a limit that was never set counts as an error and not as some largest number.
    if (a == nullptr || !a->maximum) {
        return MStatus::kInvalidParameter;
    }
    value = *a->maximum;
    return MStatus::kSuccess;
}
