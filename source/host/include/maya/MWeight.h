// The weight of one component element: its influence (a soft selection's falloff, 1 for a plain
// selection) and its seam value.
#pragma once

#include <maya/MTypes.h>

class MWeight {
public:
    MWeight() = default;
    MWeight(float influence, float seam) : influence_(influence), seam_(seam) {}

    float influence() const { return influence_; }
    float seam() const { return seam_; }
    void setInfluence(float influence) { influence_ = influence; }
    void setSeam(float seam) { seam_ = seam; }

private:
    float influence_ = 1.0f;
    float seam_ = 0.0f;
};
