#pragma once
// SearchBarDelegate: what a search bar asks and tells its delegate (not retained). Every
// operation has the platform's answer for a delegate without it as its default.

#include <string_view>

namespace platform {

class SearchBar;

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;

  // NO keeps the bar's field from taking the focus (the keyboard stays closed).
  virtual bool searchBarShouldBeginEditing(SearchBar& searchBar) {
    (void)searchBar;
    return true;
  }
  virtual void searchBarTextDidBeginEditing(SearchBar& searchBar) { (void)searchBar; }
  virtual void searchBarTextDidEndEditing(SearchBar& searchBar) { (void)searchBar; }
  // After typing, pasting or deleting changed the text.
  virtual void searchBar_textDidChange(SearchBar& searchBar, std::string_view text) {
    (void)searchBar;
    (void)text;
  }
  // The keyboard's search key was pressed.
  virtual void searchBarSearchButtonClicked(SearchBar& searchBar) { (void)searchBar; }
};

}  // namespace platform
