/*
 * Checks and reads the typed values of scene file statements, and joins the gathered parts of a
 * mesh into flat arrays. A cursor walks the arguments of one value; each checker takes what its
 * type needs from it and stops at the first mismatch, with the reason left in the caller's error
 * string. Face lists go through one reader whether they are only checked or also kept, so both
 * uses accept the same input. Mesh assembly works on the kept lists afterwards: it makes sure
 * points and faces are complete, turns signed edges into vertices, and takes the points over last.
 */
#include "HostValues.h"

#include <host/values/NumberText.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {
namespace files {

namespace {

using script::Argument;

// Reads the arguments of one value in order, failing with what it expected.
class ArgumentCursor {
public:
    // Holds references to the arguments and the error string, so both must outlive the cursor.
    // `first` may lie at or past the end; the cursor then simply has nothing left.
    ArgumentCursor(const ArgumentList& args, std::size_t first, std::string& error)
        : args_(args), at_(first), error_(error) {}

    bool atEnd() const { return at_ >= args_.size(); }
    std::size_t remaining() const { return atEnd() ? 0 : args_.size() - at_; }
    const Argument* peek() const { return atEnd() ? nullptr : &args_[at_]; }

    // The result is false in every case, so that a check can end with `return cursor.fail(...)`.
    bool fail(const std::string& message) {
        error_ = message;
        return false;
    }

    bool number(double& value) {
        if (atEnd()) {
            return fail("too few values");
        }
        const Argument& argument = args_[at_];
        // Bare words are tried too, with parseNumberText deciding whether they are numbers, but a
        // quoted string is refused. An infinity or NaN fails even when its text parses. The cursor
        // moves on only after a number was accepted.
        const bool numeric = argument.kind == Argument::Kind::Number || argument.kind == Argument::Kind::Word;
        if (!numeric || !parseNumberText(argument.text, value) || !std::isfinite(value)) {
            return fail("expected a number, got '" + argument.text + "'");
        }
        ++at_;
        return true;
    }

    bool numbers(std::size_t count) {
        double ignored = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            if (!number(ignored)) {
                return false;
            }
        }
        return true;
    }

    bool integer(int& value) {
        double number = 0.0;
        if (!this->number(number)) {
            return false;
        }
        // The range is tested before the cast because converting a double outside the range of int
        // is undefined. 4.0 passes as 4, while 4.5 and 3000000000 are refused.
        if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max()) {
            return fail("expected an integer, got '" + formatDouble(number) + "'");
        }
        value = static_cast<int>(number);
        return true;
    }

    // A count of items of `perItem` arguments each, no more than the arguments left can back.
    bool count(std::size_t perItem, std::size_t& value, const char* what) {
        int number = 0;
        if (!integer(number)) {
            return false;
        }
        // The cursor is already past the count, so remaining() covers just the items and what
        // follows them. With 3 arguments per item and 7 left, a count of 2 needs 6 and passes, a
        // count of 3 needs 9 and fails. The product is made in double so that a huge count cannot
        // wrap around and slip through.
        if (number < 0 || static_cast<double>(number) * static_cast<double>(perItem) >
                              static_cast<double>(remaining())) {
            return fail(std::string(what) + " count " + std::to_string(number) +
                        " does not match the values given");
        }
        value = static_cast<std::size_t>(number);
        return true;
    }

    bool text() {
        if (atEnd()) {
            return fail("missing string");
        }
        const Argument& argument = args_[at_];
        if (argument.kind != Argument::Kind::String && argument.kind != Argument::Kind::Word) {
            return fail("expected a string, got '" + argument.text + "'");
        }
        ++at_;
        return true;
    }

    // A word, quoted or not.
    bool word(const char* expected) {
        // A mismatch leaves the error string alone, because this is a test and not a demand:
        // checkMatrix goes on to read plain numbers after it.
        if (atEnd() || args_[at_].text != expected ||
            (args_[at_].kind != Argument::Kind::String && args_[at_].kind != Argument::Kind::Word)) {
            return false;
        }
        ++at_;
        return true;
    }

    // Does not check for the end; callers must have looked at atEnd() or peek() first.
    const Argument& take() { return args_[at_++]; }

private:
    const ArgumentList& args_;
    std::size_t at_;
    std::string& error_;
};

// Numbers of each tuple type.
int tupleSize(const std::string& typeName) {
    static const std::map<std::string, int> sizes = {
        {"double2", 2}, {"double3", 3}, {"double4", 4}, {"float2", 2}, {"float3", 3},
        {"long2", 2},   {"long3", 3},   {"short2", 2},  {"short3", 3},
    };
    // 0 says the type is no tuple, and checkValueShape then tries the other kinds.
    const auto found = sizes.find(typeName);
    return found != sizes.end() ? found->second : 0;
}

