#pragma once
// A direction picker: a square divided into eight leaves, one per compass point, each with the
// point's name and a small arrow. A tap on a leaf selects or deselects that direction; selected
// leaves take another colour. The selection is a set of direction names ("N", "NE", …).
//
// Main thread only, as every view.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace kelvra {

class TouchableWindRoseViewDelegate {
public:
    virtual ~TouchableWindRoseViewDelegate() = default;
    // After each tap that toggled a leaf; read selectedAngles from the view.
    virtual void anglesSelected() = 0;
};

class TouchableWindRoseView : public View {
public:
    struct Direction {
        std::string name;
        double angle;      // compass bearing, degrees
        double textAngle;  // turn of the name, degrees
    };

    explicit TouchableWindRoseView(const Rect& frame = Rect());

    const std::set<std::string>& selectedAngles() const { return selectedAngles_; }
    void setSelectedAngles(std::set<std::string> angles);
    const Color& leafColor() const { return leafColor_; }
    void setLeafColor(const Color& color);
    const Color& selectedLeafColor() const { return selectedLeafColor_; }
    void setSelectedLeafColor(const Color& color);
    void setDelegate(std::weak_ptr<TouchableWindRoseViewDelegate> delegate) { delegate_ = std::move(delegate); }

    double thickness() const { return thickness_; }
    const std::vector<Direction>& sectors() const { return sectors_; }
    // min(width, height) / 300: the scale of every size.
    double resizeCoefficient() const;
    Point circleCenter() const;
    double radius() const;
    double pixelValueFromValue(double value) const;
    Point pixelPointWithAngle(double radians, double value, Point center) const;
    // The direction whose leaf holds the point, or empty within a tenth of the width of the
    // centre.
    std::string directionAtPoint(Point point) const;

    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;

private:
    void addSectorViews(const Direction& direction, bool selected);

    std::set<std::string> selectedAngles_;
    Color leafColor_ = Color::lightGrayColor();
    Color selectedLeafColor_ = Color::systemBlueColor();
    std::weak_ptr<TouchableWindRoseViewDelegate> delegate_;
    double thickness_ = 10.0;
    std::vector<Direction> sectors_;
};

}  // namespace kelvra
