// A layer for touch tests that writes every touch event it hears into a journal
// ("<name>:began@<id>", ...), claims touches when told to, and may run a hook inside its began
// handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"

namespace eng::test {

class TouchProbe : public Layer {
 public:
  struct Options {
    int priority = 0;
    bool claims = true;
    bool swallows = true;
    TouchMode mode = TouchMode::OneByOne;
  };
  static TouchProbe* create(std::string name, std::vector<std::string>* journal, Options options) {
    auto* p = new TouchProbe();
    p->init();
    p->name_ = std::move(name);
    p->journal_ = journal;
    p->options_ = options;
    p->setTouchPriority(options.priority);
    p->setTouchMode(options.mode);
    p->setTouchEnabled(true);
    return autoreleased(p);
  }
  std::function<void(Touch*)> onBegan;  // runs inside the began handler, before it answers
  std::function<bool(Touch*)> claimIf;  // replaces options.claims when set

  void registerWithTouchDispatcher() override {
    if (touchMode_ == TouchMode::AllAtOnce) return Layer::registerWithTouchDispatcher();
    Director::shared()->getTouchDispatcher()->addTargetedDelegate(
        static_cast<TargetedTouchDelegate*>(this), touchPriority_, options_.swallows);
    registered_ = true;
  }
  bool onTouchBegan(Touch* t, Event*) override {
    note("began", t);
    if (onBegan) onBegan(t);
    return claimIf ? claimIf(t) : options_.claims;
  }
  void onTouchMoved(Touch* t, Event*) override { note("moved", t); }
  void onTouchEnded(Touch* t, Event*) override { note("ended", t); }
  void onTouchCancelled(Touch* t, Event*) override { note("cancelled", t); }
  void onTouchesBegan(const std::vector<Touch*>& ts, Event*) override { noteAll("began", ts); }
  void onTouchesMoved(const std::vector<Touch*>& ts, Event*) override { noteAll("moved", ts); }
  void onTouchesEnded(const std::vector<Touch*>& ts, Event*) override { noteAll("ended", ts); }
  void onTouchesCancelled(const std::vector<Touch*>& ts, Event*) override {
    noteAll("cancelled", ts);
  }

 private:
  void note(const char* what, Touch* t) {
    journal_->push_back(name_ + ":" + what + "@" + std::to_string(t->getID()));
  }
  void noteAll(const char* what, const std::vector<Touch*>& ts) {
    for (Touch* t : ts) note(what, t);
  }
  std::string name_;
  std::vector<std::string>* journal_ = nullptr;
  Options options_;
};

}  // namespace eng::test
