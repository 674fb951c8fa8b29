#pragma once
// Shared parts of the screen modules (view, presenter, interactor, router, put together by an
// assembly). Ownership in every module: the view controller owns its presenter; the presenter owns
// the interactor and the router; every back reference (presenter -> view, interactor -> output,
// router -> transition handler) is weak. A module therefore lives exactly as long as its view
// controller, which the navigation stack or the presenting screen owns.
//
// Interactor, Presenter and Wireframe are the older bases of the chat room module; each writes
// "-[<Class> dealloc]" to the log when it is released.

#include <functional>
#include <string>

namespace kelvra {

// Where the release lines go (standard error unless replaced; tests replace it).
using ViperLogSink = std::function<void(const std::string&)>;
void setViperLogSink(ViperLogSink sink);
void viperLog(const std::string& line);

class Interactor {
public:
    Interactor() = default;
    Interactor(const Interactor&) = delete;
    Interactor& operator=(const Interactor&) = delete;
    virtual ~Interactor();
};

class Presenter {
public:
    Presenter() = default;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;
    virtual ~Presenter();
};

class Wireframe {
public:
    Wireframe() = default;
    Wireframe(const Wireframe&) = delete;
    Wireframe& operator=(const Wireframe&) = delete;
    virtual ~Wireframe();
};

}  // namespace kelvra
