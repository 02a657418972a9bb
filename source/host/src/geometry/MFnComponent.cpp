/*
 * Lets API callers build and read a component, a list of element numbers with optional weights,
 * through function sets attached to a shared ComponentObject. setObject or create attaches the
 * object, and the other methods reach it through component(), which also reports a missing
 * attachment in the status. The element list, weights and complete count live in that object and
 * not in the function set, so function sets attached to the same object see each other's changes.
 * Methods that return a plain value give a neutral one on failure, and only the status tells it
 * from a real result.
 */
#include <maya/MFnComponent.h>
#include <maya/MFnSingleIndexedComponent.h>

#include <host/graph/Component.h>
#include <host/graph/Object.h>

#include "meshApi.h"

#include <string>

using host::failure;
using host::setStatus;

namespace {

// Guards create, so that it makes only vertex, edge and polygon components, whose elements are
// each named by one integer.
bool isSingleIndexedMeshType(MFn::Type type) {
    return type == MFn::kMeshVertComponent || type == MFn::kMeshEdgeComponent ||
           type == MFn::kMeshPolygonComponent;
}

MStatus indexError(int index, int count) {
    return failure(MStatus::kInvalidParameter, "MFnComponent: index " + std::to_string(index) +
                                                   " is out of range (the component has " +
                                                   std::to_string(count) + " elements)");
}

} // namespace

// ---- MFnComponent ----

MFnComponent::MFnComponent(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    setStatus(status, result);
}

MStatus MFnComponent::setObject(const MObject& object) {
    // A failed attach also drops the object held before, so later calls fail instead of quietly
    // working on the old component.
    if (!hasObj(object) || !std::dynamic_pointer_cast<host::ComponentObject>(object.object())) {
        object_ = MObject();
        return failure(MStatus::kInvalidParameter,
                       std::string("MFnComponent: the object is not a ") + host::typeName(type()));
    }
    object_ = object;
    return MStatus::kSuccess;
}

// Writes the status on success as well as on failure, so callers need to set it again only for
// errors of their own. The returned pointer does not own the component, which object_ keeps alive.
host::ComponentObject* MFnComponent::component(MStatus* status) const {
    auto* component = dynamic_cast<host::ComponentObject*>(object_.object().get());
    setStatus(status, component != nullptr
                          ? MStatus(MStatus::kSuccess)
                          : failure(MStatus::kInvalidParameter, "MFnComponent: no component is attached"));
    return component;
}

// Zero means either an empty component or none attached. isEmpty builds on this and so answers
// true in both cases.
int MFnComponent::elementCount(MStatus* status) const {
    const auto* c = component(status);
    return c != nullptr ? static_cast<int>(c->elements.size()) : 0;
}

bool MFnComponent::isEmpty(MStatus* status) const {
    return elementCount(status) == 0;
}

MFn::Type MFnComponent::componentType(MStatus* status) const {
    const auto* c = component(status);
    return c != nullptr ? c->type : MFn::kInvalid;
}

bool MFnComponent::isComplete(MStatus* status) const {
    const auto* c = component(status);
    // A negative count marks a component that is not complete, so a complete one with zero
    // elements still answers true.
    return c != nullptr && c->completeCount >= 0;
}

bool MFnComponent::hasWeights(MStatus* status) const {
    const auto* c = component(status);
    return c != nullptr && !c->weights.empty();
}

MWeight MFnComponent::weight(int index, MStatus* status) const {
    const auto* c = component(status);
    if (c == nullptr) {
        return MWeight();
    }
    if (!host::inRange(index, static_cast<int>(c->elements.size()))) {
        setStatus(status, indexError(index, static_cast<int>(c->elements.size())));
        return MWeight();
    }
    // Having no weights is not an error: the default weight is returned and the status stays at
    // success, unlike the two cases above.
    if (c->weights.empty()) {
        return MWeight();
    }
    const host::ComponentWeight& w = c->weights[static_cast<size_t>(index)];
    return MWeight(w.influence, w.seam);
}

