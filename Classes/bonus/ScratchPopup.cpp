/*
 * Turns finger strokes into a growing see-through area of a scratch card and ends once enough of
 * the card has been rubbed. onTouchMoved queues a brush square for each move and crosses off
 * checkpoints; update then stamps the queued squares into the mask and redraws the answer through
 * it. When the last checkpoint is gone, touches stop and showRewardAnimation presents the reward,
 * after which onShowRewardCompleted posts the notice and removes the popup. The answer and mask
 * sprites are never children: they are only drawn into textures, and the one child made from them
 * is replaced at each update.
 */
#include "bonus/ScratchPopup.h"

#include <cmath>
#include <string>

#include "foundation/SimpleAudioEngineEx.h"
#include "player/DailyBonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/RenderTexture.h"
#include "render/Sprite.h"

namespace {

constexpr float kWidth = 1280;
constexpr float kHeight = 720;
constexpr int kRewardZOrder = 102;
constexpr int kRewardPriority = -10;
constexpr float kRewardDelay = 1;
constexpr float kRewardTime = 4;
constexpr float kIconLayerSize = 200;
constexpr size_t kMaxDigits = 9;  // a room or a percentage, never more

// Points measured from the card's lower-left corner, the same origin as the brush squares in
// completionTest. All nine of the set in use must be rubbed to finish the card.
const eng::Point kCheckpoints[ScratchPopup::kCheckpointCount] = {{140, 260}, {306, 260}, {450, 260},
                                                                 {215, 194}, {294, 194}, {385, 194},
                                                                 {185, 80},  {294, 80},  {410, 80}};
const eng::Point kUnlockCheckpoints[ScratchPopup::kCheckpointCount] = {
    {229, 77},  {229, 183}, {195, 300}, {330, 77}, {330, 183},
    {330, 310}, {426, 77},  {426, 183}, {460, 300}};

// The source replaces what is there, alpha included, so the mask's transparent parts stay
// transparent in the target.
constexpr eng::BlendFunc kMaskBlend = eng::BlendFunc::copy();
// Multiplies the picture by the alpha already in the target and drops the old colour. Where the
// mask's alpha is 255 the answer shows in full; where it is 0 nothing of it remains.
constexpr eng::BlendFunc kAnswerBlend{eng::BlendFactor::DstAlpha, eng::BlendFactor::Zero};
constexpr eng::Color4B kWhite{255, 255, 255, 255};

// Digits only, and few of them: the form a room id or a booster value takes in a picture name.
bool isDecimal(const std::string& text) {
  if (text.empty() || text.size() > kMaxDigits) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Centres the icon across the node, with y counted from the node's bottom edge. The node must
// already have its content size, or the icon lands at the wrong x.
void addIcon(eng::Node* node, const std::string& file, float y, float scale = 1) {
  eng::Sprite* icon = eng::Sprite::create(file);
  if (!icon) return;  // the engine logged the missing picture
  icon->setPosition(node->getContentSize().width / 2, y);
  icon->setScale(scale);
  node->addChild(icon);
}

// The sprite drawn with its lower-left corner at the texture's origin (anchor 0.5 assumed).
void placeAtOrigin(eng::Sprite* sprite, eng::Point offset = {0, 0}) {
  const eng::Size s = sprite->getContentSize();
  sprite->setPosition(s.width / 2 + offset.x, s.height / 2 + offset.y);
}

// A render texture holds its rows bottom-up, so the sprite is flipped to show the picture the
// right way round.
eng::Sprite* uprightSprite(eng::RenderTexture* texture) {
  eng::Sprite* sprite = eng::Sprite::createWithTexture(texture->getTexture());
  if (sprite) sprite->setFlipY(true);
  return sprite;
}

eng::RenderTexture* textureOfSize(eng::Size size) {
  return eng::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
}

}  // namespace

ScratchPopup* ScratchPopup::create(eng::Node* parent, const eng::Color4B& color,
                                   int touchPriority) {
  return createAs<ScratchPopup>(parent, color, touchPriority);
}

ScratchPopup::~ScratchPopup() = default;

bool ScratchPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  setContentSize(eng::Size{kWidth, kHeight});
  setPosition(0, 0);
  SimpleAudioEngineEx::sharedEngine()->preloadEffect("sfx/ready_scratchit.mp3");
  SimpleAudioEngineEx::sharedEngine()->preloadEffect("sfx/magicwand.mp3");
  return true;
}

