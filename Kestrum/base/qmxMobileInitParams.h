#pragma once
// A record of six start-up settings, kept for hosts that read it. Nothing in the
// libraries reads it; the members carry the names of the globals they mirror, but
// filling the record never touches those globals.

#include <memory>
#include <string>

class qmxMobileInitParams {
 public:
  // The shared record, made on first use.
  static std::shared_ptr<qmxMobileInitParams> getShareInstance();
  // Forgets the shared record; the next getShareInstance makes a new one.
  static void freeShareInstance();

  qmxMobileInitParams();
  qmxMobileInitParams(const qmxMobileInitParams&) = delete;
  qmxMobileInitParams& operator=(const qmxMobileInitParams&) = delete;

  std::string g_nsJhAction;
  std::string g_nsUpVersion;
  std::string g_nsOnLineAction;
  std::string g_nsBundlename;
  std::string g_nsLogMobile;
  std::string g_nsMessageBoxTitle;
};
