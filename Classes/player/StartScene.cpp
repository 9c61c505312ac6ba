/*
 * Runs the title screen from start-up to the lobby. Creating the layer draws the background and
 * enters onAppStart, which on a full start loads the host's values into the key-value store and
 * AccountManager, draws the interface from them and requests the promotion picture. Entering the
 * scene starts a timer that reveals the play button; pressing it sends the login, whose reply is
 * checked, applied to the player managers and followed by the upgrade popup or the lobby. Answers
 * arrive later through callbacks on this layer, so its observers and pending tasks are removed as
 * it leaves.
 */
#include "player/StartScene.h"

#include <string>
#include <utility>
#include <vector>

#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/HostBridge.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "net/CurlTransport.h"
#include "net/HttpRequest.h"
#include "player/AccountManager.h"
#include "player/DailyBonusManager.h"
#include "player/MessageManager.h"
#include "player/PurchaseManager.h"
#include "player/ReplyFields.h"
#include "render/BitmapFontLabel.h"
#include "render/Image.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/Texture.h"

namespace {

constexpr const char* kDefaultPrivacyPolicyUrl = "https://www.example.com/privacy";
constexpr const char* kPromotionFile = "sales.jpg";

// Keeps the replaceable settings in one struct, so that the reset hook restores them together by
// assigning a fresh one.
struct Seams {
  std::string privacyUrl = kDefaultPrivacyPolicyUrl;
};

// Process-wide: shared by every start scene of the process.
bool g_appStarted = false;

Seams& seams() {
  static Seams s;
  return s;
}

// The flag inside is not cleared by a reset, so the hook is added once however many scenes are
// created. Both create and setPrivacyPolicyUrl call this before they can change the state that the
// hook restores.
void ensureResetHook() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  eng::addResetHook([] {
    g_appStarted = false;
    seams() = Seams{};
  });
}

eng::KeyValueStore* store() { return eng::KeyValueStore::shared(); }

// The token proves the session to the server: it is never written to disk.
void storeSessionToken(const std::string& token) {
  // The key is marked before the value is set, so the token is already covered by the mark when it
  // arrives.
  store()->markVolatile("token");
  store()->setString("token", token);
}

// One full circle per given time, repeated: 2 seconds per turn is 180 degrees a second.
eng::Action* turnForever(float secondsPerTurn) {
  return eng::RepeatForever::create(eng::RotateBy::create(secondsPerTurn, 360));
}

}  // namespace

// Turns true at the end of the first full onAppStart, even when the host's app info could not be
// read.
bool StartScene::isAppStarted() { return g_appStarted; }

void StartScene::setPrivacyPolicyUrl(const std::string& address) {
  ensureResetHook();
  seams().privacyUrl = address;
}

std::string StartScene::privacyPolicyUrl() { return seams().privacyUrl; }

// Registers a factory rather than a scene, so nothing is built here and each call of the factory
// makes a new scene.
void registerPlayerScenes() {
  SceneRegistry::sharedSceneRegistry()->fill<>(scene_names::kStartScene,
                                               [] { return StartScene::scene(); });
}

// When the layer cannot be created the result is an empty scene, not null.
eng::Scene* StartScene::scene() {
  eng::Scene* scene = eng::Scene::create();
  if (StartScene* layer = StartScene::create()) scene->addChild(layer);
  return scene;
}

// The new layer starts with one reference. A failed init gives it back at once and the caller gets
// null; otherwise the autorelease pool takes it over, and the scene that adds the layer keeps it
// alive.
StartScene* StartScene::create() {
  ensureResetHook();
  auto* layer = new StartScene();
  if (!layer->init()) {
    layer->release();
    return nullptr;
  }
  return eng::autoreleased(layer);
}

// Repeats the removal done in onExit, so that a layer destroyed without leaving the stage does not
// stay registered either.
StartScene::~StartScene() { eng::NotificationCenter::shared()->removeAllObservers(this); }

