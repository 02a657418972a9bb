// Plug text of scene files and the builder that readers feed.
#include "SceneFileModel.h"

#include <host/plugins/Plugins.h>
#include <host/values/MessageLog.h>
#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>
#include <host/skinning/SkinClusterNode.h>
#include <host/commands/ValueText.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace host {
namespace files {

// ---- plug text ----

void appendPlugText(std::string& out, const PlugRun& run) {
    // The attribute's chain runs from the top attribute down to the plug's own, and `slot` counts
    // just the array attributes met on the way, because a path stores one index per array and none
    // for the others. With short names wl and w, both arrays, indices {3, 0} and a count of 8, the
    // text becomes ".wl[3].w[0:7]".
    std::size_t slot = 0;
    const auto& chain = run.path.attribute->chain;
    // A 32-bit index has at most ten digits, and to_chars writes no terminator, so the text is
    // appended by its begin and end pointers.
    char digits[16];
    const auto appendIndex = [&](unsigned int index) {
        out.append(digits, std::to_chars(digits, digits + sizeof(digits), index).ptr);
    };
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const Attribute* attribute = chain[k];
        out += '.';
        out += attribute->shortName;
        if (!attribute->array) {
            continue;
        }
        // A path may hold fewer indices than its chain has arrays. A missing slot is treated like
        // kNoIndex, and that array is written without brackets.
        const unsigned int index = slot < run.path.indices.size() ? run.path.indices[slot] : kNoIndex;
        ++slot;
        if (index == kNoIndex) {
            continue;
        }
        out += '[';
        appendIndex(index);
        // Only the last attribute can carry the range, the same rule parsePlugText enforces when
        // reading. The end is inclusive: index 3 with count 5 gives "[3:7]".
        if (k + 1 == chain.size() && run.count > 1) {
            out += ':';
            appendIndex(index + run.count - 1);
        }
        out += ']';
    }
}

// For callers that want a string of their own; code that writes many plugs can append to one
// buffer with appendPlugText instead.
std::string plugText(const PlugRun& run) {
    std::string text;
    appendPlugText(text, run);
    return text;
}

// Gives "node.attr[2]" with the node's plain name, not a DAG path. The error messages here use it.
std::string plugText(const Node& node, const PlugPath& path) {
    return node.name() + plugText(PlugRun{path, 1});
}

namespace {

// Names, or names in namespaces ("rig:arm").
bool isValidNodeName(const std::string& name) {
    // Checks each part between colons on its own, so "rig:arm" passes when both "rig" and "arm"
    // are valid. A leading, trailing or doubled colon makes an empty part, which goes through the
    // same check.
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = name.find(':', start);
        const std::string part =
            name.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!Scene::isValidName(part)) {
            return false;
        }
        if (colon == std::string::npos) {
            return true;
        }
        start = colon + 1;
    }
}

bool parseIndex(const std::string& text, unsigned int& value) {
    if (text.empty()) {
        return false;
    }
    // from_chars takes no sign or leading space and reports overflow as an error; the pointer test
    // refuses trailing characters such as "3x". kNoIndex marks an unchosen slot throughout, so it
    // cannot also be a written index.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && value != kNoIndex;
}

// "name", "name[3]" or "name[3:7]".
bool splitPart(const std::string& part, std::string& name, std::string& first, std::string& last,
               bool& indexed) {
    // Only cuts the text; whether the pieces are numbers is left to parseIndex. Without brackets
    // `first` and `last` are not set, so callers must look at `indexed` before using them.
    const std::size_t open = part.find('[');
    indexed = open != std::string::npos;
    if (!indexed) {
        name = part;
        return !name.empty();
    }
    // A bracket at position 0 means there is no name, and anything after the closing bracket makes
    // the part bad.
    if (part.back() != ']' || open == 0) {
        return false;
    }
    name = part.substr(0, open);
    // For "name[3:7]" the bracket is at 4 and the size is 9, so three characters from 5 on are
    // taken: "3:7". Empty brackets give an empty string, which parseIndex refuses later.
    const std::string inside = part.substr(open + 1, part.size() - open - 2);
    const std::size_t colon = inside.find(':');
    first = inside.substr(0, colon);
    // A single index is a range of one, so the caller has one case to handle.
    last = colon == std::string::npos ? first : inside.substr(colon + 1);
    return true;
}

} // namespace