// Arguments per item of each counted array type.
std::size_t arrayItemSize(const std::string& typeName) {
    if (typeName == "Int32Array" || typeName == "doubleArray" || typeName == "stringArray" ||
        typeName == "componentList") {
        return 1;
    }
    if (typeName == "vectorArray") {
        return 3;
    }
    if (typeName == "pointArray") {
        return 4;
    }
    // As with tupleSize, 0 means the type is not of this kind, so a new array type must return at
    // least 1.
    return 0;
}

// sx sy sz, rx ry rz, rotate order, tx ty tz, shear, scale pivot and its translation, rotate pivot and
// its translation, the rotate axis quaternion, the joint orient quaternion, the inverse parent scale,
// then whether scale is compensated.
constexpr std::size_t kXformNumbers = 3 + 3 + 1 + 3 + 3 + 3 + 3 + 3 + 3 + 4 + 4 + 3;

// After the word xform come the 36 numbers of kXformNumbers and one more for the scale
// compensation, 37 in all. Without the word the matrix is 16 plain numbers.
bool checkMatrix(ArgumentCursor& cursor) {
    if (cursor.word("xform")) {
        return cursor.numbers(kXformNumbers + 1);
    }
    return cursor.numbers(16);
}

bool checkCountedArray(ArgumentCursor& cursor, const std::string& typeName, std::size_t perItem) {
    std::size_t count = 0;
    if (!cursor.count(perItem, count, typeName.c_str())) {
        return false;
    }
    // A pointArray with count 2 reads 2 * 4 = 8 numbers. The two types that hold text have one
    // argument per item, so for them this is one string per round.
    for (std::size_t k = 0; k < count * perItem; ++k) {
        const bool ok = typeName == "stringArray" || typeName == "componentList" ? cursor.text()
                                                                                  : cursor.numbers(1);
        if (!ok) {
            return false;
        }
    }
    return true;
}

// degree spans form rational dimension, the knots (counted), the control points (counted), each of
// `dimension` numbers and a weight when rational.
bool checkNurbsCurve(ArgumentCursor& cursor) {
    int degree = 0;
    int spans = 0;
    int form = 0;
    double rational = 0.0;
    int dimension = 0;
    // The order of these reads is the order in the file. Degree, spans and form need only be
    // integers here; they are not compared with the knot or point counts.
    if (!cursor.integer(degree) || !cursor.integer(spans) || !cursor.integer(form) || !cursor.number(rational) ||
        !cursor.integer(dimension)) {
        return false;
    }
    if (dimension < 2 || dimension > 3) {
        return cursor.fail("nurbsCurve dimension " + std::to_string(dimension) + " is not 2 or 3");
    }
    std::size_t knots = 0;
    if (!cursor.count(1, knots, "knot") || !cursor.numbers(knots)) {
        return false;
    }
    // A rational curve in 3 dimensions has 3 + 1 = 4 numbers per control point, so 4 points take
    // 16 numbers; the same curve without weights takes 12.
    const std::size_t perPoint = static_cast<std::size_t>(dimension) + (rational != 0.0 ? 1 : 0);
    std::size_t points = 0;
    return cursor.count(perPoint, points, "control point") && cursor.numbers(points * perPoint);
}

bool checkAttributeAlias(ArgumentCursor& cursor) {
    const Argument* list = cursor.peek();
    // The whole alias list is a single array argument, so the pairs are counted among its elements
    // and the cursor moves by one at the end. An empty list passes.
    if (list == nullptr || list->kind != Argument::Kind::Array) {
        return cursor.fail("attributeAlias needs a list of names");
    }
    if (list->elements.size() % 2 != 0) {
        return cursor.fail("attributeAlias needs pairs of names");
    }
    for (const Argument& element : list->elements) {
        if (element.kind != Argument::Kind::String && element.kind != Argument::Kind::Word) {
            return cursor.fail("attributeAlias names must be strings");
        }
    }
    cursor.take();
    return true;
}

bool readIndexList(ArgumentCursor& cursor, std::vector<int>& values, const char* what) {
    std::size_t count = 0;
    if (!cursor.count(1, count, what)) {
        return false;
    }
    // count() has already limited the size to the arguments left, so a damaged count cannot ask
    // for a huge allocation. Callers reuse one vector: resizing and overwriting every element
    // leaves nothing of the previous list.
    values.resize(count);
    for (int& value : values) {
        if (!cursor.integer(value)) {
            return false;
        }
    }
    return true;
}