bool StartScene::init() {
  if (!eng::Layer::init()) return false;
  // The account pointer and the window size have to be set before onAppStart, since the drawing
  // methods it calls use both without checking them.
  accountManager = AccountManager::sharedAccountManager();
  windowSize = eng::Director::shared()->getWinSize();
  if (eng::Sprite* background = eng::Sprite::create("blue-galaxy.jpg")) {
    background->setAnchorPoint(eng::Point{0.5f, 0.5f});
    background->setPosition(windowSize.width / 2, windowSize.height / 2);
    const eng::Size image = background->getContentSize();
    // The two axes are stretched separately to fill the window, without keeping proportions: a
    // 1024 x 768 image in a 1280 x 720 window is scaled by 1.25 and 0.9375. The test keeps an
    // image without a size from causing a division by zero.
    if (image.width > 0 && image.height > 0) {
      background->setScaleX(windowSize.width / image.width);
      background->setScaleY(windowSize.height / image.height);
    }
    addChild(background);
  }
  onAppStart();
  return true;
}

void StartScene::update(float) {}

// Takes the short way, drawing only, when the process has already started once and a session token
// is still held. Otherwise it goes through the full start, so a return to the title with an empty
// token reads the host's values again.
void StartScene::onAppStart() {
  if (g_appStarted && !store()->getString("token").empty()) {
    showUI();
    return;
  }
  storeSessionToken("");

  Json::Value info;
  // These values have to be in place before showUI: drawLogo chooses its pictures by gameLogoId,
  // and the version label reads appVer from the store. If the text is not a JSON object, whatever
  // the store and the account held before stays in use.
  if (JsonReader::parse(platformDependent_getAppInfo(), info) && info.isObject()) {
    const std::string platform = JsonReader::text(info, "platform");
    const std::string appVer = JsonReader::text(info, "appVer");
    const std::string device = JsonReader::text(info, "device");
    store()->setString("platform", platform);
    store()->setString("appVer", appVer);
    store()->setString("device", device);
    accountManager->currentAppVersion = appVer;
    accountManager->indMode = JsonReader::text(info, "indMode") == "1";
    // atoi turns text that does not begin with a number into 0.
    accountManager->indGameRoomId = std::atoi(JsonReader::text(info, "indGameRoomId").c_str());
    accountManager->gameLogoId = JsonReader::text(info, "gameLogoId");
    accountManager->userEmail = JsonReader::text(info, "userEmail");
  } else {
    eng::log("StartScene - the host's app info is not a JSON object; nothing of it taken");
  }

  // The host is asked only while no id is stored. Later the id changes only when a login reply
  // brings a different one.
  if (store()->getString("instId").empty()) {
    store()->setString("instId", platformDependent_getInstallationId());
  }
  // The answer comes back through a task and may arrive after the player has pressed play; that
  // login then carries an empty notId.
  if (store()->getString("notId").empty()) getNotificationId();

  showUI();
  // Sends instId as a parameter, so it has to follow the step that fills it.
  downloadPromotionImage();
  g_appStarted = true;
}

// Draws everything on the layer except the loading bar, which onEnter adds. The menu items share
// one callback and are told apart by their tags, so a new item needs a tag of its own and a case
// in menuClickCallback.
void StartScene::showUI() {
  const float w = windowSize.width;
  const float h = windowSize.height;
  drawLogo();

  eng::Menu* menu = eng::Menu::create();
  menu->setPosition(0, 0);
  menu->setHandlerPriority(-1);
  addChild(menu, 1);

  const eng::MenuHandler click = eng::menuSelector(&StartScene::menuClickCallback);
  playButton =
      eng::MenuItemImage::create("btn_play_d.png", "btn_play_h.png", "btn_play_h.png", this, click);
  if (playButton) {
    playButton->setPosition(w / 2, 100);
    playButton->setScale(0.7f);
    // Hidden and disabled until onGetPriceTimeout runs, so no login can be started before that
    // delay has passed.
    playButton->setVisible(false);
    playButton->setEnabled(false);
    playButton->setTag(kPlayTag);
    menu->addChild(playButton, 1);
  }

  exitButton = eng::MenuItemImage::create("btn_exit_d.png", "btn_exit_h.png", this, click);
  if (exitButton) {
    exitButton->setAnchorPoint(eng::Point{1, 1});
    exitButton->setPosition(w, h);
    exitButton->setScale(0.35f);
    exitButton->setTag(kExitTag);
    menu->addChild(exitButton, 1);
  }

  if (eng::BitmapFontLabel* version = eng::BitmapFontLabel::create(
          "v" + store()->getString("appVer"), "rockwell_text_40.fnt")) {
    version->setAnchorPoint(eng::Point{1, 0});
    version->setPosition(w, 0);
    addChild(version);
  }

  if (eng::BitmapFontLabel* privacy =
          eng::BitmapFontLabel::create("Privacy Policy", "rockwell_text.fnt")) {
    // Coloured before the item takes it as its enabled colour.
    privacy->setColor(eng::Color3B{40, 40, 255});
    if (eng::MenuItemLabel* link = eng::MenuItemLabel::create(privacy, this, click)) {
      link->setScale(0.6f);
      link->setPosition(150, 20);
      link->setTag(kPrivacyTag);
      menu->addChild(link, 13);
    }
  }

  drawRollingLightFrame();
}

