#pragma once
// The scripted session: a user's way through the demo's screens, played through the
// windows' touch entry points (Window::tap and sendTouch, on the application's window,
// the keyboard's window and a dialog's window) as a finger would, never by calling the
// components. Each step touches, waits (bounded, serving the main run loop) until the
// screen shows what the step is for, writes a picture of every visible window into the
// session folder and reports itself. A step that does not come about fails the session:
// no later step is played.
//
// The steps can be played one at a time (playNext), so an outside loop can pace them
// and keep drawing its own window between them; play() plays the rest.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class qmxDemoScreens;

class qmxDemoSession {
 public:
  struct StepResult {
    int number = 0;         // 1-based
    std::string name;       // short name, also in the picture's name
    bool ok = false;
    std::string text;       // what the step did and saw, or why it failed
    std::string picture;    // file name in the folder; empty when none was written
  };

  // `folder` receives the pictures and index.html (made when missing). Seconds are the
  // longest wait for a server's answer; screen changes are waited for a shorter time.
  qmxDemoSession(std::shared_ptr<qmxDemoScreens> screens, std::string folder, double serverSeconds = 10);
  ~qmxDemoSession();

  // The names of the steps, in order.
  static const std::vector<std::string>& stepNames();

  // Plays the next step; nothing when every step was played or one failed.
  std::optional<StepResult> playNext();
  // Plays the remaining steps, calling `after` after each (pacing, drawing); false when a
  // step failed.
  bool play(const std::function<void(const StepResult&)>& after = {});
  bool done() const;
  bool failed() const { return failed_; }
  const std::vector<StepResult>& results() const { return results_; }
  const std::string& folder() const { return folder_; }

  // Writes index.html: the steps in order with their pictures and transcript lines. False
  // with a reason on failure.
  bool writeIndex(std::string& error) const;

 private:
  struct Outcome {
    bool ok = false;
    std::string text;
  };
  Outcome playStep(size_t index);
  std::string writePicture(int number, const std::string& name, std::string& error);

  std::shared_ptr<qmxDemoScreens> screens_;
  std::string folder_;
  double serverSeconds_;
  size_t next_ = 0;
  bool failed_ = false;
  std::vector<StepResult> results_;
};
