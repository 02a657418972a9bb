// Array of plugs.
#pragma once

#include <maya/MHostArray.h>
#include <maya/MPlug.h>

// Gets its constructors and all its behaviour from MHostArray, adding none.
class MPlugArray : public MHostArray<MPlug> {
public:
    using MHostArray<MPlug>::MHostArray;
};