// Resolves plug text against a node type, one dotted part at a time, keeping one index per array
// passed. It accepts plugs with unchosen indices; callers that need a single element check for
// that themselves. `run.path` is set only on success, but `run.count` may have changed on failure.
bool parsePlugText(const NodeType& type, const std::string& text, PlugRun& run, std::string& error) {
    if (text.size() < 2 || text[0] != '.') {
        error = "bad plug '" + text + "': expected .attribute";
        return false;
    }
    std::vector<std::string> parts;
    std::size_t start = 1;
    // The test is <= so that a trailing dot still yields a last, empty part: ".a." splits into "a"
    // and "", and splitPart then refuses the empty one. With < the stray dot would pass unnoticed.
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string::npos ? text.size() : dot;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const Attribute* attribute = nullptr;
    std::vector<unsigned int> indices;
    run.count = 1;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::string name, first, last;
        bool indexed = false;
        if (!splitPart(parts[k], name, first, last, indexed)) {
            error = "bad plug '" + text + "'";
            return false;
        }
        // The first part may be any attribute the type finds by name, while later parts must be
        // children of the one before.
        const Attribute* next = attribute == nullptr ? type.findAttribute(name) : attribute->findChild(name);
        if (next == nullptr) {
            error = "no attribute '" + name + "' on node type '" + type.name + "'";
            return false;
        }
        // arrayDepth counts the attribute itself when it is an array, and its own index is pushed
        // further down, so that one is left out here. An array child inside one array has depth 2
        // and gets one kNoIndex for its ancestor; a top-level array gets none.
        if (attribute == nullptr) {
            // A child named directly: the array slots of its ancestors stay unchosen.
            indices.assign(static_cast<std::size_t>(next->arrayDepth - (next->array ? 1 : 0)), kNoIndex);
        }
        attribute = next;
        if (!attribute->array) {
            if (indexed) {
                error = "'" + name + "' of plug '" + text + "' is not an array";
                return false;
            }
            continue;
        }
        unsigned int index = kNoIndex;
        unsigned int lastIndex = kNoIndex;
        // Both ends must parse and the range must not run backwards, which also keeps the
        // subtraction for the count from wrapping below zero.
        if (indexed && (!parseIndex(first, index) || !parseIndex(last, lastIndex) || lastIndex < index)) {
            error = "bad index in plug '" + text + "'";
            return false;
        }
        // "[3:7]" gives a count of 5 starting at index 3. "[3:3]" is an ordinary single index and
        // is therefore allowed on inner attributes too.
        if (indexed && lastIndex != index) {
            if (k + 1 != parts.size()) {
                error = "a range is only allowed on the last attribute of plug '" + text + "'";
                return false;
            }
            run.count = lastIndex - index + 1;
        }
        // An array written without brackets pushes kNoIndex, which keeps the indices in step with
        // the arrays of the chain.
        indices.push_back(index);
    }
    run.path = PlugPath(attribute, std::move(indices));
    return true;
}

// ---- plug shapes ----

bool PlugShapeCache::find(const NodeType& type, std::string_view text, PlugRun& run) {
    // The split is stored in members even when the lookup misses, since remember() relies on it.
    // The cache holds one entry: a type, a shape and the attribute it led to. It pays off when
    // neighbouring statements differ only in their indices, as ".wl[3].w[0:7]" and ".wl[4].w[0:5]"
    // do.
    split_ = splitIndices(text);
    // A miss is not an error. The caller then runs parsePlugText, which either resolves the text
    // or words the error message.
    if (!split_ || &type != cachedType_ || shape_ != cachedShape_ || !indicesAreUsable()) {
        return false;
    }
    run.path.attribute = cachedAttribute_;
    run.path.indices.assign(firsts_.begin(), firsts_.end());
    // Only the last index can be a range at this point, so its two ends give the count; a plug
    // without any index counts as one.
    run.count = firsts_.empty() ? 1 : lasts_.back() - firsts_.back() + 1;
    return true;
}

// Must follow the find() that missed on the same text, because the shape and indices compared and
// stored here are the ones that call left behind.
void PlugShapeCache::remember(const NodeType& type, const PlugRun& run) {
    // Only a plug whose indices are exactly those written in its brackets.
    if (split_ && run.path.indices == firsts_) {
        cachedType_ = &type;
        cachedShape_ = shape_;
        cachedAttribute_ = run.path.attribute;
    }
}

