/*
 * Turns immediate-style drawing calls into primitives appended to a draw list. beginDrawable
 * resets the pen state and opens recording, the setters change that state, and each drawing call
 * builds a primitive that record stamps with the current state and appends. Calls outside a begin
 * and end pair leave no trace in the list. Because the state is copied into each primitive, a
 * setter affects what is drawn after it and not what came before.
 */
#include <maya/MUIDrawManager.h>

#include <host/viewport/DrawList.h>

#include <algorithm>

namespace MHWRender {

namespace {

// A repeat factor and a 16-bit mask, where a set bit means that the line is drawn.
struct Stipple {
    unsigned int factor;
    unsigned short pattern;
};

// 1 on 1 off, 4 on 4 off, 8 on 8 off, 2 on 6 off.
Stipple stippleOf(MUIDrawManager::LineStyle style) {
    switch (style) {
    case MUIDrawManager::kSolid:
        return {1, 0xFFFF};
    case MUIDrawManager::kShortDotted:
        return {1, 0x5555};
    case MUIDrawManager::kShortDashed:
        return {1, 0x0F0F};
    case MUIDrawManager::kDashed:
        return {1, 0x00FF};
    case MUIDrawManager::kDotted:
        return {1, 0x0303};
    }
    // Reached for a value outside the enumeration, which then draws solid.
    return {1, 0xFFFF};
}

host::TextAlign alignOf(MUIDrawManager::TextAlignment alignment) {
    switch (alignment) {
    case MUIDrawManager::kCenter:
        return host::TextAlign::Center;
    case MUIDrawManager::kRight:
        return host::TextAlign::Right;
    case MUIDrawManager::kLeft:
        break;
    }
    return host::TextAlign::Left;
}

// Fills the fields common to all kinds of primitive; the drawing methods add the rest before they
// call record.
host::DrawPrimitive primitive(host::PrimitiveKind kind, bool screenSpace, const MPoint& a) {
    host::DrawPrimitive p;
    p.kind = kind;
    p.screenSpace = screenSpace;
    p.a = a;
    return p;
}

} // namespace

// The manager keeps a pointer to the list, so the list must outlive it.
MUIDrawManager::MUIDrawManager(host::DrawList& target) : target_(&target) {}

// Restores white, solid, one-unit lines and points at depth priority zero. The selection name is
// not part of this state; beginDrawable sets it separately.
void MUIDrawManager::resetState() {
    color_ = MColor(1.0f, 1.0f, 1.0f, 1.0f);
    lineWidth_ = 1.0f;
    lineFactor_ = 1;
    linePattern_ = 0xFFFF;
    depthPriority_ = 0;
    pointSize_ = 1.0f;
    fontSize_ = kDefaultFontSize;
}

// The reset keeps one drawable's colours and widths from leaking into the next.
void MUIDrawManager::beginDrawable(Selectability, unsigned int selectionName) {
    resetState();
    selectionName_ = selectionName;
    open_ = true;
}

// The state keeps its values until the next beginDrawable, but nothing more is recorded.
void MUIDrawManager::endDrawable() {
    open_ = false;
}

void MUIDrawManager::setColor(const MColor& color) {
    color_ = color;
}

void MUIDrawManager::setLineWidth(float width) {
    // Zero, negative and NaN widths all fail the comparison and become 1.
    lineWidth_ = width > 0.0f ? width : 1.0f;
}

void MUIDrawManager::setLineStyle(LineStyle style) {
    const Stipple stipple = stippleOf(style);
    lineFactor_ = stipple.factor;
    linePattern_ = stipple.pattern;
}

void MUIDrawManager::setLineStyle(unsigned int factor, unsigned short pattern) {
    // A factor of 0 becomes 1 and 1000 becomes 256; the pattern is taken as given, even 0, which
    // has no bits set.
    lineFactor_ = std::clamp(factor, 1u, 256u);
    linePattern_ = pattern;
}

void MUIDrawManager::setDepthPriority(unsigned int priority) {
    depthPriority_ = priority;
}

void MUIDrawManager::setPointSize(float size) {
    pointSize_ = size > 0.0f ? size : 1.0f;
}

void MUIDrawManager::setFontSize(unsigned int size) {
    // Sizes are kept from 1 to 200, so 0 becomes 1.
    fontSize_ = std::clamp(size, 1u, 200u);
}

// The single way into the draw list. It takes the primitive by value so that callers can move
// theirs in, text included, and it overwrites any state or selection name already set on it.
void MUIDrawManager::record(host::DrawPrimitive p) {
    if (!open_ || target_ == nullptr) {
        return;
    }
    p.state.color = color_;
    p.state.lineWidth = lineWidth_;
    p.state.lineFactor = lineFactor_;
    p.state.linePattern = linePattern_;
    p.state.depthPriority = depthPriority_;
    p.state.pointSize = pointSize_;
    p.state.fontSize = fontSize_;
    p.selectionName = selectionName_;
    target_->primitives.push_back(std::move(p));
}

void MUIDrawManager::line(const MPoint& start, const MPoint& end) {
    host::DrawPrimitive p = primitive(host::PrimitiveKind::Line, false, start);
    p.b = end;
    record(std::move(p));
}

// The 2d variants differ from the others in the screenSpace flag, which tells the reader of the
// list how to take the coordinates.
void MUIDrawManager::line2d(const MPoint& start, const MPoint& end) {
    host::DrawPrimitive p = primitive(host::PrimitiveKind::Line, true, start);
    p.b = end;
    record(std::move(p));
}

// The normal gives the plane of the circle; circle2d has no need of one and leaves that field at
// its default.
void MUIDrawManager::circle(const MPoint& centre, const MVector& normal, double radius, bool filled) {
    host::DrawPrimitive p = primitive(host::PrimitiveKind::Circle, false, centre);
    p.normal = normal;
    p.radius = radius;
    p.filled = filled;
    record(std::move(p));
}

void MUIDrawManager::circle2d(const MPoint& centre, double radius, bool filled) {
    host::DrawPrimitive p = primitive(host::PrimitiveKind::Circle, true, centre);
    p.radius = radius;
    p.filled = filled;
    record(std::move(p));
}

void MUIDrawManager::point(const MPoint& position) {
    record(primitive(host::PrimitiveKind::Point, false, position));
}

void MUIDrawManager::point2d(const MPoint& position) {
    record(primitive(host::PrimitiveKind::Point, true, position));
}

// The background size, background colour and last flag are accepted but have no effect on the
// recorded primitive.
void MUIDrawManager::text(const MPoint& position, const MString& text, TextAlignment alignment, const int*,
                          const MColor*, bool) {
    host::DrawPrimitive p = primitive(host::PrimitiveKind::Text, false, position);
    p.text = text.asChar();
    p.align = alignOf(alignment);
    record(std::move(p));
}

void MUIDrawManager::text2d(const MPoint& position, const MString& text, TextAlignment alignment, const int*,
                            const MColor*, bool) {
    host::DrawPrimitive p = primitive(host::PrimitiveKind::Text, true, position);
    p.text = text.asChar();
    p.align = alignOf(alignment);
    record(std::move(p));
}

void MUIDrawManager::rect2d(const MPoint& centre, const MVector& up, double scaleX, double scaleY, bool filled) {
    host::DrawPrimitive p = primitive(host::PrimitiveKind::Rect, true, centre);
    // The up direction travels in the normal field, so for a rectangle that field is not a plane
    // normal.
    p.normal = up;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.filled = filled;
    record(std::move(p));
}

} // namespace MHWRender
