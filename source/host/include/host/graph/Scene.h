// The scene: every node, its unique name, the DAG under the world root and the connections. Every
// change goes through a Scene function that can record it in a journal (host/graph/Journal.h); a
// journal's changes undo in reverse order and redo in order, restoring names, values, connections and
// the very node objects.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Journal.h>
#include <host/graph/Node.h>
#include <maya/MStatus.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class HOST_EXPORT Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A new node object of a registered, creatable type; it is not in the scene until addNode.
    std::shared_ptr<Node> makeNode(const std::string& typeName, MStatus* status = nullptr) const;
    std::shared_ptr<Node> makeNode(const MTypeId& id, MStatus* status = nullptr) const;

    // Puts a node into the scene under a unique name made from its current name; a DAG node goes
    // under `dagParent` (the world when null).
    MStatus addNode(const std::shared_ptr<Node>& node, Node* dagParent, Journal* journal);
    // Removes a node with its DAG descendants and connections.
    MStatus deleteNode(Node& node, Journal* journal);
    // Renames a node; a clash gets a number appended or incremented. `applied` receives the name.
    MStatus renameNode(Node& node, const std::string& name, Journal* journal, std::string* applied = nullptr);
    // Moves a DAG node under another (the world when null), at the end of its children.
    MStatus reparentNode(Node& node, Node* newParent, Journal* journal);
    MStatus connect(Node& source, const PlugPath& sourcePath, Node& destination,
                    const PlugPath& destinationPath, Journal* journal);
    MStatus disconnect(Node& source, const PlugPath& sourcePath, Node& destination,
                       const PlugPath& destinationPath, Journal* journal);
    // Sets a leaf plug (or a numeric compound from numeric data) and marks what it affects dirty.
    MStatus setValue(Node& node, const PlugPath& path, const Value& value, Journal* journal);

    // Grows with every change applied, undone or redone while this scene exists: a scene whose count
    // is unchanged since it was saved has not been modified.
    std::uint64_t changeCount() const;

    Node* findNode(const std::string& name) const;
    const std::vector<std::shared_ptr<Node>>& nodes() const { return nodes_; }
    // The root of the DAG; not listed among the nodes.
    Node& world() { return *world_; }
    // Deletes every node (nothing recorded).
    void clear();

    // Alphanumerics and '_', not starting with a digit.
    static bool isValidName(const std::string& name);
    // `desired` when free, otherwise with its trailing number incremented (or 1 appended) until free.
    std::string uniqueName(const std::string& desired, const Node* ignore = nullptr) const;
    // The name a new node of this type starts with before it is made unique ("joint1").
    static std::string defaultNodeName(const NodeType& type);

    // Reports an error through the application log and returns `code`.
    static MStatus fail(const std::string& message, MStatus::MStatusCode code = MStatus::kFailure);

private:
    void insert(const std::shared_ptr<Node>& node, std::size_t position);
    std::size_t remove(Node& node);
    bool createsCycle(Node& source, const PlugPath& sourcePath, Node& destination,
                      const PlugPath& destinationPath) const;
    void deleteIfOrphaned(Node& node, Journal* journal);

    std::vector<std::shared_ptr<Node>> nodes_;
    std::unordered_map<std::string, Node*> byName_;
    std::shared_ptr<Node> world_;
    // Nodes being deleted: their connections go first, which must not delete them a second time.
    std::vector<Node*> deleting_;
    // The edit counter's value when the scene was made.
    std::uint64_t changeBase_ = 0;
};

// The application's one scene (made on first use). Scene work happens on one thread.
HOST_EXPORT Scene& currentScene();
// Makes `scene` the current scene and hands back the one it replaces (scene files load into a fresh scene
// and keep it only when the whole file was read).
HOST_EXPORT std::unique_ptr<Scene> replaceCurrentScene(std::unique_ptr<Scene> scene);

} // namespace host