// Takes the numbers out of the text and leaves its shape: ".wl[3].w[0:7]" becomes ".wl[].w[:]"
// with firsts {3, 0} and lasts {3, 7}. The colon stays in the shape, so a range and a single index
// never share a cache entry.
bool PlugShapeCache::splitIndices(std::string_view text) {
    shape_.clear();
    firsts_.clear();
    lasts_.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    const auto readIndex = [&](unsigned int& index) {
        const auto result = std::from_chars(p, end, index);
        // The same limits as parseIndex, except that characters may follow the number; the bracket
        // check after it deals with those.
        if (result.ec != std::errc() || result.ptr == p || index == kNoIndex) {
            return false;
        }
        p = result.ptr;
        return true;
    };
    while (p != end) {
        const char c = *p++;
        shape_ += c;
        if (c != '[') {
            continue;
        }
        unsigned int first = 0;
        if (!readIndex(first)) {
            return false;
        }
        unsigned int last = first;
        if (p != end && *p == ':') {
            shape_ += ':';
            ++p;
            if (!readIndex(last)) {
                return false;
            }
        }
        // The bracket closes and ends the text or its part.
        if (p == end || *p != ']' || (p + 1 != end && p[1] != '.')) {
            return false;
        }
        firsts_.push_back(first);
        lasts_.push_back(last);
    }
    return true;
}

// A range must not run backwards, and only the last attribute may have one.
bool PlugShapeCache::indicesAreUsable() const {
    // A range on the last indexed attribute is refused when more parts follow: ".a[0:3].b" has the
    // shape ".a[:].b", which does not end in a bracket.
    if (!firsts_.empty() && lasts_.back() != firsts_.back() && shape_.back() != ']') {
        return false;
    }
    // Catches ranges that run backwards and ranges on any index before the last. The full parser
    // would refuse these as well, so a cache hit must not let them through.
    for (std::size_t k = 0; k < firsts_.size(); ++k) {
        if (lasts_[k] < firsts_[k] || (k + 1 < firsts_.size() && lasts_[k] != firsts_[k])) {
            return false;
        }
    }
    return true;
}

// ---- units ----

bool linearUnitSize(const std::string& name, double& centimeters) {
    // Unit names are matched exactly, in their short or long form. For an unknown name the output
    // is left as it was, so a caller can keep its current unit.
    static const std::map<std::string, double> sizes = {
        {"mm", 0.1},   {"millimeter", 0.1}, {"cm", 1.0},     {"centimeter", 1.0}, {"m", 100.0},
        {"meter", 100.0}, {"km", 1.0e5},    {"kilometer", 1.0e5}, {"in", 2.54}, {"inch", 2.54},
        {"ft", 30.48}, {"foot", 30.48},     {"yd", 91.44},   {"yard", 91.44},     {"mi", 160934.4},
        {"mile", 160934.4},
    };
    const auto found = sizes.find(name);
    if (found == sizes.end()) {
        return false;
    }
    centimeters = found->second;
    return true;
}

bool angleUnitSize(const std::string& name, double& degrees) {
    // Sizes are in degrees: a radian is about 57.296, and an "angMinute" is a sixtieth of a
    // degree, not a time.
    static const std::map<std::string, double> sizes = {
        {"deg", 1.0},          {"degree", 1.0},        {"rad", 180.0 / M_PI}, {"radian", 180.0 / M_PI},
        {"min", 1.0 / 60.0},   {"angMinute", 1.0 / 60.0}, {"sec", 1.0 / 3600.0}, {"angSecond", 1.0 / 3600.0},
    };
    const auto found = sizes.find(name);
    if (found == sizes.end()) {
        return false;
    }
    degrees = found->second;
    return true;
}

