#pragma once
// Builds the chat room module: the presenter, the screen and the interactor, wired together. The
// room comes later, through the screen's module input (configureWithChatId). Main thread only.

#include <memory>

namespace kelvra {

class ChatRoomView;

class KLVChatRoomAssembly {
public:
    // The room screen; it owns the presenter, which owns the interactor, the image-picker router
    // (presenting from the screen) and a wireframe whose transition handler is the screen.
    std::shared_ptr<ChatRoomView> viewForChatRoom();
};

}  // namespace kelvra
