/*
 * Writes a layer manager's mesh, influences and layer stack to a JSON file, and builds a reference
 * mesh holder from such a file. An export goes to a temporary file beside the target, which takes
 * the target's name once it has been written and closed. An import parses the text, checks the
 * mesh and the layer ids, then builds the layers in a staged holder that the caller's holder
 * adopts as the last step. The ids must be checked before the building starts, because the builder
 * looks parents up without testing for a miss. Bad structure is reported by throwing through
 * Refusal, whereas text that does not parse gives an empty result.
 */
#include "core/tools/ImportExport.h"

#include "core/JsonSerialization.h"
#include "core/SkinClusterInfo.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/transfer/ReferenceMeshHolder.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ImportExport {

namespace {

using JsonSerialization::FileWriter;
using rapidjson::Value;

// Writes two flat arrays, three vertex indices per triangle and x, y, z per vertex in object
// space. The per-polygon triangle counts are not written, as readMesh works from the flat list
// alone.
template <typename Writer> void exportMesh(const MObject& mesh, Writer& writer) {
    MFnMesh meshFn(mesh);
    MIntArray triangleCounts;
    MIntArray triangleVertices;
    meshFn.getTriangles(triangleCounts, triangleVertices);
    MPointArray points;
    meshFn.getPoints(points, MSpace::kObject);

    writer.StartObject();
    writer.Key("triangles");
    writer.StartArray();
    for (unsigned int i = 0; i < triangleVertices.length(); i++) {
        writer.Uint(static_cast<unsigned int>(triangleVertices[i]));
    }
    writer.EndArray();
    writer.Key("vertPositions");
    writer.StartArray();
    for (unsigned int i = 0; i < points.length(); i++) {
        writer.Double(points[i].x);
        writer.Double(points[i].y);
        writer.Double(points[i].z);
    }
    writer.EndArray();
    writer.EndObject();
}

void writeFile(const SkinLayerManager& manager, std::ostream& out) {
    rapidjson::OStreamWrapper stream(out);
    FileWriter writer(stream);
    // Keeps an array on one line, so long weight and position lists do not take a line per number.
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    writer.StartObject();
    writer.Key("mesh");
    exportMesh(manager.getInputMesh(), writer);
    writer.Key("influences");
    std::vector<SkinClusterInfo::Influence> influences;
    // Without a skin cluster the list stays empty, but the member is still written: the import
    // refuses a file that lacks it.
    if (!manager.getSkinCluster().isNull()) {
        SkinClusterInfo(manager.getSkinCluster()).listInfluences(influences);
    }
    JsonSerialization::serializeInfluences(writer, influences);
    writer.Key("layers");
    writer.StartArray();
    // A manager without a root layer gives an empty "layers" array, which the import accepts as a
    // stack with no layers.
    if (manager.getRootLayer() != nullptr) {
        JsonSerialization::listLayersRecursive(writer, *manager.getRootLayer(),
                                               JsonSerialization::SERIALIZE_INFLUENCE_WEIGHTS |
                                                   JsonSerialization::SERIALIZE_MASK_AND_DQ);
    }
    writer.EndArray();
    writer.EndObject();
}

[[noreturn]] void exportFailed(const char* path, const std::string& reason) {
    throwStatusException(
        MString(("cannot export to \"" + std::string(path) + "\": " + reason).c_str()),
        MStatus(MStatus::kFailure));
}

// ---- import ----

// A refusal of the file: what was wrong, naming the member.
class Refusal {
public:
    explicit Refusal(const std::string& source) : source(source) {}

    // Being noreturn, a refusal ends the import, so the code after a failed check may rely on what
    // was checked.
    [[noreturn]] void operator()(const std::string& reason) const {
        throwStatusException(MString(("cannot import \"" + source + "\": " + reason).c_str()),
                             MStatus(MStatus::kInvalidParameter));
    }

private:
    std::string source;
};

std::string quoted(const std::string& member) {
    return "\"" + member + "\"";
}

// Looks up key in object, while name is the full path used in messages: key "triangles" goes with
// name "mesh.triangles". isKind is the Value test to apply, and kind is its wording in the
// refusal. The result refers into the document and is not a copy.
const Value& requireMember(const Value& object, const char* key, const std::string& name,
                           bool (Value::*isKind)() const, const char* kind, const Refusal& refuse) {
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd()) {
        refuse(quoted(name) + " is missing");
    }
    if (!(member->value.*isKind)()) {
        refuse(quoted(name) + " must be " + kind);
    }
    return member->value;
}

