// What a scene file stores of a scene, and in which order.
//
// Nodes: DAG nodes depth first from the world (each parent before its children, children in order),
// then the dependency nodes in the scene's order. Values of a node: every storable attribute in the
// type's order, skipping plugs that are destinations of connections (the connection gives their value)
// and computed attributes while something drives them: a computed attribute is stored only while
// nothing that affects it is connected or set, so that a mesh's own geometry (outMesh without an
// input) is kept while a transform's matrix or a deformed mesh is left to be computed again. A leaf
// is stored when it differs from its default or is an element of an array (so that sparse arrays
// keep their logical indices); runs of consecutive number elements are stored together. Skin cluster
// weights come straight from the cluster's weight table, one run per vertex and run of consecutive
// influences.
#include "SceneFileModel.h"

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>
#include <host/plugins/Plugins.h>
#include <host/skinning/SkinClusterNode.h>
#include <host/commands/ValueText.h>

#include <algorithm>
#include <map>

namespace host {
namespace files {

namespace {

bool isNumericTuple(const Attribute& attribute) {
    return attribute.kind == AttributeKind::Numeric && attribute.isCompound() && !attribute.children.empty();
}

// Values with a form in the files: numbers, matrices, strings, mesh and plug-in data.
bool hasStoredForm(const Value& value) {
    // These three kinds are written directly from the variant, without looking at a data object.
    if (std::holds_alternative<double>(value) || std::holds_alternative<MMatrix>(value) ||
        std::holds_alternative<MString>(value)) {
        return true;
    }
    const MObject* data = std::get_if<MObject>(&value);
    // A null object has to be turned away first, because the casts below go through its object
    // pointer.
    if (data == nullptr || data->isNull()) {
        return false;
    }
    return dynamic_cast<const MeshDataObject*>(data->object().get()) != nullptr ||
           dynamic_cast<const PluginDataObject*>(data->object().get()) != nullptr;
}

// For each attribute of a type (by index), the attributes that affect it.
class AffectorTable {
public:
    // Builds the lists of a type on first use and answers from them afterwards. The returned
    // reference stays valid when other types are added, because map insertions do not move
    // existing entries. The attribute has to belong to the type, as its index is used unchecked.
    const std::vector<const Attribute*>& affectorsOf(const NodeType& type, const Attribute& attribute) {
        auto found = tables_.find(&type);
        if (found == tables_.end()) {
            found = tables_.emplace(&type, build(type)).first;
        }
        return found->second[static_cast<std::size_t>(attribute.index)];
    }

private:
    // Turns the type's affects lists around: if attributes 0 and 1 both affect attribute 2, the
    // entry of 2 becomes {0, 1}. An attribute that nothing affects keeps an empty list.
    static std::vector<std::vector<const Attribute*>> build(const NodeType& type) {
        const auto& attributes = type.attributes();
        std::vector<std::vector<const Attribute*>> affectors(attributes.size());
        for (const auto& source : attributes) {
            for (const int affected : type.affects(*source)) {
                affectors[static_cast<std::size_t>(affected)].push_back(source.get());
            }
        }
        return affectors;
    }

    // Keyed by the address of the node type, so a type has to outlive the table and keep the
    // attributes it had when its entry was built.
    std::map<const NodeType*, std::vector<std::vector<const Attribute*>>> tables_;
};

// Walks the values of one node. It holds references to what it works on, so it must not outlive
// the call that made it; ValueWalk::walk makes one per node and lets them share the affector
// table.
class NodeWalker {
public:
    NodeWalker(Node& node, SceneSink& sink, AffectorTable& affectors, std::vector<std::string>& dataTypes,
               std::vector<std::string>& warnings)
        : node_(node), sink_(sink), affectors_(affectors), dataTypes_(dataTypes), warnings_(warnings) {}

