#pragma once
// What the tests of the label, button and option rows share: labels of a given text size, an
// actions delegate that records what cells send, and a web image manager that answers on demand.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"
#include "app/ui_foundation/web_image.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra::labelstest {

// A label whose text measures `width` x `lineHeight` on one line and wraps onto as many lines as
// a narrower width needs; an empty text measures nothing.
class SizedLabel : public Label {
public:
    SizedLabel(double width, double lineHeight) : width_(width), lineHeight_(lineHeight) {}
    Size sizeThatFits(Size size) const override {
        if (text().empty() || width_ <= 0) return {};
        const double limit = size.width > 0 ? size.width : width_;
        const double lines = std::max(1.0, std::ceil(width_ / limit - 1e-9));
        const int maxLines = numberOfLines();
        const double shown = maxLines > 0 ? std::min<double>(lines, maxLines) : lines;
        return {std::min(width_, limit), shown * lineHeight_};
    }
    void setSize(double width, double lineHeight) {
        width_ = width;
        lineHeight_ = lineHeight;
    }

private:
    double width_;
    double lineHeight_;
};

struct SentAction {
    std::string name;
    std::shared_ptr<CollectionViewCell> cell;
    KLVBaseViewModelPtr viewModel;
    bool hasUserData = false;
};

class RecordingDelegate : public KLVFormCellActionsDelegate {
public:
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override {
        sent.push_back({action, cell, viewModel, userData.has_value()});
        if (onSend) onSend(action);
    }
    std::vector<SentAction> sent;
    std::function<void(const std::string&)> onSend;
};

// Loads answer when the test says so.
class ManualWebImages : public KLVWebImageManager {
public:
    void loadImage(const void* target, const std::string& url, Completion completion) override {
        pending[target] = {url, std::move(completion)};
        urls.push_back(url);
    }
    void cancelLoading(const void* target) override {
        if (pending.erase(target) > 0) ++cancelled;
    }
    // Answers the one pending load.
    void answer(Result<Image> image) {
        ASSERT_EQ(pending.size(), 1u);
        auto completion = std::move(pending.begin()->second.second);
        pending.clear();
        completion(std::move(image));
    }
    std::map<const void*, std::pair<std::string, Completion>> pending;
    std::vector<std::string> urls;
    int cancelled = 0;
};

class ScopedWebImages {
public:
    ScopedWebImages() { KLVWebImageManager::setShared(manager); }
    ~ScopedWebImages() { KLVWebImageManager::setShared(nullptr); }
    std::shared_ptr<ManualWebImages> manager = std::make_shared<ManualWebImages>();
};

// Lays the cell out at a size.
template <class Cell>
void layOut(Cell& cell, Size size) {
    cell.setFrame(Rect(0, 0, size.width, size.height));
    cell.setNeedsLayout();
    cell.layoutIfNeeded();
}

}  // namespace kelvra::labelstest
