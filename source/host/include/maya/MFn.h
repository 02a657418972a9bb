// Function-set types: what an MObject is (node, attribute, data or component) and which function sets
// work on it. The component types keep the host's numeric values, which plug-ins compare as numbers;
// the others are this host's own numbering.
#pragma once

class MFn {
public:
    enum Type {
        kInvalid = 0,
        kBase = 1,
        kNamedObject = 2,
        kDependencyNode = 4,

        // Attributes
        kAttribute = 10,
        kNumericAttribute = 11,
        kTypedAttribute = 12,
        kMessageAttribute = 13,
        kCompoundAttribute = 14,
        kMatrixAttribute = 15,
        kEnumAttribute = 16,

        // DAG nodes
        kDagNode = 107,
        kWorld = 108,
        kTransform = 110,
        kJoint = 121,
        kShape = 248,
        kSurface = 293,
        kMesh = 296,
        kPluginShape = 305,

        // Dependency nodes
        kGeometryFilt = 340,
        kSkinClusterFilter = 682,
        kPluginDependNode = 460,

        // Components
        kComponent = 524,
        kSingleIndexedComponent = 533,
        kMeshEdgeComponent = 547,
        kMeshPolygonComponent = 548,
        kMeshVertComponent = 550,

        // Data
        kData = 580,
        kGeometryData = 581,
        kMeshData = 590,
        kMatrixData = 596,
        kNumericData = 597,
        kStringData = 601,
        kPluginData = 605,
        kComponentListData = 606,

        // A loaded plug-in module (MFnPlugin)
        kPlugin = 1000,

        kLast = 1100,
    };
};
