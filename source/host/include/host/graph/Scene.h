// The scene: every node, its unique name, the DAG under the world root and the connections. Every
// change goes through a Scene function that can record it in a journal; a journal's changes undo in
// reverse order and redo in order, restoring names, values, connections and the very node objects.
#pragma once

#include <host/graph/Node.h>
#include <maya/MStatus.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class HOSTAPI_EXPORT Change {
public:
    virtual ~Change();
    virtual void undo() = 0;
    virtual void redo() = 0;
};

// The changes the running statement applied, undid and redid, in order, whoever recorded them (a
// journal, or nobody: a plain MPlug::setValue). When the statement fails, revert() plays the events
// backwards so that the scene is exactly as it was before the statement.
class HOSTAPI_EXPORT StatementLog {
public:
    enum class Event { Applied, Undone, Redone };

    // The log of the running statement; null when no statement runs.
    static StatementLog* active();

    // Makes a log the active one for its lifetime, unless one is active already: a nested statement
    // records into its outer statement's log.
    class HOSTAPI_EXPORT Recording {
    public:
        explicit Recording(StatementLog& log);
        ~Recording();
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
        // The log in use (the outer one when nested).
        StatementLog& log() const { return *log_; }

    private:
        StatementLog* log_;
        bool installed_;
    };

    // Stops recording for its lifetime (loading a file into a fresh scene: its changes are not the
    // running statement's to revert, and a large file must not be copied into the log).
    class HOSTAPI_EXPORT Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        StatementLog* paused_;
    };

    void note(Event event, const std::shared_ptr<Change>& change) { events_.push_back({event, change}); }
    std::size_t size() const { return events_.size(); }
    bool empty() const { return events_.empty(); }
    // Reverts and forgets the events after the first `mark` (applied or redone: undo; undone: redo).
    void revertTo(std::size_t mark);
    void revert() { revertTo(0); }
    // Forgets every event, keeping the changes applied.
    void clear() { events_.clear(); }

private:
    struct Entry {
        Event event;
        std::shared_ptr<Change> change;
    };
    std::vector<Entry> events_;
};

class HOSTAPI_EXPORT Journal {
public:
    void add(std::shared_ptr<Change> change) { changes_.push_back(std::move(change)); }
    bool empty() const { return changes_.empty(); }
    std::size_t size() const { return changes_.size(); }
    void undo();
    void redo();
    // Undoes and forgets the changes recorded after the first `count`.
    void rollBackTo(std::size_t count);
    // Moves the other journal's changes to the end of this one.
    void append(Journal&& other);

private:
    std::vector<std::shared_ptr<Change>> changes_;
};

// Records a change that was just applied: into the journal when there is one, and into the running
// statement's log. Does nothing (and builds nothing) when neither wants it.
HOSTAPI_EXPORT void recordChange(Journal* journal, std::function<void()> undo, std::function<void()> redo);
// Whether recordChange would keep a change: callers skip gathering undo data otherwise.
HOSTAPI_EXPORT bool changeWanted(const Journal* journal);
// Counts an edit of scene data that records no change (Scene::changeCount).
HOSTAPI_EXPORT void noteSceneEdited();

class HOSTAPI_EXPORT Scene {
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
HOSTAPI_EXPORT Scene& currentScene();
// Makes `scene` the current scene and hands back the one it replaces (scene files load into a fresh scene
// and keep it only when the whole file was read).
HOSTAPI_EXPORT std::unique_ptr<Scene> replaceCurrentScene(std::unique_ptr<Scene> scene);

} // namespace host