// Pictures and emitters are placed relative to the logo node, not the window. An id that has no
// list below gets no pictures, only the two emitters.
void StartScene::drawLogo() {
  eng::Node* logo = eng::Node::create();
  logo->setAnchorPoint(eng::Point{0.5f, 0.5f});
  logo->setPosition(windowSize.width / 2, 450);
  addChild(logo);

  const std::string& logoId = accountManager->gameLogoId;
  if (logoId != "11") {
    for (const float x : {-350.0f, 350.0f}) {
      // With the node at height 450, the emitters sit at height 400, 350 to the left and right of
      // the window's middle.
      eng::ParticleSystem* emitter = CommonUtils::createFlowerShower(eng::Point{x, -50});
      if (!emitter) continue;
      logo->addChild(emitter, 1);
    }
  }

  struct LogoImage {
    const char* file;
    eng::Point at;
    float scale;
    float secondsPerTurn;  // 0: still
  };
  std::vector<LogoImage> images;
  if (logoId == "0") {
    images = {{"bonus_image.png", {0, 0}, 0.96f, 0},
              {"bonus_image_wheel.png", {0, 0}, 0.96f, 1},
              {"wildcolumn_image_text.png", {0, -50}, 0.8f, 0}};
  } else if (logoId == "4") {
    images = {{"wheel_lv3_whole.png", {0, 0}, 0.8f, 1},
              {"wheel_lv1_whole.png", {-260, -100}, 0.56f, 2},
              {"wheel_lv2_whole.png", {260, -100}, 0.56f, 2},
              {"game4/splash-logo.png", {0, -140}, 1, 0}};
  } else if (logoId == "8") {
    images = {{"game8/splash-logo.png", {0, 2}, 1, 0}};
  } else if (logoId == "11") {
    images = {{"game11/splash-logo.png", {0, -74}, 1, 0}};
  }
  // Pictures are added in list order, which is why the turning wheel of id "0" stands between its
  // still frame and its text. A picture that cannot be loaded is skipped and the rest still
  // appear.
  for (const LogoImage& image : images) {
    eng::Sprite* sprite = eng::Sprite::create(image.file);
    if (!sprite) continue;
    sprite->setPosition(image.at);
    sprite->setScale(image.scale);
    if (image.secondsPerTurn > 0) sprite->runAction(turnForever(image.secondsPerTurn));
    logo->addChild(sprite);
  }

  // An optional picture, so its presence is tested before a sprite is requested. It is added to
  // the layer, so its position is in window coordinates and does not follow the logo.
  if (eng::FileUtils::shared()->isFileExist("logo_vip.png")) {
    if (eng::Sprite* vip = eng::Sprite::create("logo_vip.png")) {
      vip->setPosition(900, 250);
      vip->setScale(1);
      addChild(vip);
    }
  }
}

void StartScene::drawRollingLightFrame() { CommonUtils::drawRollingLightFrame(this); }

