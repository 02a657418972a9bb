/*
 * Keeps an ordered list of selected nodes and mesh components, filled from name patterns, objects
 * or DAG paths. Each add builds an Item and, save for components added with merging off, passes it
 * to addItem, which applies a merge strategy against the first entry with the same target. merge
 * feeds another list's entries through the same function. Component elements must be in ascending
 * order, since combine and hasItem walk them as sorted ranges. Entries of deleted nodes stay until
 * removeDeleted is called.
 */
#include <maya/MSelectionList.h>

#include <maya/MFnDagNode.h>


#include <host/graph/Component.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <string>

namespace {

// A transform's components are those of its mesh shape; a deformed mesh's transform also holds the
// intermediate input shape, which the host passes over.
bool extendToVisibleMesh(MDagPath& path) {
    if (path.hasFn(MFn::kMesh)) {
        return true;
    }
    unsigned int count = 0;
    path.numberOfShapesDirectlyBelow(count);
    for (unsigned int i = 0; i < count; ++i) {
        // Each try starts from a fresh copy, so path changes only when a visible mesh is found and
        // is left alone on failure.
        MDagPath shape = path;
        if (shape.extendToShapeDirectlyBelow(i) && shape.hasFn(MFn::kMesh) &&
            !MFnDagNode(shape).isIntermediateObject()) {
            path = shape;
            return true;
        }
    }
    return false;
}

using Item = MSelectionList::Item;

// Gives null when the object holds nothing or something other than a component;
// getSelectionStrings and hasItem use that to recognise whole-object entries.
std::shared_ptr<host::ComponentObject> componentOf(const MObject& object) {
    return std::dynamic_pointer_cast<host::ComponentObject>(object.object());
}

const char* componentKeyword(MFn::Type type) {
    switch (type) {
    case MFn::kMeshVertComponent:
        return "vtx";
    case MFn::kMeshEdgeComponent:
        return "e";
    case MFn::kMeshPolygonComponent:
        return "f";
    default:
        return nullptr;
    }
}

MStatus invalid(const std::string& pattern, const std::string& why) {
    return MStatus(MStatus::kInvalidParameter, MString("'" + pattern + "': " + why));
}

// "|a|b" (from the world down), "a|b" (the last nodes of a path) or "b".
host::Node* findDagOrNode(const std::string& name) {
    if (name.find('|') == std::string::npos) {
        return host::currentScene().findNode(name);
    }
    const bool absolute = name.front() == '|';
    std::vector<std::string> parts;
    std::size_t start = absolute ? 1 : 0;
    while (true) {
        const std::size_t bar = name.find('|', start);
        parts.push_back(name.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    host::Scene& scene = host::currentScene();
    // Only the last name is looked up; the names before it serve to check its ancestors. For a|b
    // the loop checks b, then its parent a.
    host::Node* const last = scene.findNode(parts.back());
    host::Node* node = last;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (node == nullptr || node == &scene.world() || node->name() != *part) {
            return nullptr;
        }
        node = node->dagParent();
    }
    // After the loop node is the parent of the first named part. For |a|b it must be the world or
    // nothing, while a|b may start anywhere in the hierarchy.
    const bool atTop = node == nullptr || node == &scene.world();
    return absolute && !atTop ? nullptr : last;
}

bool parseIndex(const std::string& text, int& value) {
    // Nine digits at most keep the value at or below 999999999, which fits an int, so stoi cannot
    // overflow or throw. Empty text, signs and spaces are refused.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return false;
    }
    value = std::stoi(text);
    return true;
}

// Parses "vtx[3]", "e[2:5]", "f[*]" against a mesh's element counts.
MStatus parseComponent(const std::string& pattern, const std::string& text, const host::MeshGeometry& mesh,
                       MObject& component) {
    const std::size_t open = text.find('[');
    // The find test comes first, so empty text, as from a name ending in a dot, never reaches
    // back().
    if (open == std::string::npos || text.back() != ']') {
        return invalid(pattern, "a component needs an index in brackets");
    }
    const std::string keyword = text.substr(0, open);
    // The closing bracket lies after the opening one here, so the length cannot wrap. For vtx[2:5]
    // the size is 8 and open is 3, which leaves 3 characters, 2:5.
    const std::string inside = text.substr(open + 1, text.size() - open - 2);
    MFn::Type type = MFn::kInvalid;
    int count = 0;
    if (keyword == "vtx") {
        type = MFn::kMeshVertComponent;
        count = mesh.vertexCount();
    } else if (keyword == "e") {
        type = MFn::kMeshEdgeComponent;
        count = mesh.edgeCount();
    } else if (keyword == "f") {
        type = MFn::kMeshPolygonComponent;
        count = mesh.faceCount();
    } else {
        return invalid(pattern, "unknown component '" + keyword + "'");
    }
    auto result = std::make_shared<host::ComponentObject>(type);
    if (inside == "*") {
        result->setComplete(count);
        component = MObject(result);
        return MStatus::kSuccess;
    }
    const std::size_t colon = inside.find(':');
    int first = 0;
    int last = 0;
    const bool parsed = colon == std::string::npos ? parseIndex(inside, first) && parseIndex(inside, last)
                                                   : parseIndex(inside.substr(0, colon), first) &&
                                                         parseIndex(inside.substr(colon + 1), last);
    if (!parsed || first > last) {
        return invalid(pattern, "bad index '" + inside + "'");
    }
    // Indices count from zero and last is the largest, so testing it alone covers the run: with 8
    // vertices, 7 passes and 8 is refused.
    if (last >= count) {
        return invalid(pattern, "index " + std::to_string(last) + " out of range (" + std::to_string(count) +
                                    " " + keyword + ")");
    }
    result->elements.reserve(static_cast<std::size_t>(last - first + 1));
    for (int element = first; element <= last; ++element) {
        result->elements.push_back(element);
    }
    component = MObject(result);
    return MStatus::kSuccess;
}

std::string nodeName(const Item& item) {
    if (item.isDag) {
        return item.path.partialPathName().str();
    }
    const auto node = host::nodeOf(item.node);
    return node != nullptr ? node->name() : std::string();
}

// Decides which entry a new item merges with. The DAG path is not compared, so two paths to one
// instanced node share an entry. A whole object and its components are separate targets, and so
// are vertices and faces of one mesh.
bool sameTarget(const Item& a, const Item& b) {
    return a.node == b.node && a.component.isNull() == b.component.isNull() &&
           (a.component.isNull() || a.component.apiType() == b.component.apiType());
}

// Elements of a and b combined: union, symmetric difference or a without b. Weights follow their
// element (the larger one where both have it) when either side carries weights.
std::shared_ptr<host::ComponentObject> combine(const host::ComponentObject& a, const host::ComponentObject& b,
                                               MSelectionList::MergeStrategy strategy) {
    auto result = std::make_shared<host::ComponentObject>(a.type);
    const bool weighted = !a.weights.empty() || !b.weights.empty();
    auto weightOf = [](const host::ComponentObject& c, std::size_t i) {
        return c.weights.empty() ? host::ComponentWeight() : c.weights[i];
    };
    auto keep = [&](int element, host::ComponentWeight weight) {
        result->elements.push_back(element);
        // Weights are either absent or parallel to elements, so once one side has them each kept
        // element gets one.
        if (weighted) {
            result->weights.push_back(weight);
        }
    };
    std::size_t i = 0;
    std::size_t j = 0;
    // Walks both ascending lists in step, taking the smaller head each time. With a = 1 3 5 and b
    // = 3 4, merging gives 1 3 4 5, toggling gives 1 4 5 and removal gives 1 5. In unsorted input
    // a shared element could go by unpaired.
    while (i < a.elements.size() || j < b.elements.size()) {
        const bool takeA = j == b.elements.size() || (i < a.elements.size() && a.elements[i] < b.elements[j]);
        const bool takeB = i == a.elements.size() || (j < b.elements.size() && b.elements[j] < a.elements[i]);
        if (takeA) {
            keep(a.elements[i], weightOf(a, i));
            ++i;
        } else if (takeB) {
            if (strategy != MSelectionList::kRemoveFromList) {
                keep(b.elements[j], weightOf(b, j));
            }
            ++j;
        } else {
            // Element in both: only merging keeps it. The influence is the larger of the two and
            // the rest of the weight comes from a.
            if (strategy == MSelectionList::kMergeNormal) {
                host::ComponentWeight weight = weightOf(a, i);
                weight.influence = std::max(weight.influence, weightOf(b, j).influence);
                keep(a.elements[i], weight);
            }
            ++i;
            ++j;
        }
    }
    // The complete mark survives only if nothing was lost: with a complete at 8, merging in
    // element 3 still gives 8, while removing it leaves 7 and the mark is not copied.
    if (a.completeCount >= 0 && static_cast<int>(result->elements.size()) == a.completeCount && !weighted) {
        result->completeCount = a.completeCount;
    }
    return result;
}

} // namespace