// The card's lower-left corner in popup coordinates. A card of 500 x 400 placed at (644, 272)
// would have its corner at (394, 72).
eng::Point ScratchPopup::getCardOrigin() const {
  return {cardPosition.x - cardSize.width / 2, cardPosition.y - cardSize.height / 2};
}

// Refills the full set for the current reward type, so a popup that enters the stage again starts
// with an unscratched card.
void ScratchPopup::resetCheckpoints() {
  const bool unlock = DailyBonusManager::sharedDailyBonusManager()->rewardType == "unlock";
  pending.clear();
  pending.reserve(20);
  checkpoints.clear();
  checkpoints.reserve(10);
  for (const eng::Point& p : unlock ? kUnlockCheckpoints : kCheckpoints) checkpoints.push_back(p);
}

void ScratchPopup::onEnter() {
  CCLayerEx::onEnter();
  setTouchEnabled(true);
  scratchCompleted = false;
  cardPosition = eng::Point{644, 272};
  resetCheckpoints();
  if (eng::Sprite* frame = eng::Sprite::create("daily-lotto.png")) {
    frame->setAnchorPoint(eng::Point{0, 0});
    frame->setPosition(140, 40);
    addChild(frame);
  }
  if (eng::Sprite* cover = eng::Sprite::create("scratchcard-cover.png")) {
    cover->setPosition(cardPosition);
    addChild(cover);
    // The cover gives the card its size, so it has to be loaded before maskTexture is created with
    // that size.
    cardSize = cover->getContentSize();
  }
  maskTexture = textureOfSize(cardSize);
  constructScratchCardAnswer();
  mask = eng::Sprite::create("scratchcard-mask.png");
  if (mask) mask->setPosition(cardPosition);
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/ready_scratchit.mp3");
  // Started last, because each update draws from the answer, the mask and the texture prepared
  // above.
  scheduleUpdate();
}

// Updates stop before the sprites and the texture are released; onEnter builds all of them again.
void ScratchPopup::onExit() {
  unscheduleUpdate();
  answer = nullptr;
  mask = nullptr;
  maskTexture = nullptr;
  pending.clear();
  checkpoints.clear();
  CCLayerEx::onExit();
}

void ScratchPopup::constructScratchCardAnswer() {
  eng::Sprite* card = eng::Sprite::create("scratchcard.jpg");
  if (!card) return;
  card->setPosition(cardPosition);
  constructScratchCardAnswerIcon(card);
  // Card and icons become a single sprite, so one blend function later masks them together.
  answer = flattenSprite(card);
}

// Draws the icons for the reward type and value, both on the hidden card and on the reward
// overlay. Type "exp" with value "50" gives exp.png, with add50.png below it and booster.png above
// it. A type or value outside the listed cases adds no icon.
void ScratchPopup::constructScratchCardAnswerIcon(eng::Node* node) {
  const DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  const std::string& type = daily->rewardType;
  const std::string& value = daily->rewardValue;
  if (type == "unlock" && value == "all") {
    addIcon(node, "scratchcard/unlock-all.png", 160);
    addIcon(node, "scratchcard/unlock.png", 280);
  } else if (type == "unlock" && isDecimal(value)) {
    addIcon(node, "game" + value + "/game" + value + ".png", 160, 0.85f);
    addIcon(node, "scratchcard/unlock.png", 280);
  } else if ((type == "exp" || type == "win") && isDecimal(value)) {
    addIcon(node, "scratchcard/" + type + ".png", 200);
    addIcon(node, "scratchcard/add" + value + ".png", 120);
    addIcon(node, "scratchcard/booster.png", 280);
  }
}

