// The chat room page: the room screen with a conversation of two riders made in-process (incoming
// and own bubbles, an avatar picture and initials, a photo, a join notice), its two title lines,
// and a scene with the drop-down menu open.
#include "app/chat/room/chat_room_view.h"
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/run_loop.h"

namespace kelvra::catalogue {

// Shows the chat room screen over a fixed conversation built in memory, with no chat service
// behind it. make creates the screen and a small presenter and ties them together; when the
// screen's view has loaded, the presenter hands it the rows and the second title line. The
// presenter refers back to the screen weakly and ignores the other events, except for the mute
// setting, which it keeps for the menu. The "menu" scene works on a screen that is already shown
// and opens its drop-down menu.
Page chatRoomPage();

namespace {

// Rows are added from oldest to newest, with the join notice first. Their dates count back from
// the current time, so the conversation looks equally recent whenever the page is opened.
ChatViewModels chatRoomCatalogueRows() {
    const Date now = Date::now();
    // The development backend's pictures when there is one (a rider's photo and a beach), else
    // plain colours.
    const auto picture = [](int card, std::uint32_t colour, Size size) -> std::shared_ptr<KLVImageRefI> {
        // The backend setting alone decides here: with a URL the reference points to the picture,
        // without one it wraps a plain image of the given colour and size. Callers get the same
        // interface either way.
        if (auto url = backendCardPictureURL(card)) return KLVImageRefUrl::refWithURL(*url);
        return std::make_shared<KLVImageRefImage>(Image::withColor(Color::fromHex(colour), size));
    };
    // Made once and shared by the message rows that show it.
    const auto avatar = picture(7, 0x3B8EC4, Size(60, 60));
    ChatViewModels rows;
    // Appends a message and also returns it. The list and the caller share the same object, so
    // fields set afterwards, as for the photo below, still reach the row in the list. A non-zero
    // type gives the author "1001" and no avatar.
    const auto message = [&](const std::string& id, int type, const std::string& name, const std::string& text,
                             double minutesAgo) {
        auto row = std::make_shared<ChatRoomMessageViewModel>();
        row->eventID = id;
        row->type = type;
        row->authorID = type ? "1001" : "u-3001";
        row->authorDisplayName = name;
        row->text = text;
        // Minutes become seconds: 95 minutes puts the first message 5,700 seconds before now.
        row->date = now - minutesAgo * 60;
        // Ben has no picture: his initials stand in for it.
        if (!type && name != "Ben Foil") row->avatarImageRef = avatar;
        rows.push_back(row);
        return row;
    };
    auto joined = std::make_shared<ChatRoomUserEntranceStatusViewModel>();
    joined->eventID = "joined";
    joined->userDisplayName = "Marco Wave";
    joined->isJoined = true;
    rows.push_back(joined);
    message("1", 0, "Marco Wave", "Morning! Anyone out at the spot today?", 95);
    message("2", 1, "annr", "On my way, should be there in 20 minutes.", 90);
    auto photo = message("3", 0, "Marco Wave", "Attachment", 40);
    const auto beach = picture(3, 0x7FB7D8, Size(200, 120));
    photo->previewImageRef = beach;
    photo->originalImageRef = beach;
    // 400 by 240 has the same 5:3 shape as the 200 by 120 plain image above, so that image is not
    // distorted at this size. Change the two together.
    photo->imageWidth = 400;
    photo->imageHeight = 240;
    message("4", 1, "annr", "Looks perfect. Bringing the 9 m kite.", 12);
    message("5", 0, "Ben Foil", "See you on the water!", 5);
    return rows;
}

// Hands the conversation to the screen and answers the menu; everything else is dropped.
class ChatRoomCataloguePresenter final : public ChatRoomViewDelegate {
public:
    // Weak, so the presenter never keeps the screen alive. It must be set before the view loads.
    std::weak_ptr<ChatRoomView> view;
    // If the screen is gone or was never set, this returns early and the room stays without rows
    // and without its second title line.
    void viewDidLoad() override {
        auto screen = view.lock();
        if (!screen) return;
        screen->setViewModels(chatRoomCatalogueRows());
        screen->setUsersInChatTitle("3 users, 2 online");
    }
    void chatRoomViewDidSendMessageButtonPressedWithText(const std::string&) override {}
    void chatRoomViewDidStartEditingMessage() override {}
    void chatRoomViewDidEndEditingMessage() override {}
    void chatRoomViewDidEnterNickname(const std::string&) override {}
    void chatRoomViewDidLeaveChatButtonPressed() override {}
    // The choice lives only in this presenter, so each newly made page starts unmuted.
    void chatRoomViewDidChangeNotificationButtonPressed() override { muted_ = !muted_; }
    void chatRoomViewDidSpotButtonPressed() override {}
    bool isChatMuted() const override { return muted_; }
    void chatRoomViewSelectedImageFromModel(const std::shared_ptr<ChatRoomMessageViewModel>&, const std::optional<Image>&,
                                            const Rect&) override {}
    void chatRoomViewDidTapAbuseOnMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>&) override {}
    void chatRoomViewDidTapOnAuthorInMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>&) override {}
    void chatRoomViewdDidTapOnAddReportButton() override {}
    void chatRoomViewDidTapOnAddPhotoButton() override {}
    void viewWillDisplayCellAtIndex(const IndexPath&) override {}
    void viewDidPressOnRetryButton() override {}

private:
    bool muted_ = false;
};

}  // namespace

Page chatRoomPage() {
    Page page;
    page.name = "chat-room";
    page.title = "Chat room";
    page.description = "a spot's chat room: bubbles on both sides, avatars, a photo, a join notice, two title lines";
    page.make = [] {
        auto screen = std::make_shared<ChatRoomView>();
        auto presenter = std::make_shared<ChatRoomCataloguePresenter>();
        // Set before the presenter is handed over, so that viewDidLoad finds the screen whenever
        // it is called.
        presenter->view = screen;
        screen->setPresenter(presenter);
        // The same name that the messages of type 1 carry.
        screen->setChatNameSource([] { return std::string("annr"); });
        screen->setChatName(std::string("Spot 1 riders"));
        return screen;
    };
    page.scenes.push_back({"menu", "the drop-down menu open", [](ViewController& shown) {
                               // A scene receives a plain ViewController, so the cast checks that
                               // it really is the chat room; on another screen no menu is opened.
                               if (auto* screen = dynamic_cast<ChatRoomView*>(&shown)) screen->showDropdownMenu();
                               // The condition never holds, so the run loop keeps turning for the
                               // whole 0.5 limit, which gives the menu time to open.
                               RunLoop::runUntil([] { return false; }, 0.5);
                           }});
    return page;
}

}  // namespace kelvra::catalogue