void readMesh(const Value& document, MDoubleArray& positions, MIntArray& triangles, const Refusal& refuse) {
    const Value& mesh = requireMember(document, "mesh", "mesh", &Value::IsObject, "an object", refuse);
    const Value& triangleArray =
        requireMember(mesh, "triangles", "mesh.triangles", &Value::IsArray, "an array", refuse);
    const Value& positionArray =
        requireMember(mesh, "vertPositions", "mesh.vertPositions", &Value::IsArray, "an array", refuse);
    if (!JsonSerialization::unserializeMayaArray<int>(triangleArray, triangles)) {
        refuse("\"mesh.triangles\" must hold only integers");
    }
    if (!JsonSerialization::unserializeMayaArray<double>(positionArray, positions)) {
        refuse("\"mesh.vertPositions\" must hold only numbers");
    }
    // Nine numbers make three vertices; ten would leave an incomplete one and are refused. The
    // division by three below relies on this.
    if (positions.length() % 3 != 0) {
        refuse("\"mesh.vertPositions\" holds " + std::to_string(positions.length()) +
               " numbers, not three per vertex");
    }
    if (triangles.length() % 3 != 0) {
        refuse("\"mesh.triangles\" holds " + std::to_string(triangles.length()) +
               " vertex indices, not three per triangle");
    }
    // Twelve numbers give a vertexCount of 4, so index 3 passes and index 4 is refused. The signed
    // type keeps the comparison with the int indices free of unsigned conversion.
    const long long vertexCount = positions.length() / 3;
    for (unsigned int i = 0; i < triangles.length(); i++) {
        if (triangles[i] < 0 || triangles[i] >= vertexCount) {
            refuse("\"mesh.triangles\" names vertex " + std::to_string(triangles[i]) + ", but the mesh has " +
                   std::to_string(vertexCount) + " vertices");
        }
    }
}

// One layer object's place in the file: its id and its parent's id (0 for the top of the stack).
struct LayerEntry {
    // Points into the parsed document, which must outlive the entries. It is not const because
    // buildLayers rewrites the object's "parentId".
    Value* object;
    int id;
    int parentId;
};

// Checks the ids of every layer object before anything is built: each id a positive integer used once,
// each "parentId" null, 0 or the id of a layer earlier in the file.
std::vector<LayerEntry> readLayerEntries(Value& layers, const Refusal& refuse) {
    std::vector<LayerEntry> entries;
    std::set<int> seen;
    for (rapidjson::SizeType i = 0; i < layers.Size(); i++) {
        const std::string name = "layers[" + std::to_string(i) + "]";
        Value& object = layers[i];
        if (!object.IsObject()) {
            refuse(quoted(name) + " must be an object");
        }
        const Value& id = requireMember(object, "id", name + ".id", &Value::IsInt, "an integer", refuse);
        if (id.GetInt() <= 0) {
            refuse(quoted(name + ".id") + " must be a positive integer");
        }
        // The layer's own id enters the set before its parent is checked, which is why the test
        // below must rule out a layer naming itself.
        if (!seen.insert(id.GetInt()).second) {
            refuse(quoted(name + ".id") + ": id " + std::to_string(id.GetInt()) + " is used twice");
        }
        // Looked up by hand, since requireMember accepts one kind of value and this member may be
        // an integer or null.
        const auto parent = object.FindMember("parentId");
        if (parent == object.MemberEnd()) {
            refuse(quoted(name + ".parentId") + " is missing");
        }
        if (!parent->value.IsNull() && !parent->value.IsInt()) {
            refuse(quoted(name + ".parentId") + " must be an integer or null");
        }
        const int parentId = parent->value.IsNull() ? 0 : parent->value.GetInt();
        // Requiring an earlier parent rules out cycles and lets buildLayers work in one pass. With
        // ids 1 then 2, layer 2 may name 1, but layer 1 may not name 2. Negative numbers fail too,
        // as the set holds positive ids.
        if (parentId != 0 && (parentId == id.GetInt() || seen.count(parentId) == 0)) {
            refuse(quoted(name + ".parentId") + ": " + std::to_string(parentId) +
                   " names no layer earlier in the file");
        }
        entries.push_back({&object, id.GetInt(), parentId});
    }
    return entries;
}

