// Frames of the flexbox engine, checked against what a browser lays out for the same boxes
// (every box `box-sizing: border-box; min-width: 0; min-height: 0`, sizes in px).

#include "platform/ui/flex/flex_node.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kelvra {
namespace {

using Style = std::function<void(FlexNode&)>;

// Owns the nodes of one test tree and names them.
class Tree {
public:
    // Names the node "root", the key the table-driven tests look up to start the layout, so a case
    // that builds its tree without it fails on that lookup.
    FlexNode& root(const Style& style = {}) { return add("root", nullptr, style); }
    // Styles the node before attaching it, so the parent first sees it configured. A null parent
    // leaves the node detached, which is how roots and second trees are made. Reusing a name
    // points the lookup at the newer node, while the older one stays in its parent.
    FlexNode& add(const std::string& name, FlexNode* parent, const Style& style = {}) {
        FlexNode& node = nodes_.emplace_back();
        if (style) {
            style(node);
        }
        if (parent != nullptr) {
            parent->addChild(&node);
        }
        named_[name] = &node;
        return node;
    }
    // Uses at(), so a misspelt name throws std::out_of_range instead of inserting a null pointer
    // that would then be dereferenced.
    FlexNode& operator[](const std::string& name) { return *named_.at(name); }

private:
    // A deque, because emplace_back leaves existing elements where they are. Parents, named_ and
    // the references returned by add() point straight at these nodes, and a vector would
    // invalidate them when it grows.
    std::deque<FlexNode> nodes_;
    std::map<std::string, FlexNode*> named_;
};

// A fake label: every character is 10 points wide and a line 20 high; words wrap greedily at
// the available width, and the answer is the widest line, as a label's size-that-fits gives.
FlexSize measureText(const std::string& text, float width, FlexMeasureMode widthMode) {
    constexpr float kCharWidth = 10;
    constexpr float kLineHeight = 20;
    // An undefined dimension arrives as NaN, and a comparison with NaN is false, which would break
    // the line at each word. Infinity puts the whole text on one line instead.
    const float limit = widthMode == FlexMeasureMode::Undefined ? std::numeric_limits<float>::infinity() : width;
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    std::size_t line = 0;
    std::size_t widest = 0;
    int lines = 0;
    for (const auto& w : words) {
        // The extra 1 is the space between words. With "hello world foo" at 100, "hello world"
        // needs 11 characters or 110, so "world" starts a line; "world foo" needs 90 and fits. The
        // test on lines keeps the first word from being joined to an empty line.
        if (lines > 0 && static_cast<float>(line + 1 + w.size()) * kCharWidth <= limit) {
            line += 1 + w.size();
        } else {
            // A word is placed even when it is wider than the limit by itself, so the returned
            // width can exceed the offered one.
            line = w.size();
            ++lines;
        }
        widest = std::max(widest, line);
    }
    // "hello world foo" gives 150 x 20 without a limit, 90 x 40 at 100 and 50 x 60 at 70. Empty
    // text has no lines and gives 0 x 0.
    return {static_cast<float>(widest) * kCharWidth, static_cast<float>(lines) * kLineHeight};
}

// The text is copied into the callback, so the label stays valid after the caller's string is
// gone, but its text cannot change later. Tests that need changing text install a callback of
// their own. The offered height is ignored.
void makeLabel(FlexNode& node, const std::string& text) {
    node.setMeasureFunction([text](float w, FlexMeasureMode wm, float, FlexMeasureMode) {
        return measureText(text, w, wm);
    });
}

// Returns a style rather than applying one, so it can be passed straight to add() or called inside
// a larger style as fixed(50, 10)(n), with further setters after it.
Style fixed(float width, float height) {
    return [=](FlexNode& n) {
        n.setWidth(width);
        n.setHeight(height);
    };
}

// Writes the width even when it is undefined, so calling this after setWidth() would discard that
// width. Call it first and put overrides after it.
Style row(float width = kFlexUndefined) {
    return [=](FlexNode& n) {
        n.setFlexDirection(FlexDirection::Row);
        n.setWidth(width);
    };
}

// One table entry: how to build a tree, the space offered to its root and the frames expected
// afterwards.
struct LayoutCase {
    const char* name;
    // Fills an empty tree and must add a node named "root". It runs later, inside the test loop,
    // so it must not hold references to locals of the function that made the table.
    std::function<void(Tree&)> build;
    // An undefined component leaves that dimension of the root to its content, unless the root has
    // a size or limit of its own.
    FlexSize available;
    // Nodes looked up by name, in any order; a node left out is not checked. Positions are
    // relative to the parent's frame, not to the root.
    std::vector<std::pair<std::string, FlexRect>> frames;
};

// Available size with a width and no height limit.
FlexSize availableWidth(float w) { return {w, kFlexUndefined}; }

// The cases lean on engine defaults: a node with no direction stacks its children in a column,
// children stretch across the line, and an item with no factors set neither grows nor shrinks.
// Changing a default changes expected frames here even where the case is about something else.
std::vector<LayoutCase> layoutCases() {
    using J = FlexJustify;
    using A = FlexAlign;
    return {
        {"space-between spreads three items, align-items centre",
         [](Tree& t) {
             // The items take 180 of 300, and the 120 left makes two gaps of 60: b starts at 50 +
             // 60 = 110 and c at 110 + 60 + 60 = 230. The tallest item makes the row 30 high, so a
             // sits at (30 - 10) / 2 = 10.
             auto& r = t.root([](FlexNode& n) {
                 row()(n);
                 n.setJustifyContent(J::SpaceBetween);
                 n.setAlignItems(A::Center);
             });
             t.add("a", &r, fixed(50, 10));
             t.add("b", &r, fixed(60, 20));
             t.add("c", &r, fixed(70, 30));
         },
         availableWidth(300),
         {{"root", {0, 0, 300, 30}}, {"a", {0, 10, 50, 10}}, {"b", {110, 5, 60, 20}}, {"c", {230, 0, 70, 30}}}},
        {"space-around puts half a share at the ends, align-items flex-end",
         [](Tree& t) {
             // The 120 free is 40 per item, half on either side: a starts at 20, b at 20 + 50 + 40
             // = 110 and c at 110 + 60 + 40 = 210. Bottom alignment puts y at 30 less the item's
             // height.
             auto& r = t.root([](FlexNode& n) {
                 row()(n);
                 n.setJustifyContent(J::SpaceAround);
                 n.setAlignItems(A::FlexEnd);
             });
             t.add("a", &r, fixed(50, 10));
             t.add("b", &r, fixed(60, 20));
             t.add("c", &r, fixed(70, 30));
         },
         availableWidth(300),
         {{"a", {20, 20, 50, 10}}, {"b", {110, 10, 60, 20}}, {"c", {210, 0, 70, 30}}}},
        {"justify centre; align-self overrides align-items",
         [](Tree& t) {
             // The whole 120 of free space is halved, so the group starts at 60 with no gaps
             // inside it. Only b leaves the centre line, to y 0.
             auto& r = t.root([](FlexNode& n) {
                 row()(n);
                 n.setJustifyContent(J::Center);
                 n.setAlignItems(A::Center);
             });
             t.add("a", &r, fixed(50, 10));
             t.add("b", &r, [](FlexNode& n) {
                 fixed(60, 20)(n);
                 n.setAlignSelf(A::FlexStart);
             });
             t.add("c", &r, fixed(70, 30));
         },
         availableWidth(300),
         {{"a", {60, 10, 50, 10}}, {"b", {110, 0, 60, 20}}, {"c", {170, 0, 70, 30}}}},
        {"justify flex-end with margins",
         [](Tree& t) {
             // Padding leaves 290 and the items with margins take 120, so a starts at 5 + 170 =
             // 175 and b at 175 + 50 + 10 = 235. Vertical margins count towards the line: b needs
             // 20 + 4 = 24 against 13 for a, which makes the root 24 + 10 = 34 high.
             auto& r = t.root([](FlexNode& n) {
                 row()(n);
                 n.setJustifyContent(J::FlexEnd);
                 n.setAlignItems(A::FlexStart);
                 n.setPadding(5);
             });
             t.add("a", &r, [](FlexNode& n) {
                 fixed(50, 10)(n);
                 n.setMarginRight(10);
                 n.setMarginTop(3);
             });
             t.add("b", &r, [](FlexNode& n) {
                 fixed(60, 20)(n);
                 n.setMarginBottom(4);
             });
         },
         availableWidth(300),
         {{"root", {0, 0, 300, 34}}, {"a", {175, 8, 50, 10}}, {"b", {235, 5, 60, 20}}}},
        {"overflowing space-between starts at the start, space-around centres",
         [](Tree& t) {
             // Two 80-wide items overflow 100 by 60. A negative gap would make them overlap, so
             // space-between packs them from the start, while space-around splits the overflow and
             // starts at -30. No shrink factor is set, so both keep their 80.
             auto& r = t.root(row());
             auto& between = t.add("between", &r, [](FlexNode& n) {
                 row(100)(n);
                 n.setJustifyContent(J::SpaceBetween);
             });
             t.add("b1", &between, fixed(80, 10));
             t.add("b2", &between, fixed(80, 10));
             auto& around = t.add("around", &r, [](FlexNode& n) {
                 row(100)(n);
                 n.setJustifyContent(J::SpaceAround);
             });
             t.add("a1", &around, fixed(80, 10));
             t.add("a2", &around, fixed(80, 10));
         },
         availableWidth(200),
         {{"b1", {0, 0, 80, 10}}, {"b2", {80, 0, 80, 10}}, {"a1", {-30, 0, 80, 10}}, {"a2", {50, 0, 80, 10}}}},

        {"grow shares the free space by factor; stretch fills the height",
         [](Tree& t) {
             // The widths add up to 280, leaving 120 to split 1 to 3: a gains 30 and b gains 90 on
             // top of its own width. None has a height, so the row's 50 is stretched into them.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 n.setWidth(100);
                 n.setFlexGrow(1);
             });
             t.add("b", &r, [](FlexNode& n) {
                 n.setWidth(100);
                 n.setFlexGrow(3);
             });
             t.add("c", &r, [](FlexNode& n) { n.setWidth(80); });
         },
         {400, 50},
         {{"a", {0, 0, 130, 50}}, {"b", {130, 0, 190, 50}}, {"c", {320, 0, 80, 50}}}},
        {"grow with shrink, room to spare: both grow",
         [](Tree& t) {
             // With 100 to spare the shrink factor plays no part, and equal grow factors give 50
             // to each item.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexGrow(1);
                 n.setFlexShrink(1);
             });
             t.add("b", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexGrow(1);
             });
         },
         availableWidth(300),
         {{"a", {0, 0, 150, 10}}, {"b", {150, 0, 150, 10}}}},
        {"grow with shrink, overflowing: only the shrinkable item gives way",
         [](Tree& t) {
             // The items are 50 too wide together, so the grow factors play no part. Item b has no
             // shrink factor, and a absorbs the whole 50.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexGrow(1);
                 n.setFlexShrink(1);
             });
             t.add("b", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexGrow(1);
             });
         },
         availableWidth(150),
         {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 100, 10}}}},
        {"shrink is weighted by base size",
         [](Tree& t) {
             // The 200 of overflow is divided by factor times base size, 300 to 100, so a loses
             // 150 and b loses 50. Dividing by the factors alone would take 100 from each and
             // leave b at 0.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 fixed(300, 10)(n);
                 n.setFlexShrink(1);
             });
             t.add("b", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexShrink(1);
             });
         },
         availableWidth(200),
         {{"root", {0, 0, 200, 10}}, {"a", {0, 0, 150, 10}}, {"b", {150, 0, 50, 10}}}},
        {"fractional shrink times base size: 0.5 x 200 weighs as 1 x 100",
         [](Tree& t) {
             // Both weights come to 100, so the 60 of overflow costs each item 30 despite their
             // different factors.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 fixed(200, 10)(n);
                 n.setFlexShrink(0.5f);
             });
             t.add("b", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexShrink(1);
             });
         },
         availableWidth(240),
         {{"a", {0, 0, 170, 10}}, {"b", {170, 0, 70, 10}}}},
        {"shrink weighs the base size less the padding",
         [](Tree& t) {
             // The weight of a is 120 - 20 = 100, equal to that of b, so the 50 of overflow costs
             // each 25. Weighing the full 120 would take more from a than from b.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 fixed(120, 10)(n);
                 n.setPaddingLeft(20);
                 n.setFlexShrink(1);
             });
             t.add("b", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexShrink(1);
             });
         },
         availableWidth(170),
         {{"a", {0, 0, 95, 10}}, {"b", {95, 0, 75, 10}}}},
        {"factors summing below 1 take only that share of the space",
         [](Tree& t) {
             // The grower has 100 free and a factor sum of 0.5, so it hands out 50 and leaves the
             // rest empty. The shrinker is 50 over and recovers 25, so its child still overflows
             // at 75. The two rows fill the root's 250 exactly, which keeps the outer level out of
             // the result.
             auto& r = t.root(row());
             auto& g = t.add("grower", &r, [](FlexNode& n) {
                 row(200)(n);
                 n.setHeight(10);
             });
             t.add("g", &g, [](FlexNode& n) {
                 n.setWidth(100);
                 n.setFlexGrow(0.5f);
             });
             auto& s = t.add("shrinker", &r, [](FlexNode& n) {
                 row(50)(n);
                 n.setHeight(10);
             });
             t.add("s", &s, [](FlexNode& n) {
                 n.setWidth(100);
                 n.setFlexShrink(0.5f);
             });
         },
         availableWidth(250),
         {{"g", {0, 0, 150, 10}}, {"s", {0, 0, 75, 10}}}},
        {"a NaN shrink factor counts as 0; shrinking stops at the padding",
         [](Tree& t) {
             // The row is 70 over. The NaN item stays at 50, and the other can give up only the 60
             // inside its padding, stopping at 20 + 20 = 40. The remaining 10 overflows the row.
             auto& r = t.root(row());
             t.add("nan", &r, [](FlexNode& n) {
                 fixed(50, 10)(n);
                 n.setFlexShrink(std::numeric_limits<float>::quiet_NaN());
             });
             t.add("padded", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setPaddingHorizontal(20);
                 n.setFlexShrink(1);
             });
         },
         availableWidth(80),
         {{"nan", {0, 0, 50, 10}}, {"padded", {50, 0, 40, 10}}}},

        {"max width caps a growing item; the others take the rest",
         [](Tree& t) {
             // The 250 beside c would first split into 125 each. Item a is held at 50, and its
             // unused share goes back to b, which ends at 200; a single pass would leave a hole of
             // 75.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 n.setFlexGrow(1);
                 n.setMaxWidth(50);
             });
             t.add("b", &r, [](FlexNode& n) { n.setFlexGrow(1); });
             t.add("c", &r, [](FlexNode& n) { n.setWidth(50); });
         },
         {300, 20},
         {{"a", {0, 0, 50, 20}}, {"b", {50, 0, 200, 20}}, {"c", {250, 0, 50, 20}}}},
        {"min width holds a shrinking item; the others shrink more",
         [](Tree& t) {
             // An even split would take 50 from each, but a stops at 80. The 30 it could not give
             // up moves to b, which ends at 20, and the row closes at 100.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexShrink(1);
                 n.setMinWidth(80);
             });
             t.add("b", &r, [](FlexNode& n) {
                 fixed(100, 10)(n);
                 n.setFlexShrink(1);
             });
         },
         availableWidth(100),
         {{"a", {0, 0, 80, 10}}, {"b", {80, 0, 20, 10}}}},
        {"max height caps a stretch, min height beats the line, min beats max",
         [](Tree& t) {
             // The root's height is given, so b overflows it at 120 instead of making it taller,
             // and a is stretched only as far as 40. For c the maximum would cut the width to 20,
             // but the minimum is applied after it and gives 30.
             auto& r = t.root(row());
             t.add("a", &r, [](FlexNode& n) {
                 n.setWidth(50);
                 n.setMaxHeight(40);
             });
             t.add("b", &r, [](FlexNode& n) {
                 n.setWidth(50);
                 n.setMinHeight(120);
             });
             t.add("c", &r, [](FlexNode& n) {
                 fixed(10, 10)(n);
                 n.setMinWidth(30);
                 n.setMaxWidth(20);
             });
         },
         {200, 100},
         {{"root", {0, 0, 200, 100}}, {"a", {0, 0, 50, 40}}, {"b", {50, 0, 50, 120}}, {"c", {100, 0, 30, 10}}}},
        {"a negative maximum gives an empty box; an infinite one no limit",
         [](Tree& t) {
             // The negative maximum is treated as 0 rather than giving a negative width, and the
             // space it refuses goes to the infinite one, which takes the full 100.
             auto& r = t.root(row());
             t.add("negative", &r, [](FlexNode& n) {
                 n.setFlexGrow(1);
                 n.setMaxWidth(-20);
             });
             t.add("infinite", &r, [](FlexNode& n) {
                 n.setFlexGrow(1);
                 n.setMaxWidth(std::numeric_limits<float>::infinity());
             });
         },
         {100, 10},
         {{"negative", {0, 0, 0, 10}}, {"infinite", {0, 0, 100, 10}}}},
        {"an unbounded root keeps to its own maximum and minimum",
         [](Tree& t) {
             // The items want 150 but the root's own maximum is 120, and that limit is what they
             // shrink against: each gives up 10. The minimum lifts the root from 10 to 40 high,
             // while the items keep their set height.
             auto& r = t.root([](FlexNode& n) {
                 row()(n);
                 n.setMaxWidth(120);
                 n.setMinHeight(40);
             });
             for (const char* name : {"a", "b", "c"}) {
                 t.add(name, &r, [](FlexNode& n) {
                     fixed(50, 10)(n);
                     n.setFlexShrink(1);
                 });
             }
         },
         {kFlexUndefined, kFlexUndefined},
         {{"root", {0, 0, 120, 40}}, {"a", {0, 0, 40, 10}}, {"b", {40, 0, 40, 10}}, {"c", {80, 0, 40, 10}}}},

        {"nested: a row of icon and growing column inside a padded column",
         [](Tree& t) {
             // Inside the padding 180 is left, and the icon takes 25 with its margin, so the
             // growing column gets 155. That column is 10 + 5 + 15 = 30 high, which sets the
             // header's height, puts the footer at 10 + 30 = 40 and makes the root 10 + 30 + 30 +
             // 10 = 80.
             auto& r = t.root([](FlexNode& n) { n.setPadding(10); });
             auto& header = t.add("header", &r, row());
             t.add("icon", &header, [](FlexNode& n) {
                 fixed(20, 20)(n);
                 n.setMarginRight(5);
             });
             auto& texts = t.add("texts", &header, [](FlexNode& n) { n.setFlexGrow(1); });
             t.add("t1", &texts, fixed(40, 10));
             t.add("t2", &texts, [](FlexNode& n) {
                 fixed(60, 15)(n);
                 n.setMarginTop(5);
             });
             t.add("footer", &r, [](FlexNode& n) { n.setHeight(30); });
         },
         availableWidth(200),
         {{"root", {0, 0, 200, 80}},
          {"header", {10, 10, 180, 30}},
          {"icon", {0, 0, 20, 20}},
          {"texts", {25, 0, 155, 30}},
          {"t1", {0, 0, 40, 10}},
          {"t2", {0, 15, 60, 15}},
          {"footer", {10, 40, 180, 30}}}},
        {"nested: a row centred in a column hugs its items; columns in the row stack",
         [](Tree& t) {
             // The sizes come from the inside out: left is 30 + 4 wide and 20 + 4 high, so the
             // strip is 34 + 10 + 30 = 74 by 24. Centring then gives (200 - 74) / 2 = 63 and (100
             // - 24) / 2 = 38. Bottom alignment puts right at 24 - 10 = 14.
             auto& r = t.root([](FlexNode& n) {
                 n.setAlignItems(FlexAlign::Center);
                 n.setJustifyContent(FlexJustify::Center);
             });
             auto& strip = t.add("strip", &r, [](FlexNode& n) {
                 row()(n);
                 n.setAlignItems(FlexAlign::FlexEnd);
             });
             auto& left = t.add("left", &strip, [](FlexNode& n) { n.setPadding(2); });
             t.add("l1", &left, fixed(30, 10));
             t.add("l2", &left, fixed(20, 10));
             t.add("right", &strip, [](FlexNode& n) {
                 fixed(30, 10)(n);
                 n.setMarginLeft(10);
             });
         },
         {200, 100},
         {{"strip", {63, 38, 74, 24}},
          {"left", {0, 0, 34, 24}},
          {"l1", {2, 2, 30, 10}},
          {"l2", {2, 12, 20, 10}},
          {"right", {44, 14, 30, 10}}}},

        {"a child left out of the layout takes no room",
         [](Tree& t) {
             // Both ways of leaving a node out are covered. Either node would make the row 100
             // high and take part in the spacing; without them c lands at 200 - 50 = 150, and the
             // excluded nodes report an empty frame.
             auto& r = t.root([](FlexNode& n) {
                 row()(n);
                 n.setJustifyContent(J::SpaceBetween);
             });
             t.add("a", &r, fixed(50, 10));
             t.add("hidden", &r, [](FlexNode& n) {
                 fixed(50, 100)(n);
                 n.setIncludedInLayout(false);
             });
             t.add("off", &r, [](FlexNode& n) {
                 fixed(50, 100)(n);
                 n.setEnabled(false);
             });
             t.add("c", &r, fixed(50, 10));
         },
         availableWidth(200),
         {{"root", {0, 0, 200, 10}}, {"a", {0, 0, 50, 10}}, {"c", {150, 0, 50, 10}}, {"hidden", {0, 0, 0, 0}},
          {"off", {0, 0, 0, 0}}}},

        {"a wrapping label in a column takes the width its lines need",
         [](Tree& t) {
             // The label is offered 100, breaks into two lines and reports the longer one, 90.
             // Flex-start keeps it at that width instead of widening it to the column.
             auto& r = t.root([](FlexNode& n) { n.setAlignItems(FlexAlign::FlexStart); });
             makeLabel(t.add("label", &r), "hello world foo");
         },
         availableWidth(100),
         {{"root", {0, 0, 100, 40}}, {"label", {0, 0, 90, 40}}}},
        {"a stretched label wraps inside the column's padding",
         [](Tree& t) {
             // The content box is 100 wide. The label fills all of it, although its longest line
             // needs only 90, and the two lines plus the padding make the root 60 high.
             auto& r = t.root([](FlexNode& n) { n.setPadding(10); });
             makeLabel(t.add("label", &r), "hello world foo");
         },
         availableWidth(120),
         {{"root", {0, 0, 120, 60}}, {"label", {10, 10, 100, 40}}}},
        {"a label shrinking in a row wraps at its final width",
         [](Tree& t) {
             // The icon keeps 30, which leaves 70 for the label, where each word needs its own
             // line: 60 high. A height kept from a wider measurement would be too small, so the
             // final width has to decide it.
             auto& r = t.root([](FlexNode& n) {
                 row()(n);
                 n.setAlignItems(FlexAlign::FlexStart);
             });
             t.add("icon", &r, fixed(30, 30));
             auto& label = t.add("label", &r, [](FlexNode& n) { n.setFlexShrink(1); });
             makeLabel(label, "hello world foo");
         },
         availableWidth(100),
         {{"root", {0, 0, 100, 60}}, {"icon", {0, 0, 30, 30}}, {"label", {30, 0, 70, 60}}}},
        {"a label under a max width wraps there, the row hugging it",
         [](Tree& t) {
             // On one line the label wants 150, which the maximum cuts to 70. It keeps those 70
             // although its longest wrapped line is just 50, so the row is 30 + 70 = 100 wide. The
             // icon is centred at (60 - 30) / 2 = 15.
             auto& r = t.root([](FlexNode& n) {
                 row()(n);
                 n.setAlignItems(FlexAlign::Center);
             });
             t.add("icon", &r, fixed(30, 30));
             auto& label = t.add("label", &r, [](FlexNode& n) { n.setMaxWidth(70); });
             makeLabel(label, "hello world foo");
         },
         {kFlexUndefined, kFlexUndefined},
         {{"root", {0, 0, 100, 60}}, {"icon", {0, 15, 30, 30}}, {"label", {30, 0, 70, 60}}}},
    };
}