eng::Sprite* ScratchPopup::flattenSprite(eng::Sprite* sprite) {
  if (!sprite) return nullptr;
  eng::RefPtr<eng::RenderTexture> target(textureOfSize(sprite->getContentSize()));
  if (!target) return nullptr;
  // The target covers only the sprite's own size from (0, 0), so the sprite is moved there for the
  // drawing and put back afterwards.
  const eng::Point old = sprite->getPosition();
  placeAtOrigin(sprite);
  // Nearest-pixel sampling copies the picture pixel for pixel, without blurring it.
  if (sprite->getTexture()) sprite->getTexture()->setAliasTexParameters();
  target->beginWithClear(0, 0, 0, 0);
  target->visitNode(sprite);
  target->end();
  sprite->setPosition(old);
  return uprightSprite(target.get());
}

void ScratchPopup::onTouchMoved(eng::Touch* touch, eng::Event* event) {
  CCLayerEx::onTouchMoved(touch, event);
  if (scratchCompleted || !touch) return;
  const eng::Point p = touch->getLocation() - getPosition();
  const eng::Point card = getCardOrigin();
  // The lower-left corner of a brush square centred on the touch, in card coordinates. On a 500 x
  // 400 card a touch at (644, 272) falls on (250, 200), and the square starts half a brush to the
  // left of and below that.
  const eng::Point origin{p.x - kBrushSize / 2 - card.x, p.y - kBrushSize / 2 - card.y};
  // Queued before the test, so the stroke that completes the card is drawn as well.
  pending.push_back(origin);
  if (!completionTest(origin)) return;
  // Both the flag and the disabled touch end the scratching, while update keeps running, so the
  // last strokes still appear during the second before the reward.
  scratchCompleted = true;
  setTouchEnabled(false);
  eng::log("Completed");
  runAction(eng::Sequence::createWith(eng::DelayTime::create(kRewardDelay),
                                      eng::CallFunc::create([this] { showRewardAnimation(); })));
}

// Crosses off at most one checkpoint per call, edges included, so completing the card takes at
// least nine moves. Returns true once none is left.
bool ScratchPopup::completionTest(eng::Point origin) {
  for (auto it = checkpoints.begin(); it != checkpoints.end(); ++it) {
    if (it->x >= origin.x && it->x <= origin.x + kBrushSize && it->y >= origin.y &&
        it->y <= origin.y + kBrushSize) {
      checkpoints.erase(it);
      // The erase has made the iterator invalid, so the loop must end here.
      break;
    }
  }
  return checkpoints.empty();
}

void ScratchPopup::update(float /*dt*/) {
  // Strokes go into the mask first, so the picture built next already shows them.
  updateMask();
  eng::Sprite* revealed = maskedSpriteWithSprite(answer.get(), mask.get(), 0, 0);
  // The previous picture goes even when no new one could be made, so there is never more than one
  // on the card.
  removeChildByTag(kRevealedTag);
  if (!revealed) return;
  revealed->setPosition(cardPosition);
  revealed->setTag(kRevealedTag);
  addChild(revealed);
}

// Builds a new mask from the old one plus the queued squares. It draws into a fresh texture
// because the current mask is itself the source, and without new strokes the mask stays as it is.
void ScratchPopup::updateMask() {
  if (pending.empty() || !mask) return;
  eng::RefPtr<eng::RenderTexture> stamped(textureOfSize(cardSize));
  if (!stamped) return;
  placeAtOrigin(mask.get());
  mask->setBlendFunc(kMaskBlend);
  if (mask->getTexture()) mask->getTexture()->setAliasTexParameters();
  stamped->beginWithClear(0, 0, 0, 0);
  stamped->visitNode(mask.get());
  eng::Renderer& brush = stamped->renderer();
  // Only alpha is written from here on: the squares open the mask and leave its colours alone.
  brush.setColorMask(eng::ColorMask::alphaOnly());
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    // Cuts the corner to whole pixels towards zero: 12.7 becomes 12 and -3.5 becomes -3.
    const eng::Rect square{std::trunc(it->x), std::trunc(it->y), kBrushSize, kBrushSize};
    brush.fillRect(eng::AffineTransform::identity(), square, kWhite, eng::BlendFunc::normal());
  }
  pending.clear();
  // Put back before the target is closed, so the alpha-only limit does not outlast the strokes.
  brush.setColorMask(eng::ColorMask::all());
  stamped->end();
  eng::Sprite* next = uprightSprite(stamped.get());
  if (!next) return;
  next->setPosition(cardPosition);
  // The next call starts from this sprite, which is how strokes add up from one update to the
  // next.
  mask = next;
}