// Runs to the end of the arguments, so anything after the last entry has to be a valid entry as
// well. With `faces` null the value is only checked. The list is built in a local and handed over
// at the end, so a failure leaves the caller's faces as they were.
bool readPolyFaces(ArgumentCursor& cursor, unsigned int faceCount, HostFaceList* faces) {
    HostFaceList read;
    std::vector<int> list;
    while (!cursor.atEnd()) {
        const Argument& tag = cursor.take();
        if (tag.kind != Argument::Kind::Word) {
            return cursor.fail("expected a face entry (f, h, mf, mh, mu, mc), got '" + tag.text + "'");
        }
        if (tag.text == "f") {
            if (!readIndexList(cursor, list, "face edge")) {
                return false;
            }
            read.addFace(list);
            continue;
        }
        // Every entry other than f belongs to the face before it, so one must exist.
        if (read.size() == 0) {
            return cursor.fail("'" + tag.text + "' before the first face");
        }
        if (tag.text == "h") {
            // The hole is noted before its edges are read. The edges are checked but not stored;
            // what matters later is that UVs following them are not taken for the face's own.
            read.addHole();
            if (!readIndexList(cursor, list, "hole edge")) {
                return false;
            }
        } else if (tag.text == "mu") {
            int uvSet = 0;
            if (!cursor.integer(uvSet) || !readIndexList(cursor, list, "face UV")) {
                return false;
            }
            read.addUVs(uvSet, list);
        } else if (tag.text == "mc") {
            int colorSet = 0;
            // Colours, like the mf and mh data below, are read only to check them and to reach the
            // next entry.
            if (!cursor.integer(colorSet) || !readIndexList(cursor, list, "face colour")) {
                return false;
            }
        } else if (tag.text == "mf" || tag.text == "mh") {
            if (!readIndexList(cursor, list, "face data")) {
                return false;
            }
        } else {
            return cursor.fail("unknown face entry '" + tag.text + "'");
        }
    }
    if (read.size() != faceCount) {
        return cursor.fail(std::to_string(read.size()) + " faces given for " + std::to_string(faceCount) +
                           " face indices");
    }
    if (faces != nullptr) {
        *faces = std::move(read);
    }
    return true;
}

} // namespace

bool checkValueShape(const std::string& typeName, const ArgumentList& args, std::size_t first,
                     unsigned int elements, std::string& error) {
    ArgumentCursor cursor(args, first, error);
    // For plain numbers `elements` is not consulted: any count passes as long as each argument is
    // a number.
    if (typeName.empty()) {
        while (!cursor.atEnd()) {
            if (!cursor.numbers(1)) {
                return false;
            }
        }
        return true;
    }
    if (typeName == "polyFaces") {
        // Here `elements` is the number of faces, not of separate values, and the reader uses up
        // all arguments itself, so the loop and the check for leftovers below do not apply.
        return readPolyFaces(cursor, elements, nullptr);
    }
    const int tuple = tupleSize(typeName);
    const std::size_t perItem = arrayItemSize(typeName);
    const bool known = tuple > 0 || perItem > 0 || typeName == "matrix" || typeName == "string" ||
                       typeName == "nurbsCurve" || typeName == "attributeAlias";
    if (!known) {
        return true; // plug-in data and the host's other data types: kept as written
    }
    // The values stand one after another with nothing between them: two double3 values take
    // exactly 6 numbers, and a seventh is reported below as 1 too many. The last branch can only
    // be attributeAlias, because `known` has ruled out the rest; a type added to `known` needs its
    // own branch before it.
    for (unsigned int element = 0; element < elements; ++element) {
        bool ok = false;
        if (tuple > 0) {
            ok = cursor.numbers(static_cast<std::size_t>(tuple));
        } else if (perItem > 0) {
            ok = checkCountedArray(cursor, typeName, perItem);
        } else if (typeName == "matrix") {
            ok = checkMatrix(cursor);
        } else if (typeName == "string") {
            ok = cursor.text();
        } else if (typeName == "nurbsCurve") {
            ok = checkNurbsCurve(cursor);
        } else {
            ok = checkAttributeAlias(cursor);
        }
        if (!ok) {
            return false;
        }
    }
    if (!cursor.atEnd()) {
        return cursor.fail(std::to_string(cursor.remaining()) + " values too many for " +
                           std::to_string(elements) + " " + typeName + " value" + (elements == 1 ? "" : "s"));
    }
    return true;
}