MStatus MSelectionList::add(const MString& pattern, bool /*searchChildNamespaces*/) {
    const std::string& text = pattern.str();
    const std::size_t dot = text.find('.');
    const std::string name = text.substr(0, dot);
    if (name.empty()) {
        return invalid(text, "no object name");
    }
    host::Node* const node = findDagOrNode(name);
    if (node == nullptr) {
        return MStatus(MStatus::kInvalidParameter, MString("No object matches name: " + name));
    }
    Item item;
    item.node = node->object();
    item.isDag = node->isDag();
    if (item.isDag) {
        item.path = MDagPath::getAPathTo(item.node);
    }
    if (dot == std::string::npos) {
        // A bare name selects the named node itself, so a transform stays a transform; only
        // component patterns move to the mesh below.
        return addItem(std::move(item), kMergeNormal);
    }
    if (!item.isDag || !extendToVisibleMesh(item.path)) {
        return invalid(text, "components need a mesh");
    }
    // Read again because the path may have moved from the transform to its shape, and sameTarget
    // compares nodes.
    item.node = item.path.node();
    const auto geometry = host::nodeOf(item.node)->meshGeometry();
    if (geometry == nullptr) {
        return invalid(text, "the mesh has no geometry");
    }
    const MStatus parsed = parseComponent(text, text.substr(dot + 1), *geometry, item.component);
    if (!parsed) {
        return parsed;
    }
    return addItem(std::move(item), kMergeNormal);
}

