/*
 * Runs the engine frame by frame for a test: a step moves the virtual clock and then makes one
 * pass of the director's main loop. Touch helpers queue a closure on the director and step once,
 * so the event enters through the view as part of a frame. The tree queries are free functions
 * that walk children depth first. The fixture builds the harness before the log capture and drops
 * them in the opposite order.
 */
#include "Harness.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace eng::test {

namespace fs = std::filesystem;

Harness::Harness() {
  resetAllForTests();
  EngineClock::setVirtual(true);
  char pattern[] = "/tmp/marq-test-XXXXXX";
  // mkdtemp() fills in the X's in place, so the pattern has to be a writable array. It gives null
  // on failure, and then plain /tmp/ serves as the folder.
  const char* dir = mkdtemp(pattern);
  writable_ = dir ? std::string(dir) + "/" : "/tmp/";
  FileUtils::shared()->setWritablePath(writable_);
  // A blocking sleep moves the virtual clock by its length, so code that sleeps costs a test no
  // real time.
  setBlockingSleepHook([](double seconds) { EngineClock::advance(seconds); });
  Director* d = Director::shared();
  d->startAnimation();
  scene_ = Scene::create();
  d->runWithScene(scene_.get());
  stepFrame();  // the scene enters; this first frame has dt 0
}

Harness::~Harness() {
  // Let go of the scene first, so the harness holds no node while the singletons are reset.
  scene_ = nullptr;
  resetAllForTests();
  EngineClock::setVirtual(false);
  std::error_code ec;
  // The prefix check spares the /tmp/ fallback, which must not be deleted. With `ec`, a file that
  // cannot be removed does not throw out of the destructor.
  if (writable_.rfind("/tmp/marq-test-", 0) == 0) fs::remove_all(writable_, ec);
}

void Harness::stepFrame(float dt) {
  EngineClock::advance(dt);
  Director::shared()->mainLoop();
}

void Harness::stepFrames(int n, float dt) {
  for (int i = 0; i < n; ++i) stepFrame(dt);
}

void Harness::advance(float seconds, float dt) {
  // Rounds up to whole frames; the small tolerance keeps a rounding error from adding one. At 1/64
  // s, 0.5 s is 32 frames and 0.51 s (32.64) is 33.
  const int frames = static_cast<int>(std::ceil(seconds / dt - 1e-4f));
  stepFrames(frames, dt);
}

bool Harness::runUntil(const std::function<bool()>& done, float maxSeconds, float dt) {
  float elapsed = 0;
  // The condition is tested before the time limit, so one that already holds costs no frame and
  // the last frame still counts. A limit of 0.1 s at 1/64 s allows 7 frames.
  while (!done()) {
    if (elapsed >= maxSeconds) return false;
    stepFrame(dt);
    elapsed += dt;
  }
  return true;
}

void Harness::touchDown(int id, Point p) {
  Director::shared()->queueInput([id, p] { Director::shared()->getView()->touchBeganAt(id, p); });
  stepFrame();
}

void Harness::touchMove(int id, Point p) {
  Director::shared()->queueInput([id, p] { Director::shared()->getView()->touchMovedAt(id, p); });
  stepFrame();
}

void Harness::touchUp(int id, Point p) {
  Director::shared()->queueInput([id, p] { Director::shared()->getView()->touchEndedAt(id, p); });
  stepFrame();
}

void Harness::touchCancel(int id, Point p) {
  Director::shared()->queueInput(
      [id, p] { Director::shared()->getView()->touchCancelledAt(id, p); });
  stepFrame();
}

void Harness::tap(Point p) {
  touchDown(0, p);
  touchUp(0, p);
}

void Harness::drag(Point from, Point to, int steps, int id) {
  touchDown(id, from);
  // With 4 steps from x 0 to 100 the moves land on 25, 50, 75 and 100, and the touch then ends at
  // 100. Zero steps give a down and an up without moves.
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    touchMove(id, from + (to - from) * t);
  }
  touchUp(id, to);
}

Point Harness::worldCenter(const Node* node) {
  const Rect box = node->boundingBox();
  const Point centre{box.midX(), box.midY()};
  // The bounding box is in the parent's space, so the parent converts it; a node without a parent
  // is taken to be in world space already.
  return node->getParent() ? node->getParent()->convertToWorldSpace(centre) : centre;
}

void Harness::tapNode(const Node* node) { tap(worldCenter(node)); }

void Harness::tapFramePixels(float x, float y) {
  Director::shared()->queueInput([x, y] {
    int id = 0;
    Director::shared()->getView()->handleTouchesBegin(1, &id, &x, &y);
  });
  stepFrame();
  Director::shared()->queueInput([x, y] {
    int id = 0;
    Director::shared()->getView()->handleTouchesEnd(1, &id, &x, &y);
  });
  stepFrame();
}

Node* findByTag(Node* root, int tag) {
  if (!root) return nullptr;
  if (root->getTag() == tag) return root;
  for (Node* child : root->getChildren()) {
    if (Node* hit = findByTag(child, tag)) return hit;
  }
  return nullptr;
}

std::vector<Node*> findAll(Node* root, const std::function<bool(Node*)>& match) {
  std::vector<Node*> out;
  if (!root) return out;
  // A std::function, because the lambda has to call itself. Parents are put before their children,
  // in child order.
  std::function<void(Node*)> walk = [&](Node* n) {
    if (match(n)) out.push_back(n);
    for (Node* c : n->getChildren()) walk(c);
  };
  walk(root);
  return out;
}

std::string dumpTree(const Node* root) {
  std::ostringstream out;
  std::function<void(const Node*, int)> walk = [&](const Node* n, int depth) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << n->typeName()
        << " tag=" << n->getTag() << " z=" << n->getZOrder() << " pos=(" << n->getPosition().x
        << "," << n->getPosition().y << ")" << (n->isVisible() ? "" : " hidden") << "\n";
    for (const Node* c : n->getChildren()) walk(c, depth + 1);
  };
  if (root) walk(root, 0);
  return out.str();
}

LifecycleRecorder* LifecycleRecorder::create(std::string name, std::vector<std::string>* journal) {
  auto* r = new LifecycleRecorder();
  r->init();
  r->name_ = std::move(name);
  r->journal_ = journal;
  return autoreleased(r);
}

LifecycleRecorder::~LifecycleRecorder() {
  if (journal_) journal_->push_back(name_ + ":delete");
}

void LifecycleRecorder::onEnter() {
  // In these hooks the line is written before the base call, so it precedes anything that call
  // sets off. `journal_` is used unchecked here and must not be null.
  journal_->push_back(name_ + ":enter");
  Layer::onEnter();
}

void LifecycleRecorder::onEnterTransitionDidFinish() {
  journal_->push_back(name_ + ":enterDone");
  Layer::onEnterTransitionDidFinish();
}

void LifecycleRecorder::onExit() {
  journal_->push_back(name_ + ":exit");
  Layer::onExit();
}

void LifecycleRecorder::cleanup() {
  journal_->push_back(name_ + ":cleanup");
  Layer::cleanup();
}

void EngineTest::SetUp() {
  harness_ = std::make_unique<Harness>();
  logs = std::make_unique<LogCapture>();
}

void EngineTest::TearDown() {
  logs.reset();
  harness_.reset();
}

}  // namespace eng::test