namespace {

enum class Measure { None, Length, Angle };

// Lengths besides the transforms': mesh points, a matrix's translation row (every matrix a file gives is
// a placement: a world matrix, a skin cluster's bind pre-matrices .pm[] and geometry matrix .gm, a
// joint's bind pose .bps, a bind pose's .wm[]), the primitives' sizes, the tweak's per-vertex offsets and
// attributes a file added as lengths (doubleLinear); angles besides the transforms': doubleAngle ones.
// Matrices in the "xform" form (a bind pose's .xm[]) are kept as text and written back as read, so
// their units never change.
Measure measureOf(const Node& node, const Attribute& attribute) {
    if (attribute.dataType == MFnData::kMesh && attribute.kind == AttributeKind::Typed) {
        return Measure::Length;
    }
    if (attribute.holdsMatrix()) {
        return Measure::Length;
    }
    // A length or angle attribute a file added, or a tuple of them (the time unit is kept, not used).
    const AttributeUnit unit = attribute.unit == AttributeUnit::None && !attribute.children.empty()
                                   ? attribute.children.front()->unit
                                   : attribute.unit;
    if (unit == AttributeUnit::Distance || unit == AttributeUnit::Angle) {
        return unit == AttributeUnit::Distance ? Measure::Length : Measure::Angle;
    }
    // A child of a tuple measures as its parent.
    const std::string& name = attribute.parent != nullptr ? attribute.parent->longName : attribute.longName;
    const NodeType& type = node.type();
    if (type.isA("polyPrimitive")) {
        static const std::set<std::string> sizes = {"width", "height", "depth", "radius"};
        return sizes.count(name) != 0 ? Measure::Length : Measure::None;
    }
    // The name is tested both as the attribute itself and as the parent, because for an axis the
    // tuple is the parent, while for the offset tuple the parent is the list around it.
    if (type.isA("tweak")) {
        // An offset (a tuple in a list) or one of its axes.
        const auto isOffset = [](const std::string& offset) {
            return offset == "vertex" || offset == "controlPoints";
        };
        return isOffset(attribute.longName) || isOffset(name) ? Measure::Length : Measure::None;
    }
    // From here on only names decide, so this test keeps a "translate" or "rotate" on some other
    // kind of node from being scaled.
    if (type.kind != NodeKind::Transform) {
        return Measure::None;
    }
    static const std::set<std::string> lengths = {"translate", "rotatePivot", "scalePivot", "rotatePivotTranslate",
                                                  "scalePivotTranslate"};
    static const std::set<std::string> angles = {"rotate", "jointOrient", "rotateAxis"};
    if (lengths.count(name) != 0) {
        return Measure::Length;
    }
    return angles.count(name) != 0 ? Measure::Angle : Measure::None;
}

} // namespace

Value convertUnits(const Node& node, const Attribute& attribute, const Value& value, const FileUnits& units,
                   bool toScene) {
    // Multiplies by the unit's size on the way into the scene and by its inverse on the way out.
    // In a file in inches a translate of 10 becomes 25.4 in the scene, and 25.4 is written as 10
    // again.
    const Measure measure = measureOf(node, attribute);
    const double size = measure == Measure::Length ? units.centimetersPerUnit
                        : measure == Measure::Angle ? units.degreesPerUnit
                                                    : 1.0;
    // Covers values that are neither length nor angle as well as units equal to the scene's, and
    // avoids copying a mesh for nothing.
    if (size == 1.0) {
        return value;
    }
    const double factor = toScene ? size : 1.0 / size;
    if (const double* number = std::get_if<double>(&value)) {
        return *number * factor;
    }
    if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
        MMatrix scaled = *matrix;
        // Only the first three entries of the translation row are lengths. The upper rows are
        // rotation and scale, which have no unit, and the last column must keep its values.
        for (unsigned int column = 0; column < 3; ++column) {
            scaled[3][column] *= factor;
        }
        return scaled;
    }
    const MObject* data = std::get_if<MObject>(&value);
    if (data == nullptr || data->isNull()) {
        return value;
    }
    if (const auto* numeric = dynamic_cast<const NumericDataObject*>(data->object().get())) {
        // The components are scaled in a copy, because the data object is held through a shared
        // pointer and others may be looking at the same one.
        auto scaled = std::make_shared<NumericDataObject>(*numeric);
        for (double& component : scaled->values) {
            component *= factor;
        }
        return MObject(scaled);
    }
    if (auto* mesh = dynamic_cast<MeshDataObject*>(data->object().get())) {
        const std::shared_ptr<const MeshGeometry> geometry = mesh->meshGeometry();
        if (geometry == nullptr) {
            return value;
        }
        // As with numeric data, the shared geometry is left alone: the points are scaled in a copy
        // and a new geometry is made from them.
        std::vector<float> points = geometry->pointArray();
        for (float& coordinate : points) {
            coordinate = static_cast<float>(coordinate * factor);
        }
        std::string error;
        auto moved = geometry->withPoints(std::move(points), &error);
        return moved != nullptr ? Value(MObject(std::make_shared<MeshDataObject>(std::move(moved)))) : value;
    }
    return value;
}

// ---- builder ----

