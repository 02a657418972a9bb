// The addAttr statements of a scene file: the attributes a file adds to one node (a joint's
// lockInfluenceWeights, a rig's control attributes), made on the scene's node so that the values set
// on them and the connections to and from them apply, and the same statements written for the
// dynamic attributes of a node being saved.
#pragma once

#include "HostValues.h"

#include <host/graph/Node.h>

#include <memory>
#include <string>
#include <vector>

namespace host {
namespace files {

// Reads the addAttr statements under one node after another. A compound (-at double3, compound, ...
// with -nc N) is added once its N children (-p PARENT) have been read.
class DynamicAttributeReader {
public:
    enum class Outcome {
        Made,    // the attribute (or the compound it completed) was added; `made` names it
        Waiting, // a compound or a child of one still waiting for its other children
        Kept,    // a kind of attribute this host does not model: the statement stays text only
    };
    DynamicAttributeReader();
    ~DynamicAttributeReader();

    // Fails, with a reason, on a damaged statement (a flag without its value, a number that is none,
    // no name) or a name the node has already.
    bool read(Node& node, const ArgumentList& args, Outcome& outcome, std::string& made, std::string& error);
    // The statements of the node end: a compound still missing children is kept as text (a warning).
    void endNode();

private:
    struct Pending;
    std::unique_ptr<Pending> pending_;
};

// The addAttr statements that make `attribute` (and its children) on a node, each with its tab and
// ';' and line end. Empty for an attribute no statement describes.
std::string addAttrStatements(const Attribute& attribute);

} // namespace files
} // namespace host
