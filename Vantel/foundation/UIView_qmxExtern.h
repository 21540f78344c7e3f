#pragma once
// Any view shows a message box in one call, with a type, a tag, a delegate (not
// retained), a title and button titles. The receiving view does not place the box: it goes
// onto the key window. Each shorter form adds the default its comment gives. The result is
// the box, or nothing for an empty message. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Vantel/foundation/QMXUIMessageBox.h"

namespace UIView_qmxExtern {

// Tag 0.
std::shared_ptr<QMXUIMessageBox> showMessageBox_delegate(platform::View& view, const std::string& message,
                                                         int32_t type,
                                                         std::weak_ptr<QMXUIMessageBoxDelegate> delegate);
// No delegate.
std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag);
// No title.
std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag, std::weak_ptr<QMXUIMessageBoxDelegate> delegate);
// No OK and no Cancel title.
std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag, std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                const std::string& title);
// Animated.
std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag, std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                const std::string& title, const std::string& ok,
                                                const std::string& cancel);
// The full form. Type 0 becomes 1 when g_nqmxHaveBtnOK is non-zero; empty titles take
// their defaults. The box has no completion callback.
std::shared_ptr<QMXUIMessageBox> showMessageBox(platform::View& view, const std::string& message, int32_t type,
                                                int32_t tag, std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                const std::string& title, const std::string& ok,
                                                const std::string& cancel, bool animated);

}  // namespace UIView_qmxExtern