bool SceneBuilder::require(const std::string& plugin, const std::string& version, std::string&) {
    // Every path returns true and the error parameter is unused: a plug-in that is refused, absent
    // or fails to load costs a warning, and reading goes on.
    if (plugin == "maya" || plugin.empty()) {
        return true;
    }
    const std::string named = "the required plug-in '" + plugin + "'" +
                              (version.empty() ? std::string() : " (" + version + ")");
    // A scene names the plug-ins it needs; they load from the plug-in path only. A file must not be
    // able to make the host load a module from a place of its choosing.
    const bool isName =
        plugin[0] != '.' && std::all_of(plugin.begin(), plugin.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        });
    if (!isName) {
        displayMessage(MessageKind::Warning, named + " is not a plug-in name; it is not loaded");
        return true;
    }
    PluginManager& plugins = PluginManager::instance();
    if (plugins.isLoaded(plugin)) {
        return true;
    }
    // Most plug-ins a file names are not needed to read it (renderers, exporters): one that is not in
    // the plug-in path is not looked for, so that its absence is a warning and not a load error.
    const std::string file = plugin.size() > 3 && plugin.compare(plugin.size() - 3, 3, ".so") == 0
                                 ? plugin
                                 : plugin + ".so";
    const bool present = std::any_of(plugins.searchPath().begin(), plugins.searchPath().end(),
                                     [&](const std::string& directory) {
                                         // With the error_code form a directory that is missing or
                                         // unreadable counts as not having the file, where the
                                         // other form would throw.
                                         std::error_code ignored;
                                         return std::filesystem::is_regular_file(directory + "/" + file,
                                                                                 ignored);
                                     });
    if (!present || !plugins.load(plugin)) {
        displayMessage(MessageKind::Warning,
                       named + " cannot be loaded; the nodes of its types are kept as they are");
    }
    return true;
}

// "|grp|:arm" and ":arm" both give "arm". Only a leading colon, the root namespace, is removed;
// "rig:arm" keeps its namespace.
std::string SceneBuilder::leafName(const std::string& nameOrPath) {
    const std::size_t bar = nameOrPath.find_last_of('|');
    std::string name = bar == std::string::npos ? nameOrPath : nameOrPath.substr(bar + 1);
    if (!name.empty() && name[0] == ':') {
        name.erase(0, 1);
    }
    return name;
}

// Looks up the last name only; the parents written in a path play no part in the search.
Node* SceneBuilder::findNode(const std::string& nameOrPath) const {
    return scene_.findNode(leafName(nameOrPath));
}

bool SceneBuilder::setCurrentNode(Node* node, std::string& error) {
    // The pending row belongs to the skin table of the node that is current until now, so it is
    // written before the switch. A null node is allowed, and resolvePlug then refuses values until
    // another node is set.
    if (!flushPendingRow(error)) {
        return false;
    }
    current_ = node;
    return true;
}

bool SceneBuilder::createNode(const std::string& typeName, const std::string& name, const std::string& parent,
                              std::string& error, bool otherNameOnClash) {
    // Makes the node, names it, adds it under its parent and makes it current. The current node
    // changes only when all of this succeeded, so after an error the previous node is still the
    // one that receives values.
    if (!flushPendingRow(error)) {
        return false;
    }
    if (!isValidNodeName(name)) {
        error = "bad node name '" + name + "'";
        return false;
    }
    if (scene_.findNode(name) != nullptr && !otherNameOnClash) {
        error = "a node named '" + name + "' exists already";
        return false;
    }
    Node* parentNode = nullptr;
    if (!parent.empty()) {
        parentNode = findNode(parent);
        if (parentNode == nullptr) {
            error = "unknown parent '" + parent + "' of node '" + name + "'";
            return false;
        }
    }
    const auto type = NodeRegistry::instance().find(typeName);
    if (type == nullptr || type->abstract) {
        error = "unknown node type '" + typeName + "'";
        return false;
    }
    MStatus status;
    const std::shared_ptr<Node> node = scene_.makeNode(typeName, &status);
    if (node == nullptr) {
        error = "cannot create a node of type '" + typeName + "'";
        return false;
    }
    node->setName(name);
    status = scene_.addNode(node, parentNode, nullptr);
    if (!status) {
        error = "cannot create '" + name + "'" +
                (status.errorString().length() > 0 ? ": " + status.errorString().str() : std::string());
        return false;
    }
    // The name is compared again after the node was added, since the scene has the last word on
    // it. With `otherNameOnClash` a different name is accepted, and the caller reads it from the
    // node.
    if (node->name() != name && !otherNameOnClash) {
        error = "node '" + name + "' was created as '" + node->name() + "'";
        return false;
    }
    current_ = node.get();
    return true;
}