MStatus MSelectionList::add(const MObject& object, bool /*mergeWithExisting*/) {
    const auto node = host::nodeOf(object);
    if (node == nullptr || !node->inScene()) {
        return MStatus::kInvalidParameter;
    }
    Item item;
    item.node = object;
    item.isDag = node->isDag();
    if (item.isDag) {
        item.path = MDagPath::getAPathTo(object);
    }
    return addItem(std::move(item), kMergeNormal);
}

MStatus MSelectionList::add(const MDagPath& path, const MObject& component, bool mergeWithExisting) {
    if (!path.isValid() || path.length() == 0) {
        return MStatus::kInvalidParameter;
    }
    if (!component.isNull() && !component.hasFn(MFn::kComponent)) {
        return MStatus::kInvalidParameter;
    }
    Item item;
    item.path = path;
    item.isDag = true;
    item.component = component;
    // Components belong to the shape even when given with the transform's path.
    if (!component.isNull() && !item.path.hasFn(MFn::kShape)) {
        item.path.extendToShape();
    }
    // Must follow the shape extension, so that node and path name the same object.
    item.node = item.path.node();
    // Merging off applies to components only and appends without looking for a match, so one mesh
    // may then have several entries. A whole object is still added once.
    if (!component.isNull() && !mergeWithExisting) {
        items_.push_back(std::move(item));
        return MStatus::kSuccess;
    }
    return addItem(std::move(item), kMergeNormal);
}

MStatus MSelectionList::addItem(Item item, MergeStrategy strategy) {
    const auto match = std::find_if(items_.begin(), items_.end(),
                                    [&](const Item& existing) { return sameTarget(existing, item); });
    if (item.component.isNull()) {
        if (strategy == kMergeNormal && match == items_.end()) {
            items_.push_back(std::move(item));
        } else if (strategy == kXORWithList && match != items_.end()) {
            items_.erase(match);
        } else if (strategy == kXORWithList) {
            items_.push_back(std::move(item));
        } else if (strategy == kRemoveFromList) {
            // Deselecting an object deselects its components too.
            items_.erase(std::remove_if(items_.begin(), items_.end(),
                                        [&](const Item& existing) { return existing.node == item.node; }),
                         items_.end());
        }
        return MStatus::kSuccess;
    }
    const auto added = componentOf(item.component);
    if (added == nullptr) {
        return MStatus::kInvalidParameter;
    }
    // No entry to combine with: merging and toggling both append the item, and removal has nothing
    // to do. An empty component is dropped without an error.
    if (match == items_.end()) {
        if (strategy != kRemoveFromList && !added->elements.empty()) {
            items_.push_back(std::move(item));
        }
        return MStatus::kSuccess;
    }
    const auto combined = combine(*componentOf(match->component), *added, strategy);
    if (combined->elements.empty()) {
        items_.erase(match);
    } else {
        // Replaced in place, so the entry keeps its position in the list.
        match->component = MObject(combined);
    }
    return MStatus::kSuccess;
}

MStatus MSelectionList::merge(const MSelectionList& other, MergeStrategy strategy) {
    // addItem changes items_ and would invalidate the loop below when the list is merged into
    // itself. The copy has another address, so the second call does not come back here.
    if (&other == this) {
        const MSelectionList copy = other;
        return merge(copy, strategy);
    }
    for (const Item& item : other.items_) {
        addItem(item, strategy);
    }
    return MStatus::kSuccess;
}

