#pragma once
// The texts a view tree shows: those of its labels that are not hidden, nor inside a hidden view,
// in the order of the tree. Empty labels are left out.

#include <string>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra::testing {

inline void appendShownTexts(const View& view, std::vector<std::string>& texts) {
    if (view.isHidden()) return;
    if (const auto* label = dynamic_cast<const Label*>(&view)) {
        std::string text = label->text();
        if (!text.empty()) texts.push_back(std::move(text));
    }
    for (const auto& subview : view.subviews()) {
        if (subview) appendShownTexts(*subview, texts);
    }
}

inline std::vector<std::string> shownTexts(const View& view) {
    std::vector<std::string> texts;
    appendShownTexts(view, texts);
    return texts;
}

// The shown texts that contain `part`.
inline std::vector<std::string> shownTextsWith(const View& view, const std::string& part) {
    std::vector<std::string> found;
    for (auto& text : shownTexts(view)) {
        if (text.find(part) != std::string::npos) found.push_back(std::move(text));
    }
    return found;
}

}  // namespace kelvra::testing
