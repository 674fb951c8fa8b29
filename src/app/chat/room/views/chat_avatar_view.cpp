/*
 * Draws an author's avatar as initials on a coloured background, with a picture laid over them
 * once it loads. The nickname sets text and colour, while the image reference starts an
 * asynchronous load whose result may arrive after the view has moved on or gone. A shared
 * generation counter lets such a late result be recognised and ignored. Computed initials go into
 * a process-wide cache guarded by a mutex.
 */
#include "app/chat/room/views/chat_avatar_view.h"

#include <mutex>
#include <unordered_map>

#include "app/forecast/color_utils.h"
#include "app/styles/fonts.h"
#include "platform/foundation/text.h"
#include "platform/ui/text_input.h"

namespace kelvra {

namespace {

constexpr std::size_t kMaxInitials = 4;

struct ChatInitialsCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> byNickname;
};

ChatInitialsCache& chatInitialsCache() {
    static ChatInitialsCache cache;
    return cache;
}

// The first user-perceived character of a word, upper-cased.
std::string chatFirstGraphemeUpper(std::string_view word) {
    // Grapheme boundaries are found on UTF-16 text, so a letter with a combining mark is kept
    // whole instead of being cut at its first byte.
    const std::u16string utf16 = text::toUtf16(word);
    const std::size_t end = text_input::nextGraphemeBoundary(utf16, 0);
    return text::uppercase(text::fromUtf16(std::u16string_view(utf16).substr(0, end)));
}

std::string chatComputeInitials(std::string_view nickname) {
    std::string initials;
    std::size_t count = 0;
    std::size_t start = 0;
    // "Ann Lee" has size 7: the first pass takes "Ann" and moves start to 4, the second takes
    // "Lee" and moves start to 8, which ends the loop with "AL". With a trailing blank, start can
    // equal the size; that pass finds an empty part and adds nothing.
    while (start <= nickname.size() && count < kMaxInitials) {
        std::size_t blank = nickname.find(' ', start);
        if (blank == std::string_view::npos) blank = nickname.size();
        if (blank > start) {
            initials += chatFirstGraphemeUpper(nickname.substr(start, blank - start));
            ++count;
        }
        start = blank + 1;
    }
    return initials;
}

}  // namespace

ChatAvatarView::ChatAvatarView() : imageView_(View::create<ImageView>()), nickLabel_(View::create<Label>()) {
    setClipsToBounds(true);
    nickLabel_->setTextColor(Color::whiteColor());
    if (auto font = ztmBoldFontOfSize(12)) nickLabel_->setFont(*font);
    nickLabel_->setTextAlignment(TextAlignment::Center);
    imageView_->setContentMode(ContentMode::ScaleAspectFill);
    imageView_->setBackgroundColor(Color::whiteColor());
    imageView_->setHidden(true);
    addSubview(nickLabel_);
    addSubview(imageView_);
}

ChatAvatarView::~ChatAvatarView() {
    if (avatarRef_) avatarRef_->cancelLoading();
}

void ChatAvatarView::setNickname(const std::string& nickname) {
    if (avatarRef_) avatarRef_->cancelLoading();
    nickname_ = nickname;
    nickLabel_->setText(shortNickByNickname(nickname));
    setBackgroundColor(colorByString(nickname));
    setNeedsLayout();
}

void ChatAvatarView::setAvatarRef(std::shared_ptr<KLVImageRefI> avatarRef) {
    if (avatarRef_) avatarRef_->cancelLoading();
    avatarRef_ = std::move(avatarRef);
    imageView_->setHidden(true);
    // The counter advances even for a null reference, so clearing the avatar also outdates earlier
    // requests. If request 1 answers after request 2 began, it compares 2 with its own 1 and
    // leaves the picture alone.
    const unsigned generation = ++*loadGeneration_;
    if (!avatarRef_) return;
    std::weak_ptr<ImageView> weakImageView = imageView_;
    std::weak_ptr<unsigned> weakGeneration = loadGeneration_;
    avatarRef_->imageWithSuccessBlock(
        [weakImageView, weakGeneration, generation](const std::optional<Image>& image) {
            // Weak pointers keep a pending load from extending the view's life; a failed lock
            // means the view is gone.
            auto current = weakGeneration.lock();
            auto imageView = weakImageView.lock();
            if (!current || !imageView || *current != generation) return;
            imageView->setImage(image);
            imageView->setHidden(!image.has_value());
        },
        [](const Error&) {});
}

std::string ChatAvatarView::shortNickByNickname(const std::string& nickname) {
    auto& cache = chatInitialsCache();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.byNickname.find(nickname); it != cache.byNickname.end()) return it->second;
    }
    std::string initials = chatComputeInitials(nickname);
    std::lock_guard lock(cache.mutex);
    // The lock was released while computing, so another thread may have added the same nickname;
    // emplace then keeps that entry, and the string is copied out before the lock is released.
    return cache.byNickname.emplace(nickname, std::move(initials)).first->second;
}

void ChatAvatarView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    // Half the width makes a circle only when width equals height: 40 by 40 gets radius 20.
    // Clipping, set in the constructor, cuts the picture to it.
    layer().setCornerRadius(b.size.width / 2);
    nickLabel_->setFrame(b);
    imageView_->setFrame(b);
}

}  // namespace kelvra
