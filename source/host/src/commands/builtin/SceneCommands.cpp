/*
 * Turns the text that scene commands receive into nodes, plugs and selection lists, and carries
 * their undo. Node names are resolved through a temporary MSelectionList, and resolvePlug builds
 * on that by walking the dotted attribute path one part at a time. Lookup helpers report failure
 * by a null pointer or false, which commands turn into a status with fail or noObjectMatches.
 * Changes are recorded in a command's Journal, which JournaledCommand replays in either direction.
 */
#include "SceneCommands.h"

#include <host/values/ArgToken.h>
#include <host/graph/Scene.h>
#include <host/selection/Selection.h>
#include <maya/MDagPath.h>
#include <maya/MGlobal.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cctype>

namespace host::commands {

MStatus JournaledCommand::undoIt() {
    journal_.undo();
    return MStatus::kSuccess;
}

MStatus JournaledCommand::redoIt() {
    journal_.redo();
    return MStatus::kSuccess;
}

std::vector<std::string> ArgumentReader::objectNames() const {
    std::vector<std::string> names;
    // Array arguments are flattened one level, so a string array and separately written names give
    // the same list in the same order.
    for (const MArgList::Token& token : objects_.tokens()) {
        if (token.kind == MArgList::Kind::Array) {
            for (const MArgList::Token& element : token.elements) {
                names.push_back(element.text);
            }
        } else {
            names.push_back(token.text);
        }
    }
    return names;
}

MStatus fail(const std::string& message, MStatus::MStatusCode code) {
    // The message is both shown and stored in the status, so a command can simply return this
    // call's result.
    MGlobal::displayError(MString(message));
    return MStatus(code, MString(message));
}

MStatus noObjectMatches(const std::string& name) {
    return fail("No object matches name: " + name, MStatus::kInvalidParameter);
}

Scene& scene() {
    return currentScene();
}

Node* findNode(const std::string& name) {
    // A dot marks a plug or component, such as "pCube1.vtx[0]". The selection list can resolve
    // such text to its node, so it is refused first to keep this function to plain nodes.
    if (name.empty() || name.find('.') != std::string::npos) {
        return nullptr;
    }
    MSelectionList list;
    if (!list.add(MString(name))) {
        return nullptr;
    }
    MObject object;
    list.getDependNode(0, object);
    return nodeOf(object).get();
}

std::string nodeDisplayName(Node& node, bool longName) {
    // A node outside the DAG has no path, so it gets its plain name even when the long one is
    // asked for.
    if (!longName || !node.isDag()) {
        return node.name();
    }
    return MDagPath::getAPathTo(node.object()).fullPathName().str();
}

namespace {

// "weights[12]" into "weights" and 12; "weights" has no index. False for a malformed index.
bool splitIndexedName(const std::string& part, std::string& name, unsigned int& index, bool& indexed) {
    const std::size_t open = part.find('[');
    indexed = open != std::string::npos;
    name = part.substr(0, open);
    if (!indexed) {
        return !name.empty();
    }
    // Refuses an empty name, a missing closing bracket and empty brackets. For "w[]", open is 1
    // and the size 3, so 3 >= 3 fails; "weights[12]" has open 7 and size 11, leaving the two
    // digits.
    if (name.empty() || part.back() != ']' || open + 2 >= part.size()) {
        return false;
    }
    const std::string digits = part.substr(open + 1, part.size() - open - 2);
    unsigned long long value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + static_cast<unsigned long long>(c - '0');
        // Tested after every digit, so a long number is stopped before it can overflow. kNoIndex
        // itself is refused because it means "no index chosen".
        if (value >= kNoIndex) {
            return false;
        }
    }
    index = static_cast<unsigned int>(value);
    return true;
}

// The attribute of that name (long or short) among the node's attributes or the parent's children.
const Attribute* findAttributeNamed(const Node& node, const Attribute* parent, const std::string& name) {
    return parent == nullptr ? node.findAttribute(name) : parent->findChild(name);
}

} // namespace

bool resolvePlug(const std::string& text, PlugRef& plug, std::string& error) {
    // Set in advance so that the early returns share this message; the non-array case replaces it
    // and success clears it.
    error = "No object matches name: " + text;
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) {
        return false;
    }
    Node* node = findNode(text.substr(0, dot));
    if (node == nullptr) {
        return false;
    }
    const Attribute* attribute = nullptr;
    std::vector<unsigned int> indices;
    std::size_t start = dot + 1;
    // The <= lets a trailing dot produce one last empty part, which splitIndexedName refuses. With
    // < alone, "node." would skip the loop and leave no attribute.
    while (start <= text.size()) {
        const std::size_t next = text.find('.', start);
        const std::size_t end = next == std::string::npos ? text.size() : next;
        std::string name;
        unsigned int index = kNoIndex;
        bool indexed = false;
        if (!splitIndexedName(text.substr(start, end - start), name, index, indexed)) {
            return false;
        }
        const Attribute* found = findAttributeNamed(*node, attribute, name);
        if (found == nullptr) {
            return false;
        }
        if (attribute == nullptr) {
            // A child named on its own ("tx"): the array ancestors above it stay unchosen.
            indices.assign(static_cast<std::size_t>(found->arrayDepth - (found->array ? 1 : 0)), kNoIndex);
        }
        attribute = found;
        if (attribute->array) {
            indices.push_back(index);
        } else if (indexed) {
            error = "'" + name + "' of '" + text + "' is not an array attribute";
            return false;
        }
        start = end + 1;
    }
    // The plug is written only once the whole path has resolved, so a failed call leaves it as it
    // was.
    plug.node = node;
    plug.path = PlugPath(attribute, std::move(indices));
    error.clear();
    return true;
}

std::string plugName(const PlugRef& plug) {
    return plug.node->name() + "." + pathName(plug.path, true);
}

bool resolveObjects(const std::vector<std::string>& names, MSelectionList& list, std::string& failed) {
    // Starts from what the list already holds, so the names are added to earlier entries instead
    // of replacing them.
    MSelectionList resolved = list;
    for (const std::string& name : names) {
        if (!resolved.add(MString(name))) {
            failed = name;
            return false;
        }
    }
    list = std::move(resolved);
    return true;
}

MSelectionList activeSelection() {
    MSelectionList list;
    MGlobal::getActiveSelectionList(list);
    return list;
}

void changeSelection(Journal& journal, const MSelectionList& after) {
    // Has to be read before the new selection is set. The closures below hold their own copies of
    // both lists, so undo and redo do not depend on these locals.
    const MSelectionList before = activeSelection();
    setActiveSelection(after);
    recordChange(
        &journal, [before] { setActiveSelection(before); }, [after] { setActiveSelection(after); });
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

} // namespace host::commands
