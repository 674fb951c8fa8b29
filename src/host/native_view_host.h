#pragma once
// Native child views of the desktop host: views that the program cannot draw itself (the in-app
// web page) are Qt widgets placed over the canvas at their views' frames. The host calls these
// hooks at fixed points of its run; the web engine (host/web) is the one implementation, and the
// host runs without one too (no engine: web pages offer the browser).
//
// Main thread only.

#include <memory>

class QPainter;
class QWidget;

namespace kelvra::host {

class NativeViewHost {
public:
    virtual ~NativeViewHost() = default;
    // Before the Qt application is made. `offscreen`: no display (the offscreen platform), where
    // no native view can start.
    virtual void prepare(bool offscreen) = 0;
    // The canvas the native views are children of, drawn at `scale` pixels per point; from here on
    // views may make native views. `onScreen`: the canvas shows on the display (else it renders
    // for a picture only).
    virtual void attach(QWidget* canvas, double scale, bool onScreen) = 0;
    // Before the canvas goes: no new native views, the present ones are dropped.
    virtual void detach() = 0;
    // Whether a native view is still loading or has not drawn its first frame since.
    virtual bool busy() const = 0;
    // Moves, clips, shows and hides the native views after their views (each canvas frame).
    virtual void follow() = 0;
    // Draws what the native views show into a picture of the window (user space: window points).
    virtual void paint(QPainter& painter) = 0;
};

// The host's native views for the next run; null: none.
void setNativeViewHost(std::shared_ptr<NativeViewHost> host);
std::shared_ptr<NativeViewHost> nativeViewHost();

}  // namespace kelvra::host
