// Array of DAG paths.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MHostArray.h>

class MDagPathArray : public MHostArray<MDagPath> {
public:
    using MHostArray<MDagPath>::MHostArray;
};