bool SceneBuilder::resolvePlug(std::string_view text, PlugRun& run, std::string& error) {
    if (current_ == nullptr) {
        error = "a value before the first node";
        return false;
    }
    // Nearly identical plugs in a row are answered here without building a string or walking the
    // attributes.
    if (plugCache_.find(current_->type(), text, run)) {
        return true;
    }
    const std::string plug(text);
    if (!parsePlugText(current_->type(), plug, run, error)) {
        return false;
    }
    // A value needs one definite element, or a range of them on the last attribute. Since only
    // plugs that pass this test are remembered, a cache hit needs no such check.
    if (!run.path.ancestorsResolved() || run.path.isArray()) {
        error = "plug '" + plug + "' needs an index for each array";
        return false;
    }
    plugCache_.remember(current_->type(), run);
    return true;
}

bool SceneBuilder::setSkinWeight(SkinWeightTable& table, unsigned int vertex, unsigned int influence,
                                 double weight, std::string& error) {
    // Besides gathering the weight it notes the node for finish(); setSkinWeightRows calls
    // gatherSkinWeight directly and notes the node once for the whole block.
    if (!gatherSkinWeight(table, vertex, influence, weight, error)) {
        return false;
    }
    weightsChanged_.insert(current_);
    return true;
}

bool SceneBuilder::gatherSkinWeight(SkinWeightTable& table, unsigned int vertex, unsigned int influence,
                                    double weight, std::string& error) {
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with negative numbers; the second test refuses infinity.
    if (!(weight >= 0.0) || !std::isfinite(weight)) {
        error = "bad skin weight " + formatDouble(weight);
        return false;
    }
    // flushPendingRow grows the table to the vertex it is given, so this limit also bounds the
    // memory one stray index can claim.
    if (vertex >= sizeLimit_ || influence == kNoIndex) {
        error = "vertex " + std::to_string(vertex) + " is out of range";
        return false;
    }
    // Weights are collected while they belong to the same vertex of the same table. Given (5, 0,
    // 0.25), (5, 1, 0.75) and then a weight for vertex 6, row 5 is written in one go as influences
    // {0, 1} with weights {0.25, 0.75}.
    if (pendingTable_ != &table || pendingVertex_ != vertex) {
        if (!flushPendingRow(error)) {
            return false;
        }
        pendingTable_ = &table;
        pendingVertex_ = vertex;
    }
    // Zeros are not stored, but the vertex is pending all the same, so the table still grows to
    // hold a row that has nothing but zeros.
    if (weight != 0.0) {
        pendingInfluences_.push_back(influence);
        pendingWeights_.push_back(weight);
    }
    return true;
}

bool SceneBuilder::flushPendingRow(std::string& error) {
    // Anything that changes the current node, sets other values, sizes the table or connects plugs
    // calls this first, so that gathered weights land in the order the file gave them.
    if (pendingTable_ == nullptr) {
        return true;
    }
    SkinWeightTable& table = *pendingTable_;
    const unsigned int vertex = pendingVertex_;
    // Cleared before writing, so a row that fails is reported once and not tried again by the next
    // flush.
    pendingTable_ = nullptr;
    if (vertex >= table.numVertices()) {
        table.resize(vertex + 1);
    }
    MStatus status;
    // An empty row is filled in one call. When the file comes back to a vertex it has already
    // given weights for, the new ones are set one by one, which keeps the row's other influences.
    if (table.row(vertex).empty()) {
        status = table.setRow(vertex, pendingInfluences_.data(), pendingWeights_.data(),
                              static_cast<unsigned int>(pendingInfluences_.size()));
    } else {
        for (std::size_t k = 0; k < pendingInfluences_.size() && status; ++k) {
            status = table.setWeight(vertex, pendingInfluences_[k], pendingWeights_[k]);
        }
    }
    // Emptied before the status is looked at, so that the entries of a failed row cannot slip into
    // the next vertex's row.
    pendingInfluences_.clear();
    pendingWeights_.clear();
    if (!status) {
        error = "bad skin weights for vertex " + std::to_string(vertex) + " (an influence given twice?)";
        return false;
    }
    return true;
}