// Each case gets a fresh tree, so no cached measurement or dirty flag carries over to the next.
// The trace adds the case name to a failure, and EXPECT lets the remaining frames and cases run
// after one.
TEST(FlexLayout, FramesMatchTheCssAlgorithm) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        Tree tree;
        c.build(tree);
        tree["root"].calculateLayoutWithSize(c.available);
        for (const auto& [name, frame] : c.frames) {
            EXPECT_EQ(tree[name].layoutFrame(), frame) << name;
        }
    }
}

// A wrapping row of the given width (undefined: as wide as its content allows).
Style wrappingRow(float width = kFlexUndefined) {
    // Flex-start keeps items at their own height, so line positions can be read straight from the
    // frames. Cases that need stretching must set it after this style, or it is overwritten.
    return [=](FlexNode& n) {
        row(width)(n);
        n.setFlexWrap(FlexWrap::Wrap);
        n.setAlignItems(FlexAlign::FlexStart);
    };
}

// Three 40 x 20 items in a wrapping row 100 wide: two on the first line, one on the second.
void threeBoxes(Tree& t, FlexNode& parent, const Style& extra = {}) {
    // The extra style runs after the fixed size, so it can override it. Capturing it by reference
    // is sound because add() calls the style before it returns.
    for (const char* name : {"a", "b", "c"}) {
        t.add(name, &parent, [&](FlexNode& n) {
            fixed(40, 20)(n);
            if (extra) {
                extra(n);
            }
        });
    }
}

