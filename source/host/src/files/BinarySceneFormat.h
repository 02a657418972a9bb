// The binary scene file (.mb): tagged, length-prefixed chunks.
//
//   file    "VLMB" (4 bytes), u32 format version (1), chunks; the last chunk is END and nothing follows
//   chunk   4-byte ASCII tag, u32 payload byte count, payload (exactly that many bytes)
//     HEAD  string host version, string application
//     RQPL  string plug-in name, string plug-in version             (one per required plug-in)
//     NODE  string type, string name, string DAG parent ("" for the world)
//     VALU  string plug (".t", ".pm[2]"), value                       (of the last NODE)
//     NUMS  string plug of the first element, u32 count, count x f64  (consecutive elements)
//     ASIZ  string plug (".wl"), u32 size                            (skin cluster vertex count)
//     CONN  string source "node.plug", string destination "node.plug"
//     END   empty
//   string  u32 byte count, bytes (UTF-8, no terminator)
//   value   u8 kind, then
//     1 number      f64
//     2 tuple       u8 n (1..4), n x f64
//     3 matrix      16 x f64, row by row
//     4 string      string
//     5 mesh        u32 V, 3V x f32 points; u32 F, F x i32 face sizes, (sum of sizes) x i32 face
//                   vertices; u32 U, U x f32 u, U x f32 v; u8 1 when face-vertex UV ids follow
//                   ((sum of sizes) x i32, -1 for faces without UVs), else 0; string UV set name
//     6 plug-in     string data type name, u32 n, n bytes: what the type's writeBinary wrote
// Every number is little-endian. Every count read is checked against the bytes left in its chunk
// before anything is allocated for it, so a damaged file fails with the offset of the bad field.
#pragma once

#include <cstdint>

namespace host {
namespace files {

constexpr char kMagic[4] = {'V', 'L', 'M', 'B'};
constexpr std::uint32_t kFormatVersion = 1;

enum ValueKind : std::uint8_t {
    kNumber = 1,
    kTuple = 2,
    kMatrixValue = 3,
    kStringValue = 4,
    kMeshValue = 5,
    kPluginValue = 6,
};

// Copying whole arrays is right where the host's byte order is the file's.
constexpr bool kLittleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

} // namespace files
} // namespace host