bool SceneBuilder::setValue(const PlugPath& path, const Value& value, std::string& error) {
    // Needs a current node. Skin weights and blend weights go straight into the node's own tables
    // instead of through the scene, which is also why finish() has to announce them; no unit
    // applies to them.
    const SkinClusterAttributes& skin = skinClusterAttributes();
    if (path.attribute == skin.weights || path.attribute == skin.blendWeights) {
        const double* number = std::get_if<double>(&value);
        if (SkinWeightTable* table = skinWeightsOf(*current_); table != nullptr && number != nullptr) {
            // The weights plug has two indices, the vertex first and the influence second: {5, 2}
            // is influence 2 of vertex 5.
            if (path.attribute == skin.weights) {
                return setSkinWeight(*table, path.indices[0], path.indices[1], *number, error);
            }
            std::vector<double>& blend = *blendWeightsOf(*current_);
            if (path.indices[0] >= sizeLimit_) {
                error = "vertex " + std::to_string(path.indices[0]) + " is out of range";
                return false;
            }
            // Vertices skipped over get 0.0: setting index 5 on a list of two makes it six long,
            // with 2 to 4 at zero.
            if (path.indices[0] >= blend.size()) {
                blend.resize(path.indices[0] + 1, 0.0);
            }
            blend[path.indices[0]] = *number;
            weightsChanged_.insert(current_);
            return true;
        }
    }
    if (!flushPendingRow(error)) {
        return false;
    }
    const MStatus status = scene_.setValue(
        *current_, path, units_.areTheScenes() ? value : convertUnits(*current_, *path.attribute, value, units_, true),
        nullptr);
    if (!status) {
        error = status.errorString().length() > 0 ? status.errorString().str()
                                                  : "cannot set '" + plugText(*current_, path) + "'";
        return false;
    }
    return true;
}

bool SceneBuilder::setSkinWeightRows(unsigned int first, const std::vector<int>& counts,
                                     const std::vector<unsigned int>& influences,
                                     const std::vector<double>& weights, std::string& error) {
    // Rows follow each other from vertex `first`, and `counts` says how many entries each takes
    // from the two flat lists. With first 10 and counts {2, 0, 1}, vertex 10 takes entries 0 and
    // 1, vertex 11 none, and vertex 12 entry 2. The caller must supply as many influences and
    // weights as the counts add up to.
    SkinWeightTable* table = current_ != nullptr ? skinWeightsOf(*current_) : nullptr;
    if (table == nullptr) {
        error = "skin weights of a node that is no skin cluster";
        return false;
    }
    if (counts.empty()) {
        return true;
    }
    // Summed in a wider type, because `first` plus the number of rows could wrap around in 32 bits
    // and look like a small, valid vertex.
    const unsigned long long last = static_cast<unsigned long long>(first) + counts.size() - 1;
    // A block that reaches too far is not refused here; the reservation is skipped, and
    // gatherSkinWeight reports the first vertex out of range that has an entry.
    if (last < sizeLimit_ && last < kNoIndex) {
        // The table grows once for the block, not by doubling while its rows arrive.
        table->reserve(std::max(table->numVertices(), static_cast<unsigned int>(last + 1)),
                       influences.size());
    }
    std::size_t at = 0;
    for (std::size_t row = 0; row < counts.size(); ++row) {
        const unsigned int vertex = first + static_cast<unsigned int>(row);
        for (int k = 0; k < counts[row]; ++k, ++at) {
            if (!gatherSkinWeight(*table, vertex, influences[at], weights[at], error)) {
                return false;
            }
        }
    }
    weightsChanged_.insert(current_);
    return true;
}

bool SceneBuilder::setArraySize(const PlugPath& path, unsigned int size, std::string& error) {
    // Written first, so that the size given here has the last word: a row still pending would
    // otherwise be written later and could grow the table again.
    if (!flushPendingRow(error)) {
        return false;
    }
    if (current_ == nullptr || path.attribute != skinClusterAttributes().weightList) {
        return true; // other arrays grow with their elements
    }
    SkinWeightTable* table = skinWeightsOf(*current_);
    if (table == nullptr) {
        return true;
    }
    if (size > sizeLimit_) {
        error = "array size " + std::to_string(size) + " is too large";
        return false;
    }
    table->resize(size);
    weightsChanged_.insert(current_);
    return true;
}

bool SceneBuilder::resolveConnectionPlug(const std::string& text, Node*& node, PlugPath& path,
                                         std::string& error) const {
    // The node's name ends at the first '.' after its last '|' (a DAG path's names have no dots).
    const std::size_t bar = text.find_last_of('|');
    // In "|grp|arm.tx" the last bar is at 4 and the dot at 8, which gives the node "|grp|arm" and
    // the plug ".tx". A dot at position 0 means that no node was named.
    const std::size_t dot = text.find('.', bar == std::string::npos ? 0 : bar);
    if (dot == std::string::npos || dot == 0) {
        error = "bad plug '" + text + "': expected node.attribute";
        return false;
    }
    node = findNode(text.substr(0, dot));
    if (node == nullptr) {
        error = "no node '" + text.substr(0, dot) + "'";
        return false;
    }
    return resolvePlugOf(*node, text.substr(dot), text, path, error);
}

