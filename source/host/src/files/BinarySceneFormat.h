// The binary scene file (.mb): tagged, length-prefixed chunks.
//
//   file    "VLMB" (4 bytes), u32 format version, chunks; the last chunk is END and nothing follows.
//           Version 1 has the chunks below but KDOC and ATTR; version 2 adds KDOC, version 3 ATTR. A file
//           has the lowest version that holds its chunks, so that a reader of an older version still
//           opens every file that version could hold.
//   chunk   4-byte ASCII tag, u32 payload byte count, payload (exactly that many bytes)
//     HEAD  string host version, string application
//     RQPL  string plug-in name, string plug-in version             (one per required plug-in)
//     NODE  string type, string name, string DAG parent ("" for the world)
//     ATTR  string addAttr statements of an attribute added to the last NODE (and its children), as
//           a .ma file gives them; u8 flags (1: the KDOC chunk's node holds these statements in its
//           text, so a .ma written from the scene does not repeat them). Before the node's values.
//     VALU  string plug (".t", ".pm[2]"), value                       (of the last NODE)
//     NUMS  string plug of the first element, u32 count, count x f64  (consecutive elements)
//     ASIZ  string plug (".wl"), u32 size                            (skin cluster vertex count)
//     CONN  string source "node.plug", string destination "node.plug"
//     KDOC  the statements of the host-written .ma file the scene was opened from (KeptDocument.h),
//           at most once, after the last NODE:
//             u32 n, n x string header comment
//             u32 n, n x statement: u32 lines (at least 1), string each line, string of a byte per
//               line after the first (1 where the scene holds the value it set, else 0)
//             u32 n, n x node: i32 NODE it stands for (its order among the NODE chunks, -1 none),
//               u8 flags (1 opaque, 2 -s, 4 -ss), string type, name, -p text, i32 parent record (-1
//               none; an earlier record), string uuid, block, u32 createNode length in the block,
//               u32 n, n x string kept statement, u32 n, n x mesh statement: u32 offset, u32 length
//               in the block, u8 1 for points; u64 mesh shape hash, u64 mesh points hash,
//               string name at load ("" to write it again), i32 DAG parent at load (a NODE, -1
//               none, -2 the world), u64 values hash
//             u32 n, n x connection: string statement, u8 flags (1 made, 2 source in the scene,
//               4 destination in the scene), i32 source NODE, i32 destination NODE (-1 none),
//               string source plug, destination plug (".wm[0]", "" when not made), string source
//               node, source rest, destination node, destination rest, flags as read
//             u32 n, n x item: u8 kind (0 statement, 1 node, 2 connection), u32 index of its kind
//             u32 n, n x string required plug-in; f64 centimeters, f64 degrees per file unit
//             u32 n, n x (string node type, string plug-in)
//             u64 hash of the payload before it (hashBytes in KeptDocument.h): kept text is only
//               written back, never read into the scene, so damage to it shows only here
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
// The version of a file with a KDOC chunk; readers read every version from kFormatVersion to it.
constexpr std::uint32_t kKeptDocumentFormatVersion = 2;
// The version of a file with ATTR chunks.
constexpr std::uint32_t kDynamicAttributesFormatVersion = 3;
enum AttributeFlags : std::uint8_t { kAttributeInKeptText = 1 };

enum KeptNodeFlags : std::uint8_t { kOpaqueNode = 1, kSharedNode = 2, kSkipSelectNode = 4 };
enum KeptConnectionFlags : std::uint8_t { kMadeConnection = 1, kSourceInScene = 2, kDestinationInScene = 4 };
constexpr std::int32_t kNoNode = -1;
constexpr std::int32_t kWorldNode = -2;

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
