#pragma once
// Keeps the library's configuration globals (qmxMoblieBasedef.h) for one test and puts every
// one back afterwards, for tests that call KestrumInit or assign several of them.

#include <memory>

namespace testsupport {

class SavedGlobals {
 public:
  SavedGlobals();
  ~SavedGlobals();
  SavedGlobals(const SavedGlobals&) = delete;
  SavedGlobals& operator=(const SavedGlobals&) = delete;

 private:
  struct Values;
  std::unique_ptr<Values> values_;
};

}  // namespace testsupport
