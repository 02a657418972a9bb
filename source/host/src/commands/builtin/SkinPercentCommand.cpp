// skinPercent CLUSTER COMPONENTS: queries (-q -value, -q -transform JOINT) and sets (-transformValue
// JOINT VALUE, -transform JOINT -value VALUE, -normalize, -pruneWeights, -zeroRemainingInfluences,
// -relative) the skin weights of mesh vertices. Setting keeps every touched vertex's previous row so
// that undo puts back exactly what was there.
#include "BuildCommandSupport.h"
#include <host/selection/Selection.h>

#include <host/commands/Commands.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One influence's new weight, by its position in the cluster's influence list.
struct InfluenceValue {
    int influence = -1;
    double value = 0.0;
};

// What an edit does to every vertex row.
struct WeightEdit {
    std::vector<InfluenceValue> values;
    bool relative = false;
    bool zeroRemaining = false;
    bool normalize = true;
    double pruneBelow = -1.0; // no pruning when negative
};

// Applies the edit to one vertex's weights (one per influence). With normalize, the influences that
// were not given take the rest of the total in proportion to what they had; when the given values
// alone reach 1 (or the others had nothing), the given values are scaled to sum to 1 and the others
// drop to 0. Without given values (-normalize alone) the whole row is scaled.
void applyEdit(const WeightEdit& edit, double* row, int influenceCount, std::vector<char>& given) {
    given.assign(static_cast<std::size_t>(influenceCount), 0);
    for (const InfluenceValue& entry : edit.values) {
        double& weight = row[entry.influence];
        weight = edit.relative ? weight + entry.value : entry.value;
        weight = weight < 0.0 ? 0.0 : weight;
        given[static_cast<std::size_t>(entry.influence)] = 1;
    }
    double givenSum = 0.0;
    double otherSum = 0.0;
    for (int i = 0; i < influenceCount; ++i) {
        if (edit.pruneBelow >= 0.0 && row[i] < edit.pruneBelow) {
            row[i] = 0.0;
        }
        if (edit.zeroRemaining && !edit.values.empty() && !given[static_cast<std::size_t>(i)]) {
            row[i] = 0.0;
        }
        (given[static_cast<std::size_t>(i)] ? givenSum : otherSum) += row[i];
    }
    if (!edit.normalize || givenSum + otherSum <= 0.0) {
        return;
    }
    if (givenSum < 1.0 && otherSum > 0.0) {
        const double scale = (1.0 - givenSum) / otherSum;
        for (int i = 0; i < influenceCount; ++i) {
            if (!given[static_cast<std::size_t>(i)]) {
                row[i] *= scale;
            }
        }
        return;
    }
    // The given values fill the row (or nothing else can take the rest): they are scaled to sum to 1.
    const double scale = givenSum > 0.0 ? 1.0 / givenSum : 1.0 / otherSum;
    for (int i = 0; i < influenceCount; ++i) {
        if (givenSum > 0.0 && !given[static_cast<std::size_t>(i)]) {
            row[i] = 0.0;
        } else {
            row[i] *= scale;
        }
    }
}

class SkinPercentCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-v", "-value", MSyntax::kDouble);
        syntax.addFlag("-t", "-transform", MSyntax::kString);
        syntax.makeFlagQueryWithFullArgs("-t", false);
        syntax.addFlag("-tv", "-transformValue", MSyntax::kString, MSyntax::kDouble);
        syntax.makeFlagMultiUse("-tv");
        syntax.addFlag("-nrm", "-normalize", MSyntax::kBoolean);
        syntax.addFlag("-prw", "-pruneWeights", MSyntax::kDouble);
        syntax.addFlag("-zri", "-zeroRemainingInfluences", MSyntax::kBoolean);
        syntax.addFlag("-r", "-relative", MSyntax::kBoolean);
        syntax.addFlag("-ib", "-ignoreBelow", MSyntax::kDouble);
        syntax.makeFlagQueryWithFullArgs("-ib", false);
        syntax.setObjectType(MSyntax::kStringObjects);
        syntax.enableQuery(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        status = readTargets(arguments);
        if (!status) {
            return status;
        }
        return arguments.isQuery() ? query(arguments) : edit(arguments);
    }

    MStatus undoIt() override { return writeRows(true); }
    MStatus redoIt() override { return writeRows(false); }
    bool isUndoable() const override { return !changes_.empty(); }

