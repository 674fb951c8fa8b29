// Laying out a 50-node tree: eight list rows (icon, a column of title and details, a button) in
// a padded column with a footer, the shape of a form screen's cells.

#include "platform/ui/flex/flex_node.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

using kelvra::FlexAlign;
using kelvra::FlexDirection;
using kelvra::FlexMeasureMode;
using kelvra::FlexNode;
using kelvra::FlexSize;

// A label of `chars` characters, 7 points each, 17-point lines, wrapping at the width offered.
kelvra::FlexMeasureFunction label(int chars) {
    return [chars](float width, FlexMeasureMode mode, float, FlexMeasureMode) {
        const float full = static_cast<float>(chars) * 7;
        if (mode == FlexMeasureMode::Undefined || full <= width) {
            return FlexSize{full, 17};
        }
        const float lines = std::ceil(full / std::max(width, 7.0f));
        return FlexSize{width, lines * 17};
    };
}

struct FormTree {
    std::deque<FlexNode> nodes;
    std::vector<FlexNode*> labels;
    FlexNode* root = nullptr;

    FlexNode& make(FlexNode* parent) {
        FlexNode& n = nodes.emplace_back();
        if (parent != nullptr) {
            parent->addChild(&n);
        }
        return n;
    }

    FormTree() {
        root = &make(nullptr);
        root->setPadding(16);
        for (int i = 0; i < 8; ++i) {
            FlexNode& row = make(root);
            row.setFlexDirection(FlexDirection::Row);
            row.setAlignItems(FlexAlign::Center);
            row.setPaddingVertical(8);
            row.setMarginBottom(4);
            FlexNode& icon = make(&row);
            icon.setWidth(24);
            icon.setHeight(24);
            icon.setMarginRight(12);
            FlexNode& texts = make(&row);
            texts.setFlexGrow(1);
            texts.setFlexShrink(1);
            FlexNode& title = make(&texts);
            title.setMeasureFunction(label(12 + 5 * i));
            FlexNode& details = make(&texts);
            details.setMarginTop(2);
            details.setMeasureFunction(label(30 + 9 * i));
            labels.push_back(&title);
            labels.push_back(&details);
            FlexNode& button = make(&row);
            button.setMarginLeft(8);
            button.setMeasureFunction(label(6));
            button.setPaddingHorizontal(10);
            labels.push_back(&button);
        }
        FlexNode& footer = make(root);
        footer.setHeight(44);
    }
};

// Every label's text changed: all of the tree is measured and laid out again.
void BM_FlexLayout50Nodes(benchmark::State& state) {
    FormTree tree;
    for (auto _ : state) {
        for (FlexNode* l : tree.labels) {
            l->markDirty();
        }
        benchmark::DoNotOptimize(tree.root->calculateLayoutWithSize({375, kelvra::kFlexUndefined}, 2));
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}
BENCHMARK(BM_FlexLayout50Nodes);

// A new width each time (a rotation, a resize): no result can be reused at the top.
void BM_FlexLayout50NodesNewWidth(benchmark::State& state) {
    FormTree tree;
    float width = 300;
    for (auto _ : state) {
        width = width >= 400 ? 300 : width + 1;
        benchmark::DoNotOptimize(tree.root->calculateLayoutWithSize({width, kelvra::kFlexUndefined}, 2));
    }
}
BENCHMARK(BM_FlexLayout50NodesNewWidth);

// The same size again with nothing changed: the kept layout answers.
void BM_FlexLayout50NodesUnchanged(benchmark::State& state) {
    FormTree tree;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.root->calculateLayoutWithSize({375, kelvra::kFlexUndefined}, 2));
    }
}
BENCHMARK(BM_FlexLayout50NodesUnchanged);

}  // namespace
