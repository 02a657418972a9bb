// Attributes of the host's own base node types that other host code addresses directly.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Attribute.h>
#include <maya/MTypes.h>

namespace host {

// Every node has "message"; every DAG node has the rest.
struct DagAttributes {
    const Attribute* message = nullptr;
    const Attribute* visibility = nullptr;
    const Attribute* intermediateObject = nullptr;
    const Attribute* matrix = nullptr;
    const Attribute* inverseMatrix = nullptr;
    const Attribute* worldMatrix = nullptr;
    const Attribute* worldInverseMatrix = nullptr;
    const Attribute* parentMatrix = nullptr;
    const Attribute* parentInverseMatrix = nullptr;
};

HOST_EXPORT const DagAttributes& dagAttributes();

class Node;
// False for a transform or joint whose inheritsTransform (.it) is off: its world matrix is its own
// matrix, its parents' placement left out. True for every other node.
HOST_EXPORT bool inheritsTransform(Node& node);

// Built-in type ids: four characters packed into 32 bits.
constexpr unsigned int fourCharacterId(const char (&text)[5]) {
    return (static_cast<unsigned int>(text[0]) << 24) | (static_cast<unsigned int>(text[1]) << 16) |
           (static_cast<unsigned int>(text[2]) << 8) | static_cast<unsigned int>(text[3]);
}

} // namespace host