void HostFaceList::addFace(const std::vector<int>& edges) {
    edges_.insert(edges_.end(), edges.begin(), edges.end());
    // The ends are running totals: faces of 4 and 3 edges give 4 and 7. A new face also ends any
    // hole, so the UVs that follow are its own.
    edgeEnds_.push_back(edges_.size());
    inHole_ = false;
}

bool HostFaceList::addHole() {
    if (size() == 0) {
        return false;
    }
    // A face with several holes is listed once. As holes only go to the last face, the list stays
    // sorted, which the binary search in hasHoles needs.
    if (facesWithHoles_.empty() || facesWithHoles_.back() != size() - 1) {
        facesWithHoles_.push_back(size() - 1);
    }
    inHole_ = true;
    return true;
}

bool HostFaceList::addUVs(int uvSet, const std::vector<int>& uvs) {
    if (size() == 0) {
        return false;
    }
    // UVs of a hole are dropped but still count as success, since the input is valid.
    if (inHole_) {
        return true;
    }
    SetUVs& set = uvSets_[uvSet];
    const std::size_t face = size() - 1;
    // Each face added here starts with an empty range at the current end of the values. If face 0
    // gave 4 UVs and face 2 is next, face 1 gets 4 to 4 and face 2 begins at 4.
    if (set.begins.size() <= face) {
        // The faces before it that gave no UVs in the set have none.
        set.begins.resize(face + 1, set.values.size());
        set.ends.resize(face + 1, set.values.size());
    }
    set.values.insert(set.values.end(), uvs.begin(), uvs.end());
    // A second call for the same face just moves its end. That works because only the last face
    // can grow, so its values are the last ones in the set.
    set.ends[face] = set.values.size();
    return true;
}

IndexSpan HostFaceList::edges(std::size_t face) const {
    // `face` must be below size(). With ends 4 and 7, face 1 begins at 4 and has 3 edges. The span
    // points into edges_, so adding another face may invalidate it.
    const std::size_t begin = face == 0 ? 0 : edgeEnds_[face - 1];
    return IndexSpan{edges_.data() + begin, edgeEnds_[face] - begin};
}

bool HostFaceList::hasHoles(std::size_t face) const {
    return !facesWithHoles_.empty() &&
           std::binary_search(facesWithHoles_.begin(), facesWithHoles_.end(), face);
}

IndexSpan HostFaceList::uvs(int uvSet, std::size_t face) const {
    const auto found = uvSets_.find(uvSet);
    // Ranges stop at the last face that gave UVs in the set, so a later face is past their end and
    // has none.
    if (found == uvSets_.end() || face >= found->second.begins.size()) {
        return IndexSpan{};
    }
    const SetUVs& set = found->second;
    return IndexSpan{set.values.data() + set.begins[face], set.ends[face] - set.begins[face]};
}

bool parsePolyFaces(const ArgumentList& args, std::size_t first, unsigned int faceCount, HostFaceList& faces,
                    std::string& error) {
    ArgumentCursor cursor(args, first, error);
    return readPolyFaces(cursor, faceCount, &faces);
}

