#pragma once
// The trading-form screen the form and choice entries lay their controls out on.

#include <memory>
#include <string>

namespace platform {
class View;
}

namespace qmxDemoGalleryFormPage {

// A form's page: the theme background below a title band; no input of an earlier picture
// keeps the keyboard.
std::shared_ptr<platform::View> page(platform::View& root, const std::string& title);
// One form row 44 high at y with a caption on the left; the control goes at x 105.
std::shared_ptr<platform::View> row(platform::View& screen, double y, const std::string& caption);

}  // namespace qmxDemoGalleryFormPage
