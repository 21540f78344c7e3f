#pragma once
// The screen a test runs on: a phone (the platform's default) or a 768 x 1024 tablet.

#include "platform/ui/Environment.h"

namespace testsupport {

inline platform::Environment device(bool pad) {
  platform::Environment env;
  if (pad) {
    env.idiom = platform::Idiom::Pad;
    env.screenSize = {768, 1024};
  }
  return env;
}

}  // namespace testsupport
