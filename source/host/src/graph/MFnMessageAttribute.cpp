// The message attribute function set: attributes that carry no value, only connections.
#include <maya/MFnMessageAttribute.h>

#include <host/graph/Attribute.h>

#include "graph/AttributeNames.h"
#include "graph/StatusReport.h"

#include <memory>

namespace {

using host::Attribute;
using host::AttributeKind;
using host::report;
using host::validNames;

} // namespace

MFnMessageAttribute::MFnMessageAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnMessageAttribute::create(const MString& fullName, const MString& briefName, MStatus* status) {
    // Bad names are refused before the attribute is built, which leaves the set bound to its
    // earlier object.
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Message, fullName.str(), briefName.str());
    // A message attribute has no value that could be stored, so the flag is turned off here. It is
    // an ordinary flag and can still be changed through setStorable.
    attribute->storable = false;
    return adopt(attribute, status);
}
