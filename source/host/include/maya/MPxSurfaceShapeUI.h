// Base class of the user interface object a surface shape type registers with its node type
// (MFnPlugin::registerShape). Selection in the viewport asks it whether a pick hit the shape; the default
// (and so a shape that cannot be picked) answers false.
#pragma once

#include <maya/MTypes.h>

class MPointArray;
class MSelectInfo;
class MSelectionList;

class HOSTAPI_EXPORT MPxSurfaceShapeUI {
public:
    MPxSurfaceShapeUI() = default;
    virtual ~MPxSurfaceShapeUI();
    MPxSurfaceShapeUI(const MPxSurfaceShapeUI&) = delete;
    MPxSurfaceShapeUI& operator=(const MPxSurfaceShapeUI&) = delete;

    virtual bool select(MSelectInfo& selectInfo, MSelectionList& selectionList,
                        MPointArray& worldSpaceSelectPoints) const;
};
