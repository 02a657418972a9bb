// Array of unsigned int values.
#pragma once

#include <maya/MHostArray.h>

class MUintArray : public MHostArray<unsigned int> {
public:
    using MHostArray<unsigned int>::MHostArray;
};