// The first cases are written out, the align-content ones are generated from a small table, and a
// last one covers a single line and overflowing lines.
std::vector<LayoutCase> wrapCases() {
    using AC = FlexAlignContent;
    std::vector<LayoutCase> cases = {
        {"three 40-pt items in 100 pt: two on the first line, one on the second",
         [](Tree& t) { threeBoxes(t, t.root(wrappingRow())); },
         availableWidth(100),
         {{"root", {0, 0, 100, 40}}, {"a", {0, 0, 40, 20}}, {"b", {40, 0, 40, 20}}, {"c", {0, 20, 40, 20}}}},
        {"margins count; a line may fill exactly; justify per line",
         [](Tree& t) {
             // With the margin an item takes 50, so two fill the 100 exactly and still share a
             // line. That line has nothing to distribute, while the second centres its one item at
             // (100 - 50) / 2 = 25.
             auto& r = t.root([](FlexNode& n) {
                 wrappingRow()(n);
                 n.setJustifyContent(FlexJustify::Center);
             });
             threeBoxes(t, r, [](FlexNode& n) { n.setMarginRight(10); });
         },
         availableWidth(100),
         {{"a", {0, 0, 40, 20}}, {"b", {50, 0, 40, 20}}, {"c", {25, 20, 40, 20}}}},
        {"a growing item grows in its own line only",
         [](Tree& t) {
             // Free space is worked out per line. The first line has 20 left but no growing item,
             // so it stays empty; c has 60 free on its own line and grows to 100.
             auto& r = t.root(wrappingRow());
             t.add("a", &r, fixed(40, 20));
             t.add("b", &r, fixed(40, 20));
             t.add("c", &r, [](FlexNode& n) {
                 fixed(40, 20)(n);
                 n.setFlexGrow(1);
             });
         },
         availableWidth(100),
         {{"a", {0, 0, 40, 20}}, {"b", {40, 0, 40, 20}}, {"c", {0, 20, 100, 20}}}},
        {"an item wider than the line takes one alone: a label wraps at the line, a box shrinks to it",
         [](Tree& t) {
             // The label would need 30 + 150 beside a, so it moves to a new line and is measured
             // there within 100, giving 90 x 40. The box also gets its own line and shrinks from
             // 150 to 100. The lines add up to 20 + 40 + 10 = 70.
             auto& r = t.root(wrappingRow());
             t.add("a", &r, fixed(30, 20));
             makeLabel(t.add("label", &r), "hello world foo");  // 150 wide on one line
             t.add("big", &r, [](FlexNode& n) {
                 fixed(150, 10)(n);
                 n.setFlexShrink(1);
             });
         },
         availableWidth(100),
         {{"root", {0, 0, 100, 70}}, {"a", {0, 0, 30, 20}}, {"label", {0, 20, 90, 40}}, {"big", {0, 60, 100, 10}}}},
        {"lines stretch their items to the thickest; align-items centre within each line",
         [](Tree& t) {
             // The row's own width of 100 wins over the 200 available. The first line, 60 + 40, is
             // 30 thick because of b, and a is stretched to it. The second is 20 thick because of
             // d, so c is centred at 30 + (20 - 10) / 2 = 35.
             auto& r = t.root([](FlexNode& n) {
                 wrappingRow(100)(n);
                 n.setAlignItems(FlexAlign::Stretch);
             });
             t.add("a", &r, [](FlexNode& n) { n.setWidth(60); });
             t.add("b", &r, fixed(40, 30));
             t.add("c", &r, [](FlexNode& n) {
                 fixed(40, 10)(n);
                 n.setAlignSelf(FlexAlign::Center);
             });
             t.add("d", &r, fixed(40, 20));
         },
         availableWidth(200),
         {{"root", {0, 0, 100, 50}},
          {"a", {0, 0, 60, 30}},
          {"b", {60, 0, 40, 30}},
          {"c", {0, 35, 40, 10}},
          {"d", {40, 30, 40, 20}}}},
        {"a wrapping row not given its width hugs its longest line",
         [](Tree& t) {
             // The wrapping row breaks its lines at the available 100 but then takes the longest
             // line, 80, as its width. Flex-start on the root matters here, as stretching would
             // widen it to 100.
             auto& r = t.root([](FlexNode& n) { n.setAlignItems(FlexAlign::FlexStart); });
             threeBoxes(t, t.add("wrap", &r, wrappingRow()));
         },
         availableWidth(100),
         {{"wrap", {0, 0, 80, 40}}, {"a", {0, 0, 40, 20}}, {"b", {40, 0, 40, 20}}, {"c", {0, 20, 40, 20}}}},
        {"a wrapping column breaks at its height; its width is the lines' sum",
         [](Tree& t) {
             // Two items use 80 of the 100 height and a third would need 120, so c opens a second
             // column at x 30. The width is undefined and comes from the two columns, 30 + 30.
             auto& r = t.root([](FlexNode& n) {
                 n.setFlexWrap(FlexWrap::Wrap);
                 n.setAlignItems(FlexAlign::FlexStart);
             });
             for (const char* name : {"a", "b", "c"}) {
                 t.add(name, &r, fixed(30, 40));
             }
         },
         {kFlexUndefined, 100},
         {{"root", {0, 0, 60, 100}}, {"a", {0, 0, 30, 40}}, {"b", {0, 40, 30, 40}}, {"c", {30, 0, 30, 40}}}},
        {"without a width limit every item stays on one line",
         [](Tree& t) { threeBoxes(t, t.root(wrappingRow())); },
         {kFlexUndefined, kFlexUndefined},
         {{"root", {0, 0, 120, 20}}, {"c", {80, 0, 40, 20}}}},
    };

    // align-content: the two lines (20 high each) in a 100-high container with 60 to spare.
    const struct {
        const char* name;
        AC align;
        float firstY, secondY, lineHeight;
    } placements[] = {
        {"align-content flex-start", AC::FlexStart, 0, 20, 20},
        {"align-content centre", AC::Center, 30, 50, 20},
        {"align-content flex-end", AC::FlexEnd, 60, 80, 20},
        {"align-content space-between", AC::SpaceBetween, 0, 80, 20},
        {"align-content space-around", AC::SpaceAround, 15, 65, 20},
        {"align-content stretch: lines share the space, items stretch with them", AC::Stretch, 0, 50, 50},
    };
    for (const auto& p : placements) {
        // The alignment is copied into the builder, because the table is a local that is gone by
        // the time the test runs it.
        cases.push_back({p.name,
                         [align = p.align](Tree& t) {
                             auto& r = t.root([&](FlexNode& n) {
                                 wrappingRow()(n);
                                 // Must follow wrappingRow(), which sets flex-start; without
                                 // stretching, the items would stay 20 high in the stretch case as
                                 // well.
                                 n.setAlignItems(FlexAlign::Stretch);
                                 n.setAlignContent(align);
                             });
                             for (const char* name : {"a", "b", "c"}) {
                                 t.add(name, &r, [](FlexNode& n) {
                                     n.setWidth(40);
                                     n.setMinHeight(20);
                                 });
                             }
                         },
                         {100, 100},
                         {{"a", {0, p.firstY, 40, p.lineHeight}},
                          {"b", {40, p.firstY, 40, p.lineHeight}},
                          {"c", {0, p.secondY, 40, p.lineHeight}}}});
    }
    cases.push_back({"one line is placed by align-content too; lines overflowing centre on the container",
                     [](Tree& t) {
                         // In the 60-high box the single line is placed at (60 - 20) / 2 = 20. In
                         // the 20-high one two lines need 40, so they start at (20 - 40) / 2 = -10
                         // and stick out equally above and below.
                         auto& r = t.root(row());
                         auto& one = t.add("one", &r, [](FlexNode& n) {
                             wrappingRow(100)(n);
                             n.setHeight(60);
                             n.setAlignContent(AC::Center);
                         });
                         t.add("single", &one, fixed(40, 20));
                         auto& over = t.add("over", &r, [](FlexNode& n) {
                             wrappingRow(100)(n);
                             n.setHeight(20);
                             n.setAlignContent(AC::Center);
                         });
                         threeBoxes(t, over);
                     },
                     availableWidth(200),
                     {{"single", {0, 20, 40, 20}}, {"a", {0, -10, 40, 20}}, {"c", {0, 10, 40, 20}}}});
    return cases;
}

