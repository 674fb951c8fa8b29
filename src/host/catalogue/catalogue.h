#pragma once
// The developer catalogue (`kelvrapro --catalogue [PAGE]`): pages that show the toolkit's views and
// screens, each built by a function that returns a view controller. A page may name scenes: steps
// that bring it into a state worth looking at (a pushed screen, an alert), which the host applies
// before it shows or renders the page ("PAGE:SCENE").
//
// Adding a page: write one .cpp file in this folder that defines `catalogue::Page <name>Page()`,
// and add that function to the list in catalogue_pages.cpp. Pages use platform/ui only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace kelvra::catalogue {

struct Scene {
    std::string name;
    std::string description;
    // Applied to the page once it is on screen, without animation.
    std::function<void(ViewController& page)> apply;
    // The scene asks the development backend at KELVRA_BACKEND_URL (its page may not).
    bool usesBackend = false;
};

struct Page {
    std::string name;   // on the command line: lower case, no spaces
    std::string title;  // shown in the navigation bar
    std::string description;
    std::function<std::shared_ptr<ViewController>()> make;
    std::vector<Scene> scenes;
    // The page shows what the development backend at KELVRA_BACKEND_URL answers; every other page
    // is made in-process and asks no backend.
    bool usesBackend = false;
};

// Every page, in the order of the list; the first is the catalogue's first page.
const std::vector<Page>& pages();
const Page* findPage(std::string_view name);
// "name — description" lines of every page and its scenes.
std::string listing();

// A window of `size` points showing "PAGE" or "PAGE:SCENE" inside a navigation controller, made key
// and visible, with the scene applied. An unknown page or scene is an error naming the choices.
Result<std::shared_ptr<Window>> makeWindow(std::string_view spec, Size size);

}  // namespace kelvra::catalogue