void StartScene::downloadPromotionImage() {
  CCServerTask* task = CCServerTask::create();
  task->taskName = "promotion.get";
  task->urlPath = "promotion.get.php";
  task->params = "instId=" + eng::percentEncode(store()->getString("instId"));
  task->responseMode = 2;
  // The completion handler reads the picture back from this same name under the writable folder,
  // so both have to use the constant.
  task->filePath = kPromotionFile;
  task->retryCount = 0;
  task->setTarget(this, serverTaskSelector(&StartScene::onDownloadPromotionImageCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

// Marks the promotion as ready only after reading the saved file back and decoding it. Every other
// outcome returns early and leaves promotionReady as it was.
void StartScene::onDownloadPromotionImageCompleted(int status, CCServerTask* task) {
  if (!task || !task->response || status != 200) return;
  // The lobby shows the file as a picture: a body that did not reach the file whole, or that is not
  // a picture, is no promotion.
  const std::vector<char>& body = task->response->getResponseData();
  const std::vector<uint8_t> written = eng::FileUtils::shared()->getFileData(
      eng::FileUtils::shared()->getWritablePath() + kPromotionFile);
  eng::RefPtr<eng::Image> image(eng::Image::create());
  // Only the sizes are compared: 48000 bytes received but 20000 on disk means a cut-off file. An
  // empty body is refused separately, because it would match an empty or absent file with 0 equal
  // to 0.
  const bool whole = !body.empty() && written.size() == body.size();
  if (!whole || !image->initWithData(written.data(), written.size(), kPromotionFile)) {
    eng::log("promotion.get - the reply is not a whole picture (%zu bytes received, %zu written)",
             body.size(), written.size());
    return;
  }
  accountManager->promotionReady = true;
}

// The task has no URL and goes in through addTask, unlike the requests to the server. It is queued
// before the host is asked, so that it is already waiting when the answer comes.
void StartScene::getNotificationId() {
  CCServerTask* task = CCServerTask::create();
  task->taskName = "getNotId";
  task->setTarget(this, serverTaskSelector(&StartScene::onNotificationCallback));
  ServerManager::sharedServerManager()->addTask(task);
  platformDependent_getNotificationId();
}

// The status is ignored and only the text counts. After an empty answer notId stays empty, so the
// next full start asks again.
void StartScene::onNotificationCallback(int, CCServerTask* task) {
  if (!task || task->responseText.empty()) {
    eng::log("onNotificationCallback - return string empty");
    return;
  }
  store()->setString("notId", task->responseText);
  eng::log("onNotificationCallback - %s", task->responseText.c_str());
}

void StartScene::onEnter() {
  eng::Layer::onEnter();
  auto* center = eng::NotificationCenter::shared();
  center->addObserver(this, eng::notifySelector(&StartScene::onNotifyCriticalError),
                      "critical_error");
  // The notice is received but changes nothing; the play button depends on the timer alone.
  center->addObserver(
      this, [](eng::Ref*) {}, "get_price_complete");
  PurchaseManager::sharedPurchaseManager()->initProducts();
  scheduleOnce(eng::scheduleSelector(&StartScene::onGetPriceTimeout), kPlayDelay);

  // The action is copied before requestNextAction is called with an empty one, so the test below
  // still sees the value with which the scene was entered.
  const std::string action = accountManager->nextAction;
  accountManager->requestNextAction("", 0);
  if (action != "lobby") {
    if (eng::Sprite* bar = eng::Sprite::create("loading-bar.png")) {
      bar->setOpacity(150);
      bar->setAnchorPoint(eng::Point{0, 0.5f});
      bar->setPosition(280, 100);
      bar->setScaleX(0.1f);
      bar->setScaleY(0.6f);
      // Anchored at its left edge, the bar grows rightwards from scale 0.1 to 2 and then removes
      // itself. It shares kPlayDelay with the timer above, so it ends about when the play button
      // appears; changing only one of them would separate the two.
      bar->runAction(eng::Sequence::createWith(eng::ScaleTo::create(kPlayDelay, 2, 0.6f),
                                               eng::RemoveSelf::create()));
      addChild(bar);
    }
  }
}

// Undoes the registrations of onEnter, so entering again does not leave the layer registered
// twice.
void StartScene::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::Layer::onExit();
}

void StartScene::onGetPriceTimeout(float) {
  // The button is null when its images could not be loaded.
  if (!playButton) return;
  playButton->setVisible(true);
  playButton->setEnabled(true);
}

void StartScene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item) return;
  switch (item->getTag()) {
    case kPlayTag:
      // A second press while a login is running is dropped. The loading mark set here has to be
      // taken off on each path that stays on this screen, or the play button would no longer
      // react.
      if (isLoading(this)) return;
      showLoading(this);
      loginServer(false);
      break;
    case kExitTag:
      SimpleAudioEngineEx::sharedEngine()->end();
      eng::Director::shared()->end();
      break;
    case kDownloadTag:
      platformDependent_upgrade(accountManager->upgradeUrl);
      break;
    // The popup appears only after the login reply has been applied, so closing it can go straight
    // to the lobby without another request.
    case kUpgradeCloseTag:
      gotoLobby();
      break;
    case kPrivacyTag:
      platformDependent_goURL(privacyPolicyUrl());
      break;
    default:
      break;
  }
}