private:
    // The weights written to one shape's vertices, and what they replaced.
    struct RowChange {
        MDagPath shape;
        MObject vertices;
        MDoubleArray before;
        MDoubleArray after;
    };

    // The cluster (the first object) and the vertices (the other objects, or the selection).
    MStatus readTargets(const MArgDatabase& arguments) {
        MStringArray objects;
        arguments.getObjects(objects);
        if (objects.length() == 0) {
            displayError("skinPercent: name the skinCluster and the vertices");
            return MStatus::kInvalidParameter;
        }
        MSelectionList clusterList;
        MStatus status = host::buildcommands::resolveName(objects[0], clusterList);
        if (!status) {
            return status;
        }
        MObject cluster;
        clusterList.getDependNode(0, cluster);
        if (!cluster.hasFn(MFn::kSkinClusterFilter)) {
            displayError(MString("skinPercent: ") + objects[0] + " is not a skinCluster");
            return MStatus::kInvalidParameter;
        }
        skin_.setObject(cluster);
        if (skin_.influenceObjects(influences_) == 0) {
            displayError(MString("skinPercent: ") + objects[0] + " has no influences");
            return MStatus::kInvalidParameter;
        }

        MSelectionList components;
        if (objects.length() == 1) {
            components = host::currentSelection().active;
        }
        for (unsigned int i = 1; i < objects.length(); ++i) {
            status = host::buildcommands::resolveName(objects[i], components);
            if (!status) {
                return status;
            }
        }
        if (components.isEmpty()) {
            displayError("skinPercent: name or select the vertices");
            return MStatus::kInvalidParameter;
        }
        for (const MSelectionList::Item& item : components.items()) {
            host::buildcommands::MeshVertices vertices;
            status = host::buildcommands::meshVerticesOf(item, "skinPercent", vertices);
            if (!status) {
                return status;
            }
            targets_.push_back(std::move(vertices));
        }
        return MStatus::kSuccess;
    }

    // The influence's position in the cluster's list; -1 (with the error displayed) when it is not one.
    int influenceIndex(const MString& name) const {
        MSelectionList list;
        if (!host::buildcommands::resolveName(name, list)) {
            return -1;
        }
        MDagPath path;
        list.getDagPath(0, path);
        for (unsigned int i = 0; i < influences_.length(); ++i) {
            if (influences_[i] == path) {
                return static_cast<int>(i);
            }
        }
        displayError(MString("skinPercent: ") + name + " is not an influence of " +
                     MFnDependencyNode(skin_.object()).name());
        return -1;
    }

    MStatus weightsOf(const host::buildcommands::MeshVertices& target, MDoubleArray& weights) const {
        unsigned int count = 0;
        const MStatus status = skin_.getWeights(
            target.shape, host::buildcommands::vertexComponent(target.vertices), weights, count);
        if (!status) {
            displayError(MString("skinPercent: ") + target.shape.partialPathName() + " is not deformed by " +
                         MFnDependencyNode(skin_.object()).name());
        }
        return status;
    }

    // -q -value: every influence's weight of each vertex, vertex after vertex; -q -transform J: J's
    // weight of each vertex. -ignoreBelow leaves out the weights at or under its value.
    MStatus query(const MArgDatabase& arguments) const {
        if (!arguments.isFlagSet("-value") && !arguments.isFlagSet("-transform")) {
            displayError("skinPercent: query -value or -transform");
            return MStatus::kInvalidParameter;
        }
        int only = -1;
        if (arguments.isFlagSet("-transform")) {
            only = influenceIndex(arguments.flagArgumentString("-transform", 0));
            if (only < 0) {
                return MStatus::kInvalidParameter;
            }
        }
        double ignoreBelow = -1.0;
        if (arguments.isFlagSet("-ignoreBelow")) {
            arguments.getFlagArgument("-ignoreBelow", 0, ignoreBelow);
        }
        const unsigned int influenceCount = influences_.length();
        MDoubleArray result;
        for (const host::buildcommands::MeshVertices& target : targets_) {
            MDoubleArray weights;
            const MStatus status = weightsOf(target, weights);
            if (!status) {
                return status;
            }
            for (std::size_t v = 0; v < target.vertices.size(); ++v) {
                for (unsigned int i = 0; i < influenceCount; ++i) {
                    const double weight = weights[static_cast<unsigned int>(v) * influenceCount + i];
                    if ((only < 0 || static_cast<unsigned int>(only) == i) &&
                        (only >= 0 || weight > ignoreBelow)) {
                        result.append(weight);
                    }
                }
            }
        }
        if (only >= 0 && result.length() == 1) {
            setResult(result[0]);
        } else {
            setResult(result);
        }
        return MStatus::kSuccess;
    }

    // Reads the edit's flags; false (with the error displayed) for an unknown influence or bad value.
    bool readEdit(const MArgDatabase& arguments, WeightEdit& edit) const {
        for (unsigned int use = 0; use < arguments.numberOfFlagUses("-transformValue"); ++use) {
            MArgList pair;
            arguments.getFlagArgumentList("-transformValue", use, pair);
            InfluenceValue entry;
            entry.influence = influenceIndex(pair.asString(0));
            entry.value = pair.asDouble(1);
            if (entry.influence < 0) {
                return false;
            }
            edit.values.push_back(entry);
        }
        if (arguments.isFlagSet("-transform")) {
            if (!arguments.isFlagSet("-value")) {
                displayError("skinPercent: -transform needs -value to set a weight");
                return false;
            }
            InfluenceValue entry;
            entry.influence = influenceIndex(arguments.flagArgumentString("-transform", 0));
            entry.value = arguments.flagArgumentDouble("-value", 0);
            if (entry.influence < 0) {
                return false;
            }
            edit.values.push_back(entry);
        }
        for (const InfluenceValue& entry : edit.values) {
            if (!edit.relative && (entry.value < 0.0 || entry.value > 1.0)) {
                displayError("skinPercent: weights must be between 0 and 1");
                return false;
            }
        }
        if (arguments.isFlagSet("-normalize")) {
            arguments.getFlagArgument("-normalize", 0, edit.normalize);
        }
        if (arguments.isFlagSet("-pruneWeights")) {
            arguments.getFlagArgument("-pruneWeights", 0, edit.pruneBelow);
            if (edit.pruneBelow < 0.0) {
                displayError("skinPercent: -pruneWeights must not be negative");
                return false;
            }
        }
        if (arguments.isFlagSet("-zeroRemainingInfluences")) {
            arguments.getFlagArgument("-zeroRemainingInfluences", 0, edit.zeroRemaining);
        }
        return true;
    }

    MStatus edit(const MArgDatabase& arguments) {
        WeightEdit edit;
        if (arguments.isFlagSet("-relative")) {
            arguments.getFlagArgument("-relative", 0, edit.relative);
        }
        if (!readEdit(arguments, edit)) {
            return MStatus::kInvalidParameter;
        }
        if (edit.values.empty() && edit.pruneBelow < 0.0 && !arguments.isFlagSet("-normalize")) {
            displayError(
                "skinPercent: give -transformValue, -transform with -value, -normalize or -pruneWeights");
            return MStatus::kInvalidParameter;
        }
        const int influenceCount = static_cast<int>(influences_.length());
        std::vector<char> given;
        for (const host::buildcommands::MeshVertices& target : targets_) {
            RowChange change;
            change.shape = target.shape;
            change.vertices = host::buildcommands::vertexComponent(target.vertices);
            MStatus status = weightsOf(target, change.before);
            if (!status) {
                return status;
            }
            change.after = change.before;
            for (std::size_t v = 0; v < target.vertices.size(); ++v) {
                applyEdit(edit, &change.after[static_cast<unsigned int>(v * influenceCount)], influenceCount,
                          given);
            }
            changes_.push_back(std::move(change));
        }
        // Every target was read before anything is written; the engine reverts the statement if a
        // write fails part way.
        return writeRows(false);
    }

    MStatus writeRows(bool before) {
        MIntArray all;
        for (unsigned int i = 0; i < influences_.length(); ++i) {
            all.append(static_cast<int>(i));
        }
        for (const RowChange& change : changes_) {
            const MStatus status = skin_.setWeights(change.shape, change.vertices, all,
                                                    before ? change.before : change.after, false);
            if (!status) {
                return status;
            }
        }
        return MStatus::kSuccess;
    }

    MFnSkinCluster skin_;
    MDagPathArray influences_;
    std::vector<host::buildcommands::MeshVertices> targets_;
    std::vector<RowChange> changes_;
};

} // namespace

HOST_BUILTIN_COMMAND(skinPercent, SkinPercentCommand);
