// Function set of attributes: names and the flags that say how the host treats an attribute's
// values (stored in files, connectable, kept by the node itself, ...).
#pragma once

#include <maya/MFnBase.h>
#include <maya/MString.h>

namespace host {
class Attribute;
}

class HOSTAPI_EXPORT MFnAttribute : public MFnBase {
public:
    // What happens to an array element when its connection is broken.
    enum DisconnectBehavior { kDelete, kReset, kNothing };

    MFnAttribute() = default;
    explicit MFnAttribute(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kAttribute; }

    MString name(MStatus* status = nullptr) const;
    MString shortName(MStatus* status = nullptr) const;
    // The compound attribute this one is a child of, or a null object.
    MObject parent(MStatus* status = nullptr) const;

    bool isReadable(MStatus* status = nullptr) const;
    bool isWritable(MStatus* status = nullptr) const;
    bool isConnectable(MStatus* status = nullptr) const;
    bool isStorable(MStatus* status = nullptr) const;
    bool isCached(MStatus* status = nullptr) const;
    bool isArray(MStatus* status = nullptr) const;
    bool isKeyable(MStatus* status = nullptr) const;
    bool isHidden(MStatus* status = nullptr) const;
    bool isInternal(MStatus* status = nullptr) const;
    bool indexMatters(MStatus* status = nullptr) const;
    bool usesArrayDataBuilder(MStatus* status = nullptr) const;
    DisconnectBehavior disconnectBehavior(MStatus* status = nullptr) const;

    MStatus setReadable(bool flag);
    MStatus setWritable(bool flag);
    MStatus setConnectable(bool flag);
    MStatus setStorable(bool flag);
    MStatus setCached(bool flag);
    MStatus setArray(bool flag);
    MStatus setKeyable(bool flag);
    MStatus setHidden(bool flag);
    MStatus setInternal(bool flag);
    MStatus setIndexMatters(bool flag);
    MStatus setUsesArrayDataBuilder(bool flag);
    MStatus setDisconnectBehavior(DisconnectBehavior behavior);

protected:
    host::Attribute* hostAttribute() const;
    // Attaches the set to a new attribute object.
    MObject adopt(const std::shared_ptr<host::Attribute>& attribute, MStatus* status);
};
