// Stream output of the geometric arrays, as "[a, b, c]" with each element in its own form.
#include <maya/MColor.h>
#include <maya/MColorArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MPointArray.h>
#include <maya/MTypeId.h>
#include <maya/MVectorArray.h>

#include <iomanip>
#include <ios>
#include <ostream>

namespace {

// Shared by the array operators below. The separator precedes every element but the first, so an
// empty array gives "[]" and one element gives no comma.
template <typename Array> std::ostream& writeArray(std::ostream& out, const Array& items) {
    out << '[';
    for (unsigned int i = 0; i < items.length(); ++i) {
        out << (i == 0 ? "" : ", ") << items[i];
    }
    return out << ']';
}

} // namespace

std::ostream& operator<<(std::ostream& out, const MPointArray& points) {
    return writeArray(out, points);
}
std::ostream& operator<<(std::ostream& out, const MFloatPointArray& items) {
    return writeArray(out, items);
}
std::ostream& operator<<(std::ostream& out, const MVectorArray& items) {
    return writeArray(out, items);
}
std::ostream& operator<<(std::ostream& out, const MFloatVectorArray& items) {
    return writeArray(out, items);
}
std::ostream& operator<<(std::ostream& out, const MColorArray& items) {
    return writeArray(out, items);
}

// Always writes four components with alpha last, using whatever number format the stream has set.
std::ostream& operator<<(std::ostream& out, const MColor& color) {
    return out << '[' << color.r << ", " << color.g << ", " << color.b << ", " << color.a << ']';
}

// Type ids are conventionally written in hexadecimal, as they are registered.
std::ostream& operator<<(std::ostream& out, const MTypeId& typeId) {
    // hex and the fill character stay set on a stream, so both are saved and restored; otherwise
    // the caller's next integer would print in hexadecimal.
    const std::ios_base::fmtflags flags = out.flags();
    const char fill = out.fill();
    // The width applies only to the next item, hence its place after the prefix: id 0x81 prints as
    // 0x00000081.
    out << "0x" << std::hex << std::setw(8) << std::setfill('0') << typeId.id();
    out.flags(flags);
    out.fill(fill);
    return out;
}
