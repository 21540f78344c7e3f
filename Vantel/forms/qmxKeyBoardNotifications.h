#pragma once
// The form controls' keyboard notifications, posted on the default centre with the
// control as sender and no user information. Form containers observe them to move their
// content out of the keyboard's way and to close open drop lists.

#include <string_view>

// A text field or text view took the focus (a drop list in edit mode too).
inline constexpr std::string_view kQmxShowKeyBoardNotification = "QMX_ShowKeyBoard";
// A text field was asked to give up the focus (whether it had it or not); drop lists,
// buttons, check boxes and switches post it around their own focus changes.
inline constexpr std::string_view kQmxHideKeyBoardNotification = "QMX_HideKeyBoard";