    void walk() {
        for (const Attribute* attribute : node_.type().topLevel()) {
            walk(*attribute, PlugPath(attribute), false);
        }
    }

private:
    // Decides whether to skip an attribute, split it up or hand it over. inElement becomes true
    // once the path has passed through an array element and is carried down to the children, so
    // that a leaf at its default is still stored there.
    void walk(const Attribute& attribute, const PlugPath& path, bool inElement) {
        if (!attribute.storable || attribute.kind == AttributeKind::Message || isDriven(attribute)) {
            return;
        }
        // Arrays are split before the connection test, which is then made for the elements one at
        // a time. A path from element() no longer counts as an array, which ends the recursion
        // from walkArray.
        if (path.isArray()) {
            walkArray(attribute, path);
            return;
        }
        if (node_.incomingCovering(path) != nullptr) {
            return;
        }
        // A tuple goes out as one value only while its children are unconnected. If the second of
        // three children has a connection, the tuple is taken apart and the first and third are
        // considered as single numbers.
        if (isNumericTuple(attribute) && !anyChildConnected(attribute, path)) {
            walkTuple(attribute, path, inElement);
        } else if (attribute.isCompound()) {
            for (const auto& child : attribute.children) {
                walk(*child, path.child(child.get()), inElement);
            }
        } else {
            walkLeaf(attribute, path, inElement);
        }
    }

    void walkArray(const Attribute& attribute, const PlugPath& path) {
        const SkinClusterAttributes& skin = skinClusterAttributes();
        // Without a weight table the weight list is walked like other arrays.
        if (&attribute == skin.weightList && skinWeightsOf(node_) != nullptr) {
            walkSkinWeights(*skinWeightsOf(node_));
            return;
        }
        const std::vector<unsigned int> indices = node_.existingIndices(path);
        if (!attribute.isNumberLeaf()) {
            for (const unsigned int index : indices) {
                walk(attribute, element(path, index), true);
            }
            return;
        }
        // Runs of consecutive unconnected elements.
        std::vector<double> values;
        // run.path is the first element of the run being gathered and has a meaning only while
        // values is not empty.
        PlugRun run;
        // Sends the gathered run and empties values, which also marks that the next number opens a
        // new run. With nothing gathered it does nothing, so it can be called at any break.
        const auto flush = [&] {
            if (!values.empty()) {
                run.count = static_cast<unsigned int>(values.size());
                sink_.numbers(run, values.data());
                values.clear();
            }
        };
        for (const unsigned int index : indices) {
            const PlugPath elementPath = element(path, index);
            // A connected element ends the run before it: with element 2 of 0 to 4 connected, the
            // runs 0-1 and 3-4 are sent.
            if (node_.incomingCovering(elementPath) != nullptr) {
                flush();
                continue;
            }
            const double* number = nullptr;
            const Value value = node_.readValue(elementPath);
            number = std::get_if<double>(&value);
            if (number == nullptr) {
                flush();
                continue;
            }
            // The index expected next is the first one plus the count gathered. For indices 4, 5
            // and 9, the 5 equals 4 + 1 and joins the run, while 9 is not 4 + 2, so 4-5 is sent
            // and 9 opens a new run.
            if (!values.empty() && index != run.path.indices.back() + values.size()) {
                flush();
            }
            if (values.empty()) {
                run.path = elementPath;
            }
            values.push_back(*number);
        }
        // Nothing breaks the last run inside the loop, so it has to be sent here.
        flush();
    }

    // Reads the table's rows instead of plugs, so neither connections nor defaults are tested for
    // weights. The sink gets the number of vertices before the first run.
    void walkSkinWeights(const SkinWeightTable& table) {
        const SkinClusterAttributes& skin = skinClusterAttributes();
        sink_.arraySize(PlugRun{PlugPath(skin.weightList), 1}, table.numVertices());
        // One run object for all: a table has a run for every vertex.
        PlugRun run{PlugPath(skin.weights, {0, 0}), 1};
        for (const unsigned int vertex : table.verticesWithRows()) {
            const SkinWeightRow row = table.row(vertex);
            unsigned int start = 0;
            // k goes one past the last influence so that the same code closes the final run.
            // Influences 0, 1, 2, 5 give a run at 0 with count 3 when k is 3, and a run at 5 with
            // count 1 when k is 4. An empty row sends nothing.
            for (unsigned int k = 1; k <= row.size; ++k) {
                if (k == row.size || row.influences[k] != row.influences[k - 1] + 1) {
                    run.path.indices[0] = vertex;
                    run.path.indices[1] = row.influences[start];
                    run.count = k - start;
                    sink_.numbers(run, row.weights + start);
                    start = k;
                }
            }
        }
    }