// Wrapping follows CSS with two engine choices: align-content defaults to flex-start, and an item
// sized by its content is measured at most a line long (a browser would let a label with
// flex-shrink 0 overflow the line at its full width).
TEST(FlexLayout, WrappedLinesMatchTheCssAlgorithm) {
    for (const LayoutCase& c : wrapCases()) {
        SCOPED_TRACE(c.name);
        Tree tree;
        c.build(tree);
        tree["root"].calculateLayoutWithSize(c.available);
        for (const auto& [name, frame] : c.frames) {
            EXPECT_EQ(tree[name].layoutFrame(), frame) << name;
        }
    }
}

// Lays the same tree out as one line, then wrapped, then as one line again, so a result cached
// under the old wrap mode would show up as a wrong frame.
TEST(FlexLayout, WrappingIsAStylePropertyAndASingleLineIgnoresAlignContent) {
    Tree t;
    auto& root = t.root([](FlexNode& n) {
        row()(n);
        n.setAlignItems(FlexAlign::FlexStart);
        n.setAlignContent(FlexAlignContent::FlexEnd);
    });
    threeBoxes(t, root);
    // The returned size is the root's own, not the extent of its children, which run to 120 here.
    EXPECT_EQ(root.calculateLayoutWithSize({100, 100}), (FlexSize{100, 100}));
    EXPECT_EQ(t["c"].layoutFrame(), (FlexRect{80, 0, 40, 20})) << "one line, overflowing";

    root.setFlexWrap(FlexWrap::Wrap);
    // The setter has to dirty the node itself, as the available size is the same in the next call
    // and gives no other reason to lay out again.
    EXPECT_TRUE(root.isDirty());
    root.calculateLayoutWithSize({100, 100});
    // The two lines take 40 of the 100, and flex-end puts the 60 to spare above them.
    EXPECT_EQ(t["a"].layoutFrame(), (FlexRect{0, 60, 40, 20}));
    EXPECT_EQ(t["c"].layoutFrame(), (FlexRect{0, 80, 40, 20}));

    root.setFlexWrap(FlexWrap::NoWrap);
    root.calculateLayoutWithSize({100, 100});
    EXPECT_EQ(t["c"].layoutFrame(), (FlexRect{80, 0, 40, 20}));
}

