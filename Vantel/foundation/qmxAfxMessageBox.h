#pragma once
// The message-box family: one call shows a message. Each function hands its arguments on
// to the next with the defaults its comment gives; the last one builds the box. On a
// phone it is a QMXUIMessageBox on the key window (kept alive there and by the box
// stack); on a tablet the platform's alert, shown with the callback attached (qmxblock),
// where the delegate and the close flag are not used. The result is the view shown, or
// nothing for a missing or empty message.
//
// Titles: an empty title is the "%@" text of g_nsMessageBoxTitle; button titles, when
// given, replace "确定" (the first) and "取消" (the second). Types: 0 no button, 1 OK,
// 2 Cancel, 3 both. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/foundation/QMXUIMessageBoxDelegate.h"
#include "platform/ui/View.h"

using qmxMessageBoxCompletion = std::function<void(int64_t buttonIndex)>;

// Animated.
std::shared_ptr<platform::View> qmxAfxMessageBox(const std::string& message);
// No title.
std::shared_ptr<platform::View> qmxAfxMessageBoxAnimated(const std::string& message, bool animated);
// Animated.
std::shared_ptr<platform::View> qmxAfxMessageTitle(const std::string& message, const std::string& title);
// Type 1 when g_nqmxHaveBtnOK is non-zero, else 0; no button titles, no callback.
std::shared_ptr<platform::View> qmxAfxMessageTitleAnimated(const std::string& message, const std::string& title,
                                                           bool animated);
// Animated.
std::shared_ptr<platform::View> qmxAfxMessageBlock(const std::string& message, const std::string& title,
                                                   const std::vector<std::string>& buttonTitles, int32_t type,
                                                   qmxMessageBoxCompletion block);
// No delegate.
std::shared_ptr<platform::View> qmxAfxMessageBlockAnimated(const std::string& message, const std::string& title,
                                                           const std::vector<std::string>& buttonTitles, int32_t type,
                                                           qmxMessageBoxCompletion block, bool animated);
// Animated.
std::shared_ptr<platform::View> qmxAfxMessageBlockWithDelegate(const std::string& message, const std::string& title,
                                                               const std::vector<std::string>& buttonTitles,
                                                               int32_t type,
                                                               std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                               qmxMessageBoxCompletion block);
// No close button.
std::shared_ptr<platform::View> qmxAfxMessageBlockWithDelegateAnimated(
    const std::string& message, const std::string& title, const std::vector<std::string>& buttonTitles, int32_t type,
    std::weak_ptr<QMXUIMessageBoxDelegate> delegate, qmxMessageBoxCompletion block, bool animated);
// Animated.
std::shared_ptr<platform::View> qmxAfxMessageBlockAndClose(const std::string& message, const std::string& title,
                                                           const std::vector<std::string>& buttonTitles, int32_t type,
                                                           std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                           bool close, qmxMessageBoxCompletion block);
std::shared_ptr<platform::View> qmxAfxMessageBlockAndCloseAnimated(
    const std::string& message, const std::string& title, const std::vector<std::string>& buttonTitles, int32_t type,
    std::weak_ptr<QMXUIMessageBoxDelegate> delegate, bool close, qmxMessageBoxCompletion block, bool animated);