    // One differing child is enough to store the whole tuple: (0, 0, 1) against defaults of zero
    // goes out as three numbers. Inside an array element it is stored even at its defaults.
    void walkTuple(const Attribute& attribute, const PlugPath& path, bool inElement) {
        auto numeric = std::make_shared<NumericDataObject>(attribute.numericType);
        bool differs = inElement;
        for (std::size_t i = 0; i < attribute.children.size() && i < numeric->values.size(); ++i) {
            const Attribute& child = *attribute.children[i];
            const Value value = node_.readValue(path.child(&child));
            const double* number = std::get_if<double>(&value);
            // A tuple cannot be handed over in part, so one child without a number drops it.
            if (number == nullptr) {
                return;
            }
            numeric->values[i] = *number;
            differs = differs || !sameValue(value, child.defaultValue);
        }
        if (differs) {
            sink_.value(PlugRun{path, 1}, MObject(numeric));
        }
    }

    // Missing values and defaults are dropped before the test for a stored form, so a value equal
    // to its default gives no warning even when the files have no form for it.
    void walkLeaf(const Attribute& attribute, const PlugPath& path, bool inElement) {
        const Value value = node_.readValue(path);
        if (std::holds_alternative<std::monostate>(value)) {
            return;
        }
        if (const MObject* data = std::get_if<MObject>(&value); data != nullptr && data->isNull()) {
            return;
        }
        if (!inElement && sameValue(value, attribute.defaultValue)) {
            return;
        }
        if (!hasStoredForm(value)) {
            warnings_.push_back("'" + plugText(node_, path) + "' holds a " + describeValueType(attribute) +
                                " value that scene files do not store");
            return;
        }
        // The data type is noted so that addRequirementsOf can find the plug-in that owns it.
        // Repeats may occur, since addRequirement keeps one entry per plug-in.
        if (const MObject* data = std::get_if<MObject>(&value)) {
            if (const auto* plugin = dynamic_cast<const PluginDataObject*>(data->object().get())) {
                if (plugin->data != nullptr) {
                    dataTypes_.push_back(plugin->data->name().asChar());
                }
            }
        }
        sink_.value(PlugRun{path, 1}, value);
    }

    // A computed attribute is driven while something that affects it (or a compound above it) is
    // connected or holds a value of its own.
    bool isDriven(const Attribute& attribute) {
        if (!node_.type().isComputed(attribute)) {
            return false;
        }
        // The affector may be declared on a compound above the attribute, so the search climbs
        // through the parents.
        for (const Attribute* a = &attribute; a != nullptr; a = a->parent) {
            for (const Attribute* affector : affectors_.affectorsOf(node_.type(), *a)) {
                // The test is made on the affector's top-level attribute, so a connection or value
                // on a sibling below the same top also counts as driving.
                const Attribute* top = affector->chain.front();
                if (node_.hasIncomingOverlapping(PlugPath(top)) || holdsData(*top, PlugPath(top))) {
                    return true;
                }
            }
        }
        return false;
    }

    // For an array, an existing element is enough, even at its default. A compound counts as soon
    // as one child does, and a leaf has to store something other than its default.
    bool holdsData(const Attribute& attribute, const PlugPath& path) {
        if (path.isArray()) {
            return !node_.existingIndices(path).empty();
        }
        if (attribute.isCompound()) {
            for (const auto& child : attribute.children) {
                if (holdsData(*child, path.child(child.get()))) {
                    return true;
                }
            }
            return false;
        }
        const Value& value = node_.storedValue(path);
        return !std::holds_alternative<std::monostate>(value) && !sameValue(value, attribute.defaultValue);
    }