TEST(FlexLayout, RootTakesADefinedAvailableSizeAndItsContentOtherwise) {
    Tree t;
    // The margins come off the available size and shift the frame, so 320 becomes 310 and the
    // origin (5, 5). Flex-start keeps the child at its own width.
    auto& root = t.root([](FlexNode& n) {
        n.setMargin(5);
        n.setAlignItems(FlexAlign::FlexStart);
    });
    t.add("a", &root, fixed(40, 30));

    // 320 wide less the margins; an unbounded height (NaN or infinite) takes the content's.
    EXPECT_EQ(root.calculateLayoutWithSize({320, kFlexUndefined}), (FlexSize{310, 30}));
    EXPECT_EQ(root.layoutFrame(), (FlexRect{5, 5, 310, 30}));
    EXPECT_EQ(root.calculateLayoutWithSize({320, std::numeric_limits<float>::infinity()}), (FlexSize{310, 30}));
    // With nothing defined the root takes its child's 40 x 30, and the margins are not part of the
    // returned size.
    EXPECT_EQ(root.calculateLayoutWithSize({kFlexUndefined, kFlexUndefined}), (FlexSize{40, 30}));
    EXPECT_EQ(root.calculateLayoutWithSize({320, 100}), (FlexSize{310, 90}));
    // An explicit size of its own wins over the available one.
    root.setWidth(200);
    // The width comes from the node and the height still from the available 100 less the margins,
    // so each dimension is decided separately.
    EXPECT_EQ(root.calculateLayoutWithSize({320, 100}), (FlexSize{200, 90}));
}

