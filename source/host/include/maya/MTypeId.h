// The unique numeric id of a node or data type, as registered with the host.
#pragma once

#include <maya/MTypes.h>

#include <iosfwd>

class MTypeId {
public:
    constexpr MTypeId() = default;
    constexpr explicit MTypeId(unsigned int id) : id_(id) {}
    // An id made of a registered 24-bit prefix and an 8-bit number within it.
    constexpr MTypeId(unsigned int prefix, unsigned int number) : id_((prefix << 8) | (number & 0xFFu)) {}

    constexpr unsigned int id() const { return id_; }

    constexpr bool operator==(const MTypeId& other) const { return id_ == other.id_; }
    constexpr bool operator!=(const MTypeId& other) const { return id_ != other.id_; }

private:
    unsigned int id_ = 0;
};

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MTypeId& typeId);