MStatus MSelectionList::merge(const MDagPath& path, const MObject& component, MergeStrategy strategy) {
    // A one-entry list reuses the checks and the move to the shape in add, and a failed add leaves
    // this list untouched.
    MSelectionList single;
    const MStatus status = single.add(path, component);
    return status ? merge(single, strategy) : status;
}

MStatus MSelectionList::remove(unsigned int index) {
    if (index >= items_.size()) {
        return MStatus::kInvalidParameter;
    }
    items_.erase(items_.begin() + index);
    return MStatus::kSuccess;
}

MStatus MSelectionList::clear() {
    items_.clear();
    return MStatus::kSuccess;
}

unsigned int MSelectionList::length(MStatus* status) const {
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    return static_cast<unsigned int>(items_.size());
}

bool MSelectionList::isEmpty(MStatus* status) const {
    return length(status) == 0;
}

MStatus MSelectionList::getDependNode(unsigned int index, MObject& node) const {
    if (index >= items_.size()) {
        return MStatus::kInvalidParameter;
    }
    node = items_[index].node;
    return MStatus::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path, MObject& component) const {
    if (index >= items_.size() || !items_[index].isDag) {
        return MStatus::kInvalidParameter;
    }
    path = items_[index].path;
    component = items_[index].component;
    return MStatus::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path) const {
    MObject component;
    return getDagPath(index, path, component);
}

// Appends without clearing, so the overload for the whole list can gather all entries in one
// array.
MStatus MSelectionList::getSelectionStrings(unsigned int index, MStringArray& strings) const {
    if (index >= items_.size()) {
        return MStatus::kInvalidParameter;
    }
    const Item& item = items_[index];
    const std::string name = nodeName(item);
    const auto component = componentOf(item.component);
    const char* keyword = component != nullptr ? componentKeyword(component->type) : nullptr;
    // Whole objects and components other than vertices, edges and faces are given by node name
    // alone.
    if (keyword == nullptr) {
        strings.append(MString(name));
        return MStatus::kSuccess;
    }
    // One string per run of consecutive elements.
    const std::vector<int>& elements = component->elements;
    // Elements 2 3 4 7 give two strings, ending in [2:4] and [7]: end stops at the last element
    // that follows on, and start then jumps past it. An empty component adds no string.
    for (std::size_t start = 0; start < elements.size();) {
        std::size_t end = start;
        while (end + 1 < elements.size() && elements[end + 1] == elements[end] + 1) {
            ++end;
        }
        std::string range = std::to_string(elements[start]);
        if (end > start) {
            range += ":" + std::to_string(elements[end]);
        }
        strings.append(MString(name + "." + keyword + "[" + range + "]"));
        start = end + 1;
    }
    return MStatus::kSuccess;
}

MStatus MSelectionList::getSelectionStrings(MStringArray& strings) const {
    strings.clear();
    for (unsigned int i = 0; i < items_.size(); ++i) {
        getSelectionStrings(i, strings);
    }
    return MStatus::kSuccess;
}

bool MSelectionList::hasItem(const MObject& object, MStatus* status) const {
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    return std::any_of(items_.begin(), items_.end(), [&](const Item& item) { return item.node == object; });
}

bool MSelectionList::hasItem(const MDagPath& path, const MObject& component, MStatus* status) const {
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    const auto wanted = componentOf(component);
    return std::any_of(items_.begin(), items_.end(), [&](const Item& item) {
        if (!item.isDag || item.node != path.node()) {
            return false;
        }
        // With no component asked for, any entry of the node will do, be it the whole object or
        // some of its components.
        if (wanted == nullptr) {
            return true;
        }
        const auto held = componentOf(item.component);
        if (held == nullptr) {
            return false;
        }
        // One entry must hold all wanted elements by itself, and includes needs both ranges
        // ascending. Held 1 2 5 contains 2 5 but not 2 3.
        return held->type == wanted->type && std::includes(held->elements.begin(), held->elements.end(),
                                                           wanted->elements.begin(), wanted->elements.end());
    });
}

void MSelectionList::removeDeleted() {
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [](const Item& item) {
                                    const auto node = host::nodeOf(item.node);
                                    // The path test applies to DAG entries only, since add sets no
                                    // path on the others.
                                    return node == nullptr || !node->inScene() ||
                                           (item.isDag && !item.path.isValid());
                                }),
                 items_.end());
}