TEST(FlexLayout, MeasureSeesTheContentBoxAndItsMode) {
    // Records the arguments of one measure call, so they can be checked after the layout has
    // finished.
    struct Call {
        float width;
        FlexMeasureMode widthMode;
        float height;
        FlexMeasureMode heightMode;
    };
    std::vector<Call> calls;
    Tree t;
    // Flex-start leaves the leaf's width to its content, so the width reaches the callback as an
    // upper bound.
    auto& root = t.root([](FlexNode& n) { n.setAlignItems(FlexAlign::FlexStart); });
    auto& leaf = t.add("leaf", &root, [](FlexNode& n) { n.setPadding(10); });
    leaf.setMeasureFunction([&](float w, FlexMeasureMode wm, float h, FlexMeasureMode hm) {
        calls.push_back({w, wm, h, hm});
        return FlexSize{500, 15};  // wider than offered: the engine keeps it, the parent clips
    });
    root.calculateLayoutWithSize({100, 200});

    // The checks look at the first call alone, since the engine may measure a node more than once.
    // The assertion stops the test before front() is used on an empty vector.
    ASSERT_FALSE(calls.empty());
    // The callback sees the content box, 100 - 2 * 10 = 80. The engine adds the padding back to
    // the answer, which is why the frame below is 500 + 20 by 15 + 20.
    EXPECT_EQ(calls.front().width, 80);
    EXPECT_EQ(calls.front().widthMode, FlexMeasureMode::AtMost);
    // The column runs along the height, so the leaf is asked for its natural height and the root's
    // 200 is not passed on as a limit.
    EXPECT_TRUE(std::isnan(calls.front().height));
    EXPECT_EQ(calls.front().heightMode, FlexMeasureMode::Undefined);
    EXPECT_EQ(leaf.layoutFrame(), (FlexRect{0, 0, 520, 35}));

    // A measure built on size-that-fits keeps within what it is offered.
    const FlexSize fitted{500, 15};
    // At-most cuts 500 to 80, and the undefined height leaves 15 as measured.
    EXPECT_EQ(flexSanitizeMeasurement(fitted, 80, FlexMeasureMode::AtMost, kFlexUndefined, FlexMeasureMode::Undefined),
              (FlexSize{80, 15}));
    // Exactly replaces the measured value in both directions: the width drops to 80 and the height
    // rises from 15 to 40.
    EXPECT_EQ(flexSanitizeMeasurement(fitted, 80, FlexMeasureMode::Exactly, 40, FlexMeasureMode::Exactly),
              (FlexSize{80, 40}));
    // At-most is a cap and not a target, so 50 stays below the 80 offered while 15 is cut to 10.
    EXPECT_EQ(flexSanitizeMeasurement({50, 15}, 80, FlexMeasureMode::AtMost, 10, FlexMeasureMode::AtMost),
              (FlexSize{50, 10}));
}

