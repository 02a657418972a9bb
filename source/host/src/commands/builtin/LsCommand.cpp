// ls [-sl] [-type TYPE ...] [-l] [-fl] [-tr] [-s] [-dag] [PATTERN ...]: names of nodes (in the order
// they joined the scene) or of the selection (in selection order), filtered by type and by name
// patterns with '*' wildcards. Components print as "pCube1.vtx[3:7]", one string per run of elements,
// or one per element with -flatten; like the host, a component of a transform's only shape is named
// after the transform unless -long asks for the full path of the shape.
#include "SceneCommands.h"

#include <host/commands/Commands.h>
#include <host/graph/Component.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MArgList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <algorithm>

namespace host::commands {
namespace {

// Glob match with '*' for any run of characters within one path level (it does not cross '|').
bool matchesPattern(const std::string& text, const std::string& pattern) {
    // starP is the place of the last '*' seen and starT the place in the text where its run
    // currently ends. Going back to the last '*' alone is enough, since an earlier one gains
    // nothing by taking more. For "pCube1" and "p*1" the run starts empty at 'C' and grows until
    // '1' meets '1'.
    std::size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // A '*' first takes no characters at all; it grows only when what follows it fails to
            // match.
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string::npos && text[starT] != '|') {
            // On a mismatch the last '*' takes one more character and the rest of the pattern is
            // tried again after it. The condition above stops this at a '|', so "a*b" matches
            // "axb" but not "a|b".
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars may remain, each standing for an empty run: "pCube*"
    // matches "pCube". Anything else left in the pattern means no match.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// A node that lacks the attribute, or whose stored value is no number, counts as not intermediate.
bool isIntermediate(Node& node) {
    const Attribute* attribute = node.findAttribute("intermediateObject");
    if (attribute == nullptr) {
        return false;
    }
    const double* value = std::get_if<double>(&node.storedValue(PlugPath(attribute)));
    return value != nullptr && *value != 0.0;
}

// The name a component is shown under: the transform when the shape is its only visible shape.
std::string componentOwnerName(Node& shape, bool longName) {
    if (longName) {
        return nodeDisplayName(shape, true);
    }
    Node* parent = shape.dagParent();
    // The shape's own name is used when there is no transform above it to borrow a name from, the
    // world node included.
    if (parent == nullptr || parent->isDag() == false || parent->type().isShape() ||
        parent == &scene().world()) {
        return shape.name();
    }
    int shapes = 0;
    for (Node* child : parent->dagChildren()) {
        // The condition adds 1 or 0. A transform with one visible and one intermediate shape
        // counts 1 and lends its name to the visible one; with two visible shapes the name would
        // be ambiguous, so both keep their own.
        shapes += child->type().isShape() && !isIntermediate(*child);
    }
    // An intermediate shape keeps its own name even beside a single visible shape, since the
    // transform's name then stands for the visible one.
    return shapes == 1 && !isIntermediate(shape) ? parent->name() : shape.name();
}

// Runs are found by comparing neighbours, so elements join only if they are stored in ascending
// order. Elements 3, 4, 5, 9 give "[3:5]" and "[9]", or four names with `flatten`. A component
// type without a keyword adds nothing.
void appendComponentNames(const std::string& owner, const ComponentObject& component, bool flatten,
                          std::vector<std::string>& names) {
    const char* keyword = componentKeyword(component.type);
    if (keyword == nullptr) {
        return;
    }
    const std::vector<int>& elements = component.elements;
    for (std::size_t start = 0; start < elements.size();) {
        std::size_t end = start;
        while (!flatten && end + 1 < elements.size() && elements[end + 1] == elements[end] + 1) {
            ++end;
        }
        std::string range = std::to_string(elements[start]);
        if (end > start) {
            range += ":" + std::to_string(elements[end]);
        }
        names.push_back(owner + "." + keyword + "[" + range + "]");
        start = end + 1;
    }
}

// doIt turns the flags into the member filters and then collects names from one of three sources:
// the selection, all nodes of the scene, or the patterns. All three go through wanted(), so the
// type and DAG filters apply the same way whichever is used.
class LsCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-sl", "-selection");
        syntax.addFlag("-typ", "-type", MSyntax::kString);
        syntax.makeFlagMultiUse("-type");
        syntax.addFlag("-l", "-long");
        syntax.addFlag("-fl", "-flatten");
        syntax.addFlag("-tr", "-transforms");
        syntax.addFlag("-s", "-shapes");
        syntax.addFlag("-dag", "-dag");
        syntax.setObjectType(MSyntax::kStringObjects);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        std::vector<std::shared_ptr<const NodeType>> types;
        for (unsigned int use = 0; use < arguments.numberOfFlagUses("-type"); ++use) {
            MArgList list;
            arguments.getFlagArgumentList("-type", use, list);
            const std::string typeName = list.asString(0).str();
            // An unknown type is an error, so that a misspelt name is not mistaken for a type
            // without nodes.
            const auto type = NodeRegistry::instance().find(typeName);
            if (type == nullptr) {
                return fail("Unknown object type: " + typeName, MStatus::kInvalidParameter);
            }
            types.push_back(type);
        }
        // The filters have to be in place before the first name is collected, because wanted() and
        // appendItem() read them from the members.
        longNames_ = arguments.isFlagSet("-long");
        flatten_ = arguments.isFlagSet("-flatten");
        transformsOnly_ = arguments.isFlagSet("-transforms");
        shapesOnly_ = arguments.isFlagSet("-shapes");
        dagOnly_ = arguments.isFlagSet("-dag");
        types_ = std::move(types);

        const std::vector<std::string> patterns = arguments.objectNames();
        std::vector<std::string> names;
        if (arguments.isFlagSet("-selection")) {
            const MSelectionList selected = activeSelection();
            for (const MSelectionList::Item& item : selected.items()) {
                // Together with -selection the patterns only narrow the selection down; they are
                // not looked up in the scene, and listPatterns is not called.
                appendItem(item, patterns, names);
            }
        } else if (patterns.empty()) {
            for (const std::shared_ptr<Node>& node : scene().nodes()) {
                if (wanted(*node)) {
                    names.push_back(nodeDisplayName(*node, longNames_));
                }
            }
        } else {
            listPatterns(patterns, names);
        }
        MStringArray result;
        for (const std::string& name : names) {
            result.append(MString(name));
        }
        setResult(result);
        return MStatus::kSuccess;
    }

private:
    // The flags and the type list must all agree, but within the list one match is enough: two
    // -type flags give nodes of either type. Each of -dag, -transforms and -shapes rules out nodes
    // that are not in the DAG.
    bool wanted(Node& node) const {
        if ((dagOnly_ || transformsOnly_ || shapesOnly_) && !node.isDag()) {
            return false;
        }
        if (transformsOnly_ && node.type().isShape()) {
            return false;
        }
        if (shapesOnly_ && !node.type().isShape()) {
            return false;
        }
        if (types_.empty()) {
            return true;
        }
        return std::any_of(types_.begin(), types_.end(),
                           [&](const auto& type) { return node.type().isA(type->name); });
    }