void StartScene::onNotifyCriticalError(eng::Ref* object) {
  const std::string text = eng::notifyText(object);
  // The notice text starts with the task name, ended by a bar: "login|timeout" gives "login".
  // Without a bar, find returns npos and substr takes the whole text.
  const std::string taskName = text.substr(0, text.find('|'));
  if (taskName == "login" || taskName == "promotion.get") hideLoading(this);
}

// A forced upgrade gets no close button, and closing is the only way from the popup to the lobby,
// so the player is left with the download button.
void StartScene::showUpgradePopup(const std::string& text, bool forced) {
  const float w = windowSize.width;
  const float h = windowSize.height;
  CCLayerEx* popup = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 220}, -100);
  if (!popup) return;
  popup->setContentSize(eng::Size{1000, 400});
  // Centres the 1000 x 400 box: in a 1280 x 720 window its corner lies at 140, 160.
  popup->setPosition((w - 1000) / 2, (h - 400) / 2);
  if (!forced) {
    popup->setCloseButton(0, 0, kUpgradeCloseTag, this,
                          eng::menuSelector(&StartScene::menuClickCallback));
  }
  popup->dimBackground(150);
  popup->setBorder("system_frame.png", 15, 0);
  addChild(popup, 10);

  eng::Menu* menu = eng::Menu::create();
  menu->setPosition(0, 0);
  popup->addChild(menu);

  if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, "rockwell_text_40.fnt")) {
    label->setAnchorPoint(eng::Point{0, 1});
    label->setPosition(50, 350);
    label->setScale(1.2f);
    popup->addChild(label);
  }
  if (eng::MenuItemImage* download =
          eng::MenuItemImage::create("btn_download.png", "btn_download_h.png", this,
                                     eng::menuSelector(&StartScene::menuClickCallback))) {
    download->setAnchorPoint(eng::Point{0.5f, 0});
    download->setPosition(500, 40);
    download->setTag(kDownloadTag);
    menu->addChild(download);
  }
}

// Builds the login's parameter string from the store and the account as they stand at the moment
// of the press. Stored values and the email are percent-encoded, so an "&" inside one becomes %26
// and cannot start a new parameter.
std::string StartScene::getLoginPara() {
  AccountManager* account = AccountManager::sharedAccountManager();
  const auto stored = [](const char* key) { return eng::percentEncode(store()->getString(key)); };
  return "instId=" + stored("instId") + "&platform=" + stored("platform") +
         "&appVer=" + stored("appVer") + "&model=" + stored("device") +
         "&textureRender=" + (account->textureRenderOk ? "1" : "0") +
         "&res=" + std::to_string(account->resQuality) + "&notId=" + stored("notId") +
         MessageManager::sharedMessageManager()->getRequestPara() +
         "&email=" + eng::percentEncode(account->userEmail);
}

void StartScene::loginServer(bool) {
  store()->setString("fbId", "");
  store()->setString("fbToken", "");
  CCServerTask* task = CCServerTask::create();
  task->taskName = "login";
  task->urlPath = "login.php";
  task->responseMode = 1;
  task->setRetryPolicy(0, true, this);
  task->setTarget(this, serverTaskSelector(&StartScene::onLoginServerCompleted));
  task->params = getLoginPara();
  ServerManager::sharedServerManager()->addServerTask(task);
}