TEST(FlexLayout, PointScaleFactorRoundsEdgesInRootCoordinates) {
    Tree t;
    auto& root = t.root(row());
    for (const char* name : {"a", "b", "c"}) {
        // Equal factors on empty items give thirds of 100, which fall between the grid points in
        // both inner edges.
        t.add(name, &root, [](FlexNode& n) { n.setFlexGrow(1); });
    }
    root.calculateLayoutWithSize({100, 10});
    // Without a scale factor the frames are not rounded. The tolerant comparison is needed because
    // a third has no exact float value.
    EXPECT_FLOAT_EQ(t["b"].layoutFrame().x, 100.0f / 3);

    // Edges at 33.33 and 66.67 snap to the half-point grid; the widths close the row.
    root.calculateLayoutWithSize({100, 10}, 2);
    // At scale 2 the edge 33.33 becomes 66.67, rounds to 67 and gives 33.5; 66.67 becomes 133.33,
    // rounds to 133 and gives 66.5. Widths are differences of rounded edges, so they still add up
    // to 100, where rounding each width by itself would give 3 x 33.5 = 100.5.
    EXPECT_EQ(t["a"].layoutFrame(), (FlexRect{0, 0, 33.5f, 10}));
    EXPECT_EQ(t["b"].layoutFrame(), (FlexRect{33.5f, 0, 33, 10}));
    EXPECT_EQ(t["c"].layoutFrame(), (FlexRect{66.5f, 0, 33.5f, 10}));
}