bool SceneBuilder::resolvePlugOf(Node& node, const std::string& plug, const std::string& text, PlugPath& path,
                                 std::string& error) const {
    // Unlike resolvePlug this lets a whole array through, because connectPaths can still choose an
    // element of it. `text` is only used for the message.
    PlugRun run;
    if (!parsePlugText(node.type(), plug, run, error)) {
        return false;
    }
    if (run.count != 1) {
        error = "a range cannot be connected: '" + text + "'";
        return false;
    }
    path = run.path;
    return true;
}

bool SceneBuilder::connect(const std::string& source, const std::string& destination, std::string& error) {
    Connection made;
    return connect(source, destination, false, made, error);
}

bool SceneBuilder::connect(const std::string& source, const std::string& destination, bool nextAvailable,
                           Connection& made, std::string& error) {
    if (!flushPendingRow(error)) {
        return false;
    }
    Node* sourceNode = nullptr;
    Node* destinationNode = nullptr;
    PlugPath sourcePath;
    PlugPath destinationPath;
    if (!resolveConnectionPlug(source, sourceNode, sourcePath, error) ||
        !resolveConnectionPlug(destination, destinationNode, destinationPath, error)) {
        return false;
    }
    return connectPaths(*sourceNode, sourcePath, *destinationNode, destinationPath, nextAvailable, made, error);
}

// Takes the nodes themselves, so no name is looked up; this also works for nodes that go by
// another name in the scene than in the file. The plug texts start with their dot.
bool SceneBuilder::connect(Node& source, const std::string& sourcePlug, Node& destination,
                           const std::string& destinationPlug, bool nextAvailable, Connection& made,
                           std::string& error) {
    if (!flushPendingRow(error)) {
        return false;
    }
    PlugPath sourcePath;
    PlugPath destinationPath;
    if (!resolvePlugOf(source, sourcePlug, source.name() + sourcePlug, sourcePath, error) ||
        !resolvePlugOf(destination, destinationPlug, destination.name() + destinationPlug, destinationPath, error)) {
        return false;
    }
    return connectPaths(source, sourcePath, destination, destinationPath, nextAvailable, made, error);
}

bool SceneBuilder::connectPaths(Node& sourceNodeRef, PlugPath sourcePath, Node& destinationNodeRef,
                                PlugPath destinationPath, bool nextAvailable, Connection& made, std::string& error) {
    Node* sourceNode = &sourceNodeRef;
    Node* destinationNode = &destinationNodeRef;
    // A source array named without an index stands for its first element. The paths are taken by
    // value so that such choices can be filled in here.
    if (sourcePath.isArray() && sourcePath.ancestorsResolved()) {
        sourcePath.indices.back() = 0;
    }
    if (nextAvailable && destinationPath.isArray() && destinationPath.ancestorsResolved()) {
        // The first element that exists with no connection, or the one after the last.
        unsigned int next = 0;
        // A gap counts as free too: with elements 0, 1 and 3, of which 0 and 1 are connected, the
        // loop stops at 3 because 2 was expected, and 2 is taken. This counts on the indices
        // coming in rising order.
        for (const unsigned int index : destinationNode->existingIndices(destinationPath)) {
            PlugPath element = destinationPath;
            element.indices.back() = index;
            if (index != next || destinationNode->incomingCovering(element) == nullptr) {
                break;
            }
            ++next;
        }
        destinationPath.indices.back() = next;
    }
    const MStatus status =
        scene_.connect(*sourceNode, sourcePath, *destinationNode, destinationPath, nullptr);
    if (!status) {
        error = status.errorString().length() > 0
                    ? status.errorString().str()
                    : "cannot connect '" + plugText(*sourceNode, sourcePath) + "' to '" +
                          plugText(*destinationNode, destinationPath) + "'";
        return false;
    }
    // Reports the paths with the chosen indices, so the caller learns which element was used. On
    // failure `made` is left untouched.
    made = Connection{sourceNode, sourcePath, destinationNode, destinationPath};
    return true;
}

bool SceneBuilder::finish(std::string& error) {
    // Must be called once the last value is in: a row is otherwise only written when something
    // follows it, so the file's final skin row may still be waiting here.
    if (!flushPendingRow(error)) {
        return false;
    }
    // Each node hears of its new weights after all of them are in place, instead of once per
    // weight. The set holds plain pointers, so the nodes noted must still exist at this point.
    for (Node* node : weightsChanged_) {
        skinWeightsChanged(*node);
    }
    weightsChanged_.clear();
    return true;
}

} // namespace files
} // namespace host