// The common failure exit of the login: it takes off the loading mark, so play can be pressed
// again, and shows the server's message or, when that is empty, the general error text.
void StartScene::failLogin(const std::string& message) {
  hideLoading(this);
  MessagePopup::sharedMessagePopup()->showErrorMessagePopup(
      this, message.empty() ? kServerErrorText : message);
}

// The status argument is not used; the body alone decides. It has to parse, carry status "1" and
// hold a response object with a token, and nothing is stored until all of these hold.
void StartScene::onLoginServerCompleted(int, CCServerTask* task) {
  if (!task) return;
  const std::string storedInstId = store()->getString("instId");

  Json::Value root;
  std::string errors;
  if (!JsonReader::parse(task->responseText, root, errors)) {
    eng::log("login - the reply does not parse: %s", errors.c_str());
    failLogin(kServerErrorText);
    return;
  }
  if (JsonReader::text(root, "status") != "1") {
    failLogin(JsonReader::text(root, "error"));
    return;
  }
  const Json::Value& response = JsonReader::member(root, "response");
  // Without a token every later request would go out unauthenticated: that is no login.
  if (!response.isObject() || JsonReader::text(response, "token").empty()) {
    eng::log("login - a successful reply without a session token is refused");
    failLogin(kServerErrorText);
    return;
  }
  // Applied before the upgrade test, so that the test and the popup text work on the account as
  // this reply leaves it.
  applyLoginResponse(response, storedInstId);

  if (accountManager->isUpgradeAvailable()) {
    hideLoading(this);
    showUpgradePopup(accountManager->upgradeDesc, accountManager->forceUpdate);
  } else {
    gotoLobby();
  }
}

// Hands each section of the reply to the manager that owns it. The daily bonus, daily lotto and
// booster sections are passed on only when they are not empty, so a reply without them leaves the
// earlier values alone. The other sections are passed on even when absent, so their setters have
// to cope with that.
void StartScene::applyLoginResponse(const Json::Value& r, const std::string& storedInstId) {
  AccountManager* account = accountManager;
  account->setAccountInfo(r);
  storeSessionToken(JsonReader::text(r, "token"));
  account->updateAccountBalance(JsonReader::text(r, "balance"));
  // A reply that leaves the id out must not cost the installation its identity.
  const std::string instId = JsonReader::text(r, "instId");
  if (!instId.empty() && instId != storedInstId) store()->setString("instId", instId);

  // Returns null for a missing or empty member. Otherwise the pointer is borrowed from the reply
  // and must not be kept after this call.
  const auto present = [&r](const char* key) -> const Json::Value* {
    const Json::Value& v = JsonReader::member(r, key);
    return JsonReader::isEmpty(v) ? nullptr : &v;
  };
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  if (const Json::Value* v = present("dailyBonus")) daily->setDailyBonusInfo(*v);
  if (const Json::Value* v = present("dailyLotto")) daily->setDailyLottoInfo(*v);
  if (const Json::Value* v = present("booster")) account->setBoosterInfo(*v);
  account->setAppInfo(JsonReader::member(r, "appInfo"));
  account->setGameRoomInfo(JsonReader::member(r, "gameRoom"));
  reply::copyText(r, "featureGame", account->featureGame);
  account->setEventInfo(JsonReader::member(r, "event"));
  MessageManager::sharedMessageManager()->setMessageInfo(JsonReader::member(r, "message"));
  PurchaseManager::sharedPurchaseManager()->setProductDesc(JsonReader::member(r, "package"));
  account->setConfigInfo(JsonReader::member(r, "config"));
}

void StartScene::gotoLobby() {
  ServerManager* server = ServerManager::sharedServerManager();
  // Both tasks call back into this layer, so they are dropped before the scene is replaced. This
  // happens even when no lobby can be made.
  server->removeTask("getNotId");
  server->removeTask("promotion.get");
  eng::Scene* lobby = SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::kLobbyScene);
  // Requested after the lobby has been built, so the lobby's construction does not see this action
  // yet.
  accountManager->requestNextAction("start", 4);
  if (!lobby) {
    eng::log("StartScene - no lobby scene; staying on the title screen");
    // The title stays usable: with the loading mark gone, play starts a new login.
    hideLoading(this);
    return;
  }
  eng::Director::shared()->replaceScene(lobby);
}
