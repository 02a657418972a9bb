// What the scene commands (createNode, delete, rename, select, ls, setAttr, getAttr, the connection and
// the transform commands) share: finding nodes and plugs by name, messages, and undo through a journal.
#pragma once

#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>

#include <string>
#include <vector>

namespace host::commands {

// A command that changes the scene only through Scene functions given its journal (and selection
// changes recorded there too), so that undo and redo replay the journal exactly.
class JournaledCommand : public MPxCommand {
public:
    MStatus undoIt() override;
    MStatus redoIt() override;
    // A query, or a command that changed nothing, stays off the undo queue.
    bool isUndoable() const override { return !journal_.empty(); }

protected:
    Journal journal_;
};

// The parsed arguments with access to the object tokens as they were written (setAttr reads values
// of any kind from them).
class ArgumentReader : public MArgDatabase {
public:
    ArgumentReader(const MSyntax& syntax, const MArgList& args, MStatus* status)
        : MArgDatabase(syntax, args, status) {}
    const MArgList& objectTokens() const { return objects_; }
    std::vector<std::string> objectNames() const;
};

// Shows the error and returns a failure that carries it.
MStatus fail(const std::string& message, MStatus::MStatusCode code = MStatus::kFailure);
MStatus noObjectMatches(const std::string& name);

Scene& scene();

// A node by name or DAG path ("pCube1", "|group1|pCube1", "group1|pCube1"); null when none matches.
Node* findNode(const std::string& name);

// The DAG path's full name ("|group1|pCube1") for a DAG node when `longName`, otherwise the node's name.
std::string nodeDisplayName(Node& node, bool longName);

struct PlugRef {
    Node* node = nullptr;
    PlugPath path;
};

// "node.attr", "node.attr[3].child", "node.parent.child": long or short attribute names; an array
// ancestor given without an index stays unchosen. Fails with the host's "No object matches name".
bool resolvePlug(const std::string& text, PlugRef& plug, std::string& error);
// "pCube1.translateX", "skinCluster1.weightList[3].weights[0]".
std::string plugName(const PlugRef& plug);

// Every name resolved into one list (components included); `failed` gets the first name that matches
// nothing and the list is left unchanged.
bool resolveObjects(const std::vector<std::string>& names, MSelectionList& list, std::string& failed);

MSelectionList activeSelection();
// Makes `after` the active selection and records the change in the journal.
void changeSelection(Journal& journal, const MSelectionList& after);

// The element keyword of a mesh component: "vtx", "e", "f"; null for other components.
const char* componentKeyword(MFn::Type type);

} // namespace host::commands
