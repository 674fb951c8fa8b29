/*
 * Creates the parts of a chat room and links them so that ownership runs down from the screen
 * through the presenter to the interactor, while the interactor's link to the presenter and the
 * presenter's link to the screen are weak.
 */
#include "app/chat/room/klv_chat_room_assembly.h"

#include "app/chat/klv_chat.h"
#include "app/chat/klv_chat_room_wireframe.h"
#include "app/chat/room/chat_room_view.h"
#include "app/chat/room/klv_chat_room_interactor.h"
#include "app/chat/room/klv_chat_room_presenter.h"
#include "app/ui_foundation/screens/klv_routers.h"

namespace kelvra {

std::shared_ptr<ChatRoomView> KLVChatRoomAssembly::viewForChatRoom() {
    auto presenter = std::make_shared<KLVChatRoomPresenter>();
    auto view = std::make_shared<ChatRoomView>();
    auto interactor = std::make_shared<KLVChatRoomInteractor>();

    // Must be set before the module input is used: without a service the interactor's
    // configureWithChatId returns before it gets a room.
    interactor->setChatService(KLVChat::sharedInstance());
    interactor->setOutput(presenter);

    auto imagePicker = std::make_shared<KLVImagePickerRouter>();
    imagePicker->viewController = view;
    presenter->setImagePickerRouter(imagePicker);

    presenter->setInteractor(interactor);
    presenter->setView(view);
    auto wireframe = std::make_shared<KLVChatRoomWireframe>();
    wireframe->setTransitionHandler(view);
    presenter->setWireframe(wireframe);

    view->setPresenter(presenter);
    view->setModuleInput(presenter);
    return view;
}

}  // namespace kelvra