namespace {

// The vertex a face-vertex starts at, walking edge `edge` (negative: backwards).
bool startVertex(const HostMeshParts& parts, int edge, int& vertex, std::string& error) {
    // Edge 2 starts at the first vertex of edge 2; -3 is edge 2 walked backwards and starts at its
    // second vertex. The sum is done in long long because negating the lowest int would overflow.
    const long long index = edge >= 0 ? edge : -static_cast<long long>(edge) - 1;
    const std::size_t edgeCount = parts.edges.size() / 2;
    if (index >= static_cast<long long>(edgeCount) || !parts.edgeGiven[static_cast<std::size_t>(index)]) {
        error = "face edge " + std::to_string(edge) + " is not an edge of the mesh";
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(index) * 2;
    vertex = edge >= 0 ? parts.edges[at] : parts.edges[at + 1];
    return true;
}

} // namespace

// `arrays` should come in empty, as the faces and UVs are appended to it. On failure it may hold
// part of the mesh, so callers should use it only when the result is true. pointGiven needs an
// entry per vertex and edgeGiven one per edge.
bool assembleHostMesh(HostMeshParts&& parts, MeshArrays& arrays, std::string& warning, std::string& error) {
    const std::size_t vertexCount = parts.points.size() / 3;
    for (std::size_t k = 0; k < vertexCount; ++k) {
        if (!parts.pointGiven[k]) {
            error = "vertex " + std::to_string(k) + " has no point";
            return false;
        }
    }
    // Checking all edge vertices up front means those startVertex returns can go into the connects
    // without another test.
    for (const int vertex : parts.edges) {
        if (vertex < 0 || static_cast<std::size_t>(vertex) >= vertexCount) {
            error = "edge vertex " + std::to_string(vertex) + " is out of range";
            return false;
        }
    }
    // The statement that gives each face: the last one that gave it.
    constexpr std::size_t missing = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> runOfFace(parts.faceCount, missing);
    std::size_t faceVertexCount = 0;
    for (std::size_t run = 0; run < parts.faceRuns.size(); ++run) {
        const auto& [first, faces] = parts.faceRuns[run];
        // Later runs overwrite earlier ones. If run 0 gives faces 0 to 9 and run 1 starts at 5
        // with 2 faces, faces 5 and 6 come from run 1 as its faces 0 and 1. Each run must end
        // within faceCount.
        std::fill(runOfFace.begin() + static_cast<long>(first),
                  runOfFace.begin() + static_cast<long>(first + faces.size()), run);
        // Faces given twice are counted twice, so this is an upper bound and serves only to
        // reserve space.
        faceVertexCount += faces.edgeCount();
    }
    const std::string* uvSetName = nullptr;
    const std::vector<float>* uvPoints = nullptr;
    if (!parts.uvSetNames.empty()) {
        // The map is sorted, so begin() is the named set with the lowest index. Its points are
        // looked up under that same index and may be absent, in which case the mesh gets no UVs.
        uvSetName = &parts.uvSetNames.begin()->second;
        const auto found = parts.uvSetPoints.find(parts.uvSetNames.begin()->first);
        uvPoints = found != parts.uvSetPoints.end() ? &found->second : nullptr;
    }
    const int uvSet = parts.uvSetNames.empty() ? 0 : static_cast<int>(parts.uvSetNames.begin()->first);
    bool allFacesHaveUvs = uvPoints != nullptr;
    bool holes = false;
    arrays.polygonCounts.reserve(parts.faceCount);
    arrays.polygonConnects.reserve(faceVertexCount);
    for (std::size_t index = 0; index < parts.faceCount; ++index) {
        if (runOfFace[index] == missing) {
            error = "face " + std::to_string(index) + " is missing";
            return false;
        }
        const auto& [first, faces] = parts.faceRuns[runOfFace[index]];
        const IndexSpan edges = faces.edges(index - first);
        holes = holes || faces.hasHoles(index - first);
        // UV ids are stored one per face-vertex with no counts of their own, so they must line up
        // with polygonConnects. A single face with a different number of UVs, or none, makes the
        // whole mesh go without.
        allFacesHaveUvs = allFacesHaveUvs && faces.uvs(uvSet, index - first).size == edges.size;
        arrays.polygonCounts.push_back(static_cast<int>(edges.size));
        for (const int edge : edges) {
            int vertex = 0;
            if (!startVertex(parts, edge, vertex, error)) {
                return false;
            }
            arrays.polygonConnects.push_back(vertex);
        }
    }
    if (allFacesHaveUvs && uvPoints != nullptr) {
        const std::size_t uvCount = uvPoints->size() / 2;
        arrays.u.reserve(uvCount);
        arrays.v.reserve(uvCount);
        for (std::size_t k = 0; k < uvCount; ++k) {
            arrays.u.push_back((*uvPoints)[2 * k]);
            arrays.v.push_back((*uvPoints)[2 * k + 1]);
        }
        arrays.uvIds.reserve(faceVertexCount);
        // Walks the faces in the same order as the loop above, so that the n-th UV id belongs to
        // the n-th face-vertex.
        for (std::size_t index = 0; index < parts.faceCount; ++index) {
            const auto& [first, faces] = parts.faceRuns[runOfFace[index]];
            for (const int uv : faces.uvs(uvSet, index - first)) {
                if (uv < 0 || static_cast<std::size_t>(uv) >= uvCount) {
                    error = "face UV " + std::to_string(uv) + " is out of range";
                    return false;
                }
                arrays.uvIds.push_back(uv);
            }
        }
    }
    // The name is kept even when the UVs themselves were left out.
    if (uvSetName != nullptr) {
        arrays.uvSetName = *uvSetName;
    }
    if (holes) {
        warning = "its faces are read without their holes (saved with them while the faces stay as read)";
    }
    // The points are moved only after the last check that can fail. The tweaks are then added as
    // offsets, so 1.5 with a tweak of 0.25 becomes 1.75; points beyond the end of the tweaks stay
    // as they are, and surplus tweaks are ignored.
    arrays.points = std::move(parts.points);
    for (std::size_t k = 0; k < parts.tweaks.size() && k < arrays.points.size(); ++k) {
        arrays.points[k] += parts.tweaks[k];
    }
    return true;
}

} // namespace files
} // namespace host