TEST(FlexLayout, ApplyHandsFramesToParticipatingNodesKeepingTheRootOrigin) {
    Tree t;
    auto& root = t.root([](FlexNode& n) {
        row()(n);
        n.setMarginLeft(3);
    });
    auto& box = t.add("box", &root, [](FlexNode& n) { n.setPadding(4); });
    t.add("inner", &box, fixed(10, 10));
    t.add("hidden", &root, [](FlexNode& n) {
        fixed(10, 10)(n);
        n.setIncludedInLayout(false);
    });

    std::vector<std::pair<std::string, FlexRect>> applied;
    for (const char* name : {"root", "box", "inner", "hidden"}) {
        // The name is captured by value because it changes with each pass of the loop, and the
        // vector by reference so that the callbacks share one record.
        t[name].setApplyFunction([&applied, name](const FlexRect& f) { applied.emplace_back(name, f); });
    }
    root.calculateLayoutWithSize({100, 50});
    // Applying uses the frames from the calculation before it, so that call has to come first. The
    // origin is added to the root's margin, 7 + 3 = 10, and not to the children, whose frames stay
    // relative to their parents.
    root.applyLayout({7, 9});

    const std::vector<std::pair<std::string, FlexRect>> expected = {
        {"root", {10, 9, 97, 50}}, {"box", {0, 0, 18, 50}}, {"inner", {4, 4, 10, 10}}};
    // Comparing the whole sequence also checks the order, parent before child, and that the
    // excluded node's callback was not run.
    EXPECT_EQ(applied, expected);
}

TEST(FlexLayout, DirtyMarkingRemeasuresOnlyWhatChanged) {
    Tree t;
    auto& root = t.root();
    auto& card = t.add("card", &root, [](FlexNode& n) { n.setPadding(5); });
    auto& title = t.add("title", &card);
    auto& other = t.add("other", &root);
    // Captured by reference below, so the text can change without the engine noticing; that is why
    // the test has to call markDirty() itself.
    std::string titleText = "hello world";
    int titleCalls = 0;
    int otherCalls = 0;
    title.setMeasureFunction([&](float w, FlexMeasureMode wm, float, FlexMeasureMode) {
        ++titleCalls;
        return measureText(titleText, w, wm);
    });
    other.setMeasureFunction([&](float w, FlexMeasureMode wm, float, FlexMeasureMode) {
        ++otherCalls;
        return measureText("abc", w, wm);
    });

    // The card's padding leaves 70 for the title, and "hello world" needs 110, so it wraps into
    // two lines, 40 high. The calculation also clears the dirty flags that building the tree had
    // set.
    root.calculateLayoutWithSize({80, kFlexUndefined});
    EXPECT_EQ(title.layoutFrame(), (FlexRect{5, 5, 70, 40}));
    EXPECT_FALSE(root.isDirty());
    EXPECT_FALSE(title.isDirty());

    // Nothing changed: every result is reused.
    const int titleBefore = titleCalls;
    // The counts are compared with a snapshot instead of a fixed number, so the test does not
    // depend on how many measurements the first layout takes.
    const int otherBefore = otherCalls;
    root.calculateLayoutWithSize({80, kFlexUndefined});
    EXPECT_EQ(titleCalls, titleBefore);
    EXPECT_EQ(otherCalls, otherBefore);

    // Setting a value that is already there is no change.
    card.setPadding(5);
    EXPECT_FALSE(root.isDirty());

    // New text: the label and its ancestors are dirty, its sibling branch is not re-measured.
    titleText = "hi";
    // Marking goes from the node up through its ancestors, so the next calculation can tell from
    // the root where to descend, and clean siblings can reuse their results.
    title.markDirty();
    EXPECT_TRUE(title.isDirty());
    EXPECT_TRUE(card.isDirty());
    EXPECT_TRUE(root.isDirty());
    EXPECT_FALSE(other.isDirty());
    root.calculateLayoutWithSize({80, kFlexUndefined});
    EXPECT_GT(titleCalls, titleBefore);
    EXPECT_EQ(otherCalls, otherBefore);
    EXPECT_EQ(title.layoutFrame(), (FlexRect{5, 5, 70, 20}));
    // The sibling still moves without being measured again: the card is now 5 + 20 + 5 = 30 high,
    // which is where it starts.
    EXPECT_EQ(other.layoutFrame(), (FlexRect{0, 30, 80, 20}));

    // A style change dirties too.
    card.setPaddingTop(15);
    EXPECT_TRUE(root.isDirty());
    root.calculateLayoutWithSize({80, kFlexUndefined});
    EXPECT_EQ(title.layoutFrame(), (FlexRect{5, 15, 70, 20}));
}

TEST(FlexLayout, TreeChangesRelayoutTheirParents) {
    Tree t;
    auto& root = t.root(row());
    auto& a = t.add("a", &root, fixed(10, 10));
    auto& other = t.add("otherParent", nullptr, row());
    // Owned outside the tree, so the test can destroy it while its parent is still alive.
    auto child = std::make_unique<FlexNode>();
    child->setWidth(20);
    child->setHeight(10);
    root.addChild(child.get());
    EXPECT_EQ(root.calculateLayoutWithSize({kFlexUndefined, kFlexUndefined}), (FlexSize{30, 10}));

    // Destroying a child takes it out of its parent's layout.
    child.reset();
    EXPECT_EQ(root.numberOfChildren(), 1u);
    // Both the child list and the cached size have to follow the removal, so the width drops from
    // 30 back to 10.
    EXPECT_EQ(root.calculateLayoutWithSize({kFlexUndefined, kFlexUndefined}), (FlexSize{10, 10}));

    // Adding a node elsewhere moves it; a node never becomes its own descendant.
    other.addChild(&a);
    EXPECT_EQ(a.parent(), &other);
    // Moving the node took it out of its former parent's list as well, which leaves the root
    // empty; with no content and no measure function it is then 0 x 0.
    EXPECT_TRUE(root.isLeaf());
    EXPECT_EQ(root.calculateLayoutWithSize({kFlexUndefined, kFlexUndefined}), (FlexSize{0, 0}));
    // The node being added is the parent of the one receiving it, so accepting it would close a
    // cycle. The call leaves both child lists and parents as they were.
    a.addChild(&other);
    EXPECT_EQ(other.parent(), nullptr);
    EXPECT_EQ(a.numberOfChildren(), 0u);

    // Inserting keeps the given order.
    FlexNode first;
    // Declared after the tree and so destroyed before it, which means its parent still exists when
    // it takes itself out.
    first.setWidth(5);
    other.insertChild(&first, 0);
    other.calculateLayoutWithSize({kFlexUndefined, kFlexUndefined});
    // Index 0 places the new node ahead of the existing child, which moves right by its width of
    // 5.
    EXPECT_EQ(a.layoutFrame().x, 5);
}

}  // namespace
}  // namespace kelvra
