// Array of strings.
#pragma once

#include <maya/MHostArray.h>
#include <maya/MString.h>

// Takes all its behaviour from MHostArray, constructors included; an alias instead of a class
// would break the forward declaration in MString.h.
class MStringArray : public MHostArray<MString> {
public:
    using MHostArray<MString>::MHostArray;
};
