// The headless harness every test uses: a fresh director and scene per test on a virtual clock you
// step, touches injected through the real view and dispatcher, node queries, a life-cycle recorder
// and log capture. Each fixture resets every engine singleton before and after its test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineMatchers.h"
#include "eng.h"

namespace eng::test {

class Harness {
 public:
  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Scene* scene() const { return scene_.get(); }
  const std::string& writableDir() const { return writable_; }

  // Time. dt defaults to 1/64 s, exact in binary, so timer arithmetic has exact expected values.
  static constexpr float kFrame = 1.0f / 64;
  void stepFrame(float dt = kFrame);
  void stepFrames(int n, float dt = kFrame);
  void advance(float seconds, float dt = kFrame);  // whole frames, at least `seconds`
  bool runUntil(const std::function<bool()>& done, float maxSeconds, float dt = kFrame);

  // Touches through the view (design points, y up): each call queues the event for the next frame
  // and steps that frame.
  void touchDown(int id, Point p);
  void touchMove(int id, Point p);
  void touchUp(int id, Point p);
  void touchCancel(int id, Point p);
  void tap(Point p);  // began in one frame, ended in the next
  void drag(Point from, Point to, int steps, int id = 0);
  void tapNode(const Node* node);  // the world centre of its bounding box
  void tapFramePixels(float x, float y);
  static Point worldCenter(const Node* node);

 private:
  RefPtr<Scene> scene_;
  std::string writable_;
};

// Queries over a tree.
Node* findByTag(Node* root, int tag);  // depth first, the root included
std::vector<Node*> findAll(Node* root, const std::function<bool(Node*)>& match);
template <class T>
std::vector<T*> findAllOfType(Node* root) {
  std::vector<T*> out;
  for (Node* n : findAll(root, [](Node* x) { return dynamic_cast<T*>(x) != nullptr; }))
    out.push_back(dynamic_cast<T*>(n));
  return out;
}
template <class T>
T* findFirstOfType(Node* root) {
  auto all = findAllOfType<T>(root);
  return all.empty() ? nullptr : all.front();
}
std::string dumpTree(const Node* root);  // for failure messages only

// Records "<name>:enter", "<name>:enterDone", "<name>:exit", "<name>:cleanup" and "<name>:delete".
class LifecycleRecorder : public Layer {
 public:
  static LifecycleRecorder* create(std::string name, std::vector<std::string>* journal);
  ~LifecycleRecorder() override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExit() override;
  void cleanup() override;
  const char* typeName() const override { return "LifecycleRecorder"; }

 private:
  std::string name_;
  std::vector<std::string>* journal_ = nullptr;
};

// The fixture: a Harness plus log capture for the whole test.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Harness& h() { return *harness_; }
  Scene* scene() { return harness_->scene(); }
  std::unique_ptr<LogCapture> logs;
  // Outlives every node of the test, so recorders may write to it until the harness is gone.
  std::vector<std::string> journal;

 private:
  std::unique_ptr<Harness> harness_;
};

}  // namespace eng::test