    static bool matchesAny(Node& node, const std::vector<std::string>& patterns) {
        // No patterns means no restriction, which appendItem relies on when it is called with an
        // empty list.
        if (patterns.empty()) {
            return true;
        }
        // The full path is used for patterns with '|' whether or not -long was given, because
        // -long concerns only what is printed.
        const std::string full = nodeDisplayName(node, true);
        for (const std::string& pattern : patterns) {
            const bool path = pattern.find('|') != std::string::npos;
            if (matchesPattern(path ? full : node.name(), pattern)) {
                return true;
            }
        }
        return false;
    }

    void appendItem(const MSelectionList::Item& item, const std::vector<std::string>& patterns,
                    std::vector<std::string>& names) const {
        const std::shared_ptr<Node> node = nodeOf(item.node);
        // Items whose node is gone or no longer in the scene are passed over without an error,
        // just like those the filters reject.
        if (node == nullptr || !node->inScene() || !wanted(*node) || !matchesAny(*node, patterns)) {
            return;
        }
        // The cast gives null for an item that is not a component, and such an item is listed by
        // its node name alone.
        const auto component = std::dynamic_pointer_cast<ComponentObject>(item.component.object());
        if (component == nullptr) {
            names.push_back(nodeDisplayName(*node, longNames_));
            return;
        }
        appendComponentNames(componentOwnerName(*node, longNames_), *component, flatten_, names);
    }

    // Patterns with a wildcard match node names (or full paths when they hold '|'); other names are
    // looked up as objects and component strings, and a name that matches nothing lists nothing.
    void listPatterns(const std::vector<std::string>& patterns, std::vector<std::string>& names) const {
        for (const std::string& pattern : patterns) {
            // A '.' sends the pattern to the lookup even if it contains a '*', because it then
            // speaks of a part of an object, which matching against node names could never find.
            if (pattern.find('*') == std::string::npos || pattern.find('.') != std::string::npos) {
                MSelectionList list;
                if (list.add(MString(pattern))) {
                    // The lookup has already settled the name, so no patterns are passed on; the
                    // type and DAG filters still apply.
                    appendItem(list.items().front(), {}, names);
                }
                continue;
            }
            for (const std::shared_ptr<Node>& node : scene().nodes()) {
                if (wanted(*node) && matchesAny(*node, {pattern})) {
                    const std::string name = nodeDisplayName(*node, longNames_);
                    // Overlapping patterns may find a node again: "p*" and "*1" both match pCube1,
                    // which is listed once, at the place where it was first found.
                    if (std::find(names.begin(), names.end(), name) == names.end()) {
                        names.push_back(name);
                    }
                }
            }
        }
    }

    // An empty list means that -type was not given and nodes of every type pass.
    std::vector<std::shared_ptr<const NodeType>> types_;
    bool longNames_ = false;
    bool flatten_ = false;
    bool transformsOnly_ = false;
    bool shapesOnly_ = false;
    bool dagOnly_ = false;
};

} // namespace
} // namespace host::commands

using host::commands::LsCommand;
HOST_BUILTIN_COMMAND(ls, LsCommand);