MStatus MFnComponent::setWeight(int index, const MWeight& weight) {
    MStatus status;
    auto* c = component(&status);
    if (c == nullptr) {
        return status;
    }
    if (!host::inRange(index, static_cast<int>(c->elements.size()))) {
        return indexError(index, static_cast<int>(c->elements.size()));
    }
    // The weight list may still be empty, so it has to be set up before it is indexed. This comes
    // after the range check so that a rejected call does not leave the component with weights.
    c->ensureWeights();
    c->weights[static_cast<size_t>(index)] = host::ComponentWeight{weight.influence(), weight.seam()};
    return MStatus::kSuccess;
}

// ---- MFnSingleIndexedComponent ----

MFnSingleIndexedComponent::MFnSingleIndexedComponent(const MObject& object, MStatus* status) {
    setStatus(status, setObject(object));
}

MObject MFnSingleIndexedComponent::create(MFn::Type componentType, MStatus* status) {
    // A refused type returns before object_ is touched, so whatever was attached stays attached.
    if (!isSingleIndexedMeshType(componentType)) {
        setStatus(status,
                  failure(MStatus::kInvalidParameter, std::string("MFnSingleIndexedComponent::create: ") +
                                                          host::typeName(componentType) +
                                                          " is not a single-indexed component type"));
        return MObject();
    }
    // The caller's handle and this function set refer to the same new component, so elements added
    // afterwards show up through the returned object too.
    object_ = MObject(std::make_shared<host::ComponentObject>(componentType));
    setStatus(status, MStatus::kSuccess);
    return object_;
}

MStatus MFnSingleIndexedComponent::addElement(int element) {
    MStatus status;
    auto* c = component(&status);
    if (c == nullptr) {
        return status;
    }
    if (element < 0) {
        return failure(MStatus::kInvalidParameter,
                       "MFnSingleIndexedComponent::addElement: negative element " + std::to_string(element));
    }
    c->addElement(element);
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::addElements(const MIntArray& elements) {
    MStatus status;
    auto* c = component(&status);
    if (c == nullptr) {
        return status;
    }
    // All elements are checked before the first is added, so the call is all or nothing: {3, -1,
    // 5} fails and leaves out 3 as well.
    for (int element : elements) {
        if (element < 0) {
            return failure(MStatus::kInvalidParameter,
                           "MFnSingleIndexedComponent::addElements: negative element " +
                               std::to_string(element));
        }
    }
    for (int element : elements) {
        c->addElement(element);
    }
    return MStatus::kSuccess;
}

int MFnSingleIndexedComponent::element(int index, MStatus* status) const {
    const auto* c = component(status);
    if (c == nullptr) {
        // Cannot be confused with an element, since addElement and addElements refuse negative
        // numbers.
        return -1;
    }
    if (!host::inRange(index, static_cast<int>(c->elements.size()))) {
        setStatus(status, indexError(index, static_cast<int>(c->elements.size())));
        return -1;
    }
    return c->elements[static_cast<size_t>(index)];
}

MStatus MFnSingleIndexedComponent::getElements(MIntArray& elements) const {
    MStatus status;
    const auto* c = component(&status);
    if (c == nullptr) {
        return status;
    }
    // Replaces the caller's array instead of appending to it. Without a component the array is
    // left as it was.
    elements = MIntArray(c->elements.data(), static_cast<unsigned int>(c->elements.size()));
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::setCompleteData(int numElements) {
    MStatus status;
    auto* c = component(&status);
    if (c == nullptr) {
        return status;
    }
    // Zero is accepted, as a negative count is what marks a component as not complete.
    if (numElements < 0) {
        return failure(MStatus::kInvalidParameter,
                       "MFnSingleIndexedComponent::setCompleteData: negative count");
    }
    c->setComplete(numElements);
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::getCompleteData(int& numElements) const {
    MStatus status;
    const auto* c = component(&status);
    if (c == nullptr) {
        return status;
    }
    // Gives 0 for a component that is not complete as well as for a complete one of size 0, with
    // success in both cases. isComplete tells them apart.
    numElements = c->completeCount >= 0 ? c->completeCount : 0;
    return MStatus::kSuccess;
}