// Builds the layers in the staged manager, in file order, each as the last child of its parent.
void buildLayers(SkinLayerManager& manager, const std::vector<LayerEntry>& entries, const Refusal& refuse) {
    // Keyed by the id in the file, which can differ from the id the created layer reports.
    std::map<int, SkinLayer*> byFileId;
    for (std::size_t i = 0; i < entries.size(); i++) {
        const LayerEntry& entry = entries[i];
        // at() finds the parent because readLayerEntries has checked that it comes earlier in the
        // file.
        SkinLayer* parent = entry.parentId == 0 ? manager.getRootLayer() : byFileId.at(entry.parentId);
        // The layer may not get the file's id (ids below the manager's counter are taken as they come), so
        // the layer reader is given the parent's id in this stack, not the file's.
        (*entry.object)["parentId"].SetInt(parent == manager.getRootLayer() ? 0 : parent->getId());
        SkinLayer* layer = manager.createLayer(entry.id);
        std::string error;
        if (!JsonSerialization::unserializeLayer(*entry.object, *layer, &error)) {
            refuse(quoted("layers[" + std::to_string(i) + "]") + ": " + error);
        }
        // Appending in file order keeps siblings in the order the file lists them.
        layer->setParent(parent, LAYER_POSITION_LAST);
        byFileId[entry.id] = layer;
    }
}

// Replays the parsed array into a compact writer and returns it as an object with the single
// member "influences". The array's elements are passed on unchecked.
std::string influencesResult(const Value& influences) {
    return JsonSerialization::serializeAs<std::string>([&](JsonSerialization::CompactWriter& writer) {
        writer.StartObject();
        writer.Key("influences");
        influences.Accept(writer);
        writer.EndObject();
    });
}

} // namespace

// The temporary name extends the target path, so both lie in the same directory and the final
// rename can replace the target in one step. Until then an existing file at path keeps its
// contents.
void exportToJsonFile(const SkinLayerManager& manager, const char* path) {
    std::string temporary = std::string(path) + ".XXXXXX";
    // mkstemp replaces the X's in place, so temporary holds the real file name from here on.
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) {
        exportFailed(path, std::strerror(errno));
    }
    // mkstemp makes the file readable by its owner only; an export gets the permissions of any new file.
    const mode_t creationMask = umask(0);
    // umask returns the old mask only while setting a new one, so the mask is put back at once.
    // With a mask of 022 the file gets 0644.
    umask(creationMask);
    fchmod(descriptor, 0666 & ~creationMask);
    close(descriptor);

    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    bool written = false;
    try {
        if (out) {
            writeFile(manager, out);
            // Closing flushes the buffered output, so the stream must be tested afterwards: a full
            // disk may show up only here.
            out.close();
            written = !out.fail();
        }
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (!written) {
        std::remove(temporary.c_str());
        exportFailed(path, "the file could not be written");
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        // The reason is copied before the clean-up, because std::remove may change errno.
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        exportFailed(path, reason);
    }
}

std::string importJsonTextToReferenceMesh(ReferenceMeshHolder& holder, const char* text, std::size_t length,
                                          const std::string& source) {
    rapidjson::Document document;
    // Iteratively: deeply nested input must not overflow the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    // Unparsable text is reported by an empty string, not an exception, and the holder is
    // untouched. A successful import returns a JSON object, so the caller can tell the two apart.
    if (document.HasParseError()) {
        return std::string();
    }
    const Refusal refuse(source);
    if (!document.IsObject()) {
        refuse("the file must hold one JSON object");
    }
    MDoubleArray positions;
    MIntArray triangles;
    readMesh(document, positions, triangles, refuse);
    const Value& influences =
        requireMember(document, "influences", "influences", &Value::IsArray, "an array", refuse);
    requireMember(document, "layers", "layers", &Value::IsArray, "an array", refuse);
    // Fetched again because requireMember returns a const reference, and the layer objects are
    // modified while building.
    Value& layers = document.FindMember("layers")->value;
    const std::vector<LayerEntry> entries = readLayerEntries(layers, refuse);

    // Everything is built aside and adopted at the end: a refusal leaves the holder as it was.
    ReferenceMeshHolder staged;
    const MStatus status = staged.setMesh(positions, triangles);
    if (!status) {
        refuse("the mesh in \"mesh\" cannot be built (" + std::string(status.errorString().asChar()) + ")");
    }
    buildLayers(*staged.getManager(), entries, refuse);
    // Made before the adoption, so an exception here still leaves the caller's holder unchanged.
    std::string result = influencesResult(influences);
    holder.adopt(staged);
    return result;
}

std::string importJsonFileToReferenceMesh(ReferenceMeshHolder& holder, const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A file that could not be opened leaves the stream failed without end-of-file and is refused
    // here. An empty file passes and then fails to parse, giving the empty result.
    if (!in && !in.eof()) {
        throwStatusException(
            MString(
                ("cannot import \"" + std::string(path) + "\": the file cannot be read").c_str()),
            MStatus(MStatus::kFailure));
    }
    return importJsonTextToReferenceMesh(holder, text.data(), text.size(), path);
}

} // namespace ImportExport