// Draws the picture through the alpha of the other sprite and returns a new sprite on the shared
// maskTexture. Each call overwrites that texture, so a sprite returned earlier does not keep its
// old image. Null when either sprite or the texture is missing.
eng::Sprite* ScratchPopup::maskedSpriteWithSprite(eng::Sprite* picture, eng::Sprite* through,
                                                  float dx, float dy) {
  if (!picture || !through || !maskTexture) return nullptr;
  const eng::Point oldPicture = picture->getPosition();
  const eng::Point oldMask = through->getPosition();
  const eng::Size m = through->getContentSize();
  placeAtOrigin(through, {dx, dy});
  // Centres the card on the mask when their sizes differ: a mask 520 wide over a card 500 wide
  // shifts the picture 10 to the right.
  placeAtOrigin(picture, {(m.width - cardSize.width) / 2, (m.height - cardSize.height) / 2});
  const eng::BlendFunc maskBlend = through->getBlendFunc();
  const eng::BlendFunc pictureBlend = picture->getBlendFunc();
  through->setBlendFunc(kMaskBlend);
  picture->setBlendFunc(kAnswerBlend);
  maskTexture->beginWithClear(0, 0, 0, 0);
  // The mask has to come first, since the picture's blending reads the alpha it leaves in the
  // target.
  maskTexture->visitNode(through);
  maskTexture->visitNode(picture);
  maskTexture->end();
  // Both sprites are used again at the next update, so their blending and positions are put back
  // as they were.
  through->setBlendFunc(maskBlend);
  picture->setBlendFunc(pictureBlend);
  through->setPosition(oldMask);
  picture->setPosition(oldPicture);
  return uprightSprite(maskTexture.get());
}

void ScratchPopup::showRewardAnimation() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/magicwand.mp3");
  CCLayerEx* overlay = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 170}, kRewardPriority);
  if (!overlay) return;
  overlay->setContentSize(eng::Size{kWidth, kHeight});
  overlay->setPosition(0, 0);
  addChild(overlay, kRewardZOrder);
  if (eng::Sprite* light = eng::Sprite::create("light-stripe.png")) {
    light->setPosition(640, 360);
    light->setScale(2);
    // Ten degrees each half second, so a full turn takes 18 s.
    light->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.5f, 10)));
    overlay->addChild(light);
  }
  if (CCLayerEx* icons = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 0}, kRewardPriority)) {
    // The size must be set before the icons are added, because addIcon centres them by it. They
    // land at x = 100 in the layer, and with the layer at 540 that is 640, the middle of the
    // popup.
    icons->setContentSize(eng::Size{kIconLayerSize, kIconLayerSize});
    icons->setPosition(540, 140);
    icons->setScale(0.5f);
    constructScratchCardAnswerIcon(icons);
    icons->runAction(eng::ScaleTo::create(0.5f, 1.6f));
    overlay->addChild(icons);
  }
  if (CCLayerEx* band = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 200}, kRewardPriority)) {
    band->setContentSize(eng::Size{kWidth, 100});
    band->setPosition(0, 100);
    const std::string& text = DailyBonusManager::sharedDailyBonusManager()->rewardDescription;
    if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, kDescriptionFont)) {
      label->setColor(eng::Color3B{255, 255, 0});
      label->setPosition(640, 50);
      band->addChild(label);
    }
    overlay->addChild(band);
  }
  // Runs on the popup and not on the overlay. With the one second before the animation, the popup
  // ends about 5 s after the last checkpoint.
  runAction(eng::Sequence::createWith(eng::DelayTime::create(kRewardTime),
                                      eng::CallFunc::create([this] { onShowRewardCompleted(); })));
}

void ScratchPopup::onShowRewardCompleted() {
  if (completed) return;
  completed = true;
  // Holds the popup until the method returns, since removing it from its parent may drop the last
  // other reference. The notice goes out first, so its observers get a popup that is still on
  // stage.
  eng::RefPtr<ScratchPopup> keep(this);
  eng::NotificationCenter::shared()->post(kCompletedNotice, this);
  removeFromParent();
}