    bool anyChildConnected(const Attribute& attribute, const PlugPath& path) const {
        return std::any_of(attribute.children.begin(), attribute.children.end(), [&](const auto& child) {
            return node_.hasIncomingOverlapping(path.child(child.get()));
        });
    }

    // Works on a copy, so the caller can use arrayPath again for the next element.
    static PlugPath element(const PlugPath& arrayPath, unsigned int index) {
        PlugPath path = arrayPath;
        path.indices.back() = index;
        return path;
    }

    Node& node_;
    SceneSink& sink_;
    AffectorTable& affectors_;
    std::vector<std::string>& dataTypes_;
    std::vector<std::string>& warnings_;
};

// An empty name means that no plug-in owns the type, and nothing is added.
void addRequirement(const std::string& plugin, std::vector<Requirement>& requirements) {
    if (plugin.empty()) {
        return;
    }
    for (const Requirement& requirement : requirements) {
        if (requirement.plugin == plugin) {
            return;
        }
    }
    // A plug-in the manager does not find is still listed, with an empty version.
    const PluginInfo* info = PluginManager::instance().find(plugin);
    requirements.push_back(Requirement{plugin, info != nullptr ? info->version : std::string()});
}

// Pushes a child before going below it. The starting node is not added, which keeps the world out
// of the order.
void collectDagOrder(Node& parent, std::vector<Node*>& order) {
    for (Node* child : parent.dagChildren()) {
        order.push_back(child);
        collectDagOrder(*child, order);
    }
}

} // namespace

std::vector<Node*> sceneNodeOrder(Scene& scene) {
    std::vector<Node*> order;
    collectDagOrder(scene.world(), order);
    for (const auto& node : scene.nodes()) {
        // The DAG nodes are in the list already; taking them here would store them twice.
        if (!node->isDag()) {
            order.push_back(node.get());
        }
    }
    return order;
}

struct ValueWalk::Tables {
    AffectorTable affectors;
};

ValueWalk::ValueWalk() : tables_(std::make_unique<Tables>()) {}
// Defined here because deleting Tables needs its complete type.
ValueWalk::~ValueWalk() = default;

// One ValueWalk can serve many nodes, and nodes of the same type then share their affector lists.
// Names and warnings are appended; clearing them is left to the caller.
void ValueWalk::walk(Node& node, SceneSink& sink, std::vector<std::string>& dataTypes,
                     std::vector<std::string>& warnings) {
    NodeWalker(node, sink, tables_->affectors, dataTypes, warnings).walk();
}

void addRequirementsOf(const Node& node, const std::vector<std::string>& dataTypes,
                       std::vector<Requirement>& requirements) {
    PluginManager& plugins = PluginManager::instance();
    if (!node.type().builtIn) {
        addRequirement(plugins.ownerOfNodeType(node.type().name), requirements);
    }
    for (const std::string& dataType : dataTypes) {
        addRequirement(plugins.ownerOfDataType(dataType), requirements);
    }
}

std::vector<Requirement> walkScene(Scene& scene, SceneSink& sink, std::vector<std::string>& warnings) {
    const std::vector<Node*> order = sceneNodeOrder(scene);
    std::vector<Requirement> requirements;
    std::vector<std::string> dataTypes;
    ValueWalk values;
    for (Node* node : order) {
        Node* parent = node->dagParent();
        // A node directly under the world is announced with a null parent, as is one that has no
        // DAG parent.
        sink.node(*node, parent != &scene.world() ? parent : nullptr);
        values.walk(*node, sink, dataTypes, warnings);
        addRequirementsOf(*node, dataTypes, requirements);
        // Emptied so that the next node is not matched with the data types of this one.
        dataTypes.clear();
    }
    // A second pass, because a connection can lead to a node later in the order; by now the sink
    // has been given the listed nodes. Going by outgoing connections announces a connection once,
    // at its source.
    for (Node* node : order) {
        for (const Connection& connection : node->outgoing()) {
            sink.connection(*connection.source, connection.sourcePath, *connection.destination,
                            connection.destinationPath);
        }
    }
    return requirements;
}

} // namespace files
} // namespace host
