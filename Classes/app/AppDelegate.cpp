/*
 * Starts the game on the first renderer surface and carries it through background, foreground and
 * shutdown. appRendererInit records the frame size, then creates the delegate and runs it; launch
 * prepares curl, the view, the search path and the server client before it fills the scene
 * registry and runs the start scene. The delegate pointer doubles as the sign that launch has
 * happened, so a later surface takes the texture reload path instead.
 */
#include "app/AppDelegate.h"

#include <curl/curl.h>

#include <string>
#include <vector>

#include "bonus/BonusScenes.h"
#include "eng.h"
#include "foundation/CCFileUtilsEx.h"
#include "foundation/DownloadManager.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "lobby/LobbyScenes.h"
#include "player/AccountManager.h"
#include "player/StartScene.h"
#include "render/Texture.h"
#include "slot/SlotScene.h"

namespace {

AppDelegate* g_delegate = nullptr;
// Survives a reset: the hook clears the delegate but not this flag, so a second launch in the same
// process does not add the hook twice.
bool g_resetHookAdded = false;

}  // namespace

void registerGameScenes() {
  registerPlayerScenes();
  registerLobbyScenes();
  registerBonusScenes();
  registerSlotScenes();  // last: its stand-ins only fill what nobody registered
}

bool AppDelegate::applicationDidFinishLaunching() {
  // Comes before the server client is set up, because libcurl's global state must be ready before
  // other curl calls are made.
  curl_global_init(CURL_GLOBAL_ALL);

  // The director owns its view already; what launch sets is the design area shown in it.
  eng::Director* director = eng::Director::shared();
  eng::View* view = director->getView();
  view->setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::ShowAll);

  AccountManager* account = AccountManager::sharedAccountManager();
  account->resQuality = 2;

  std::vector<std::string> searchPaths{kHighFolder};
  // 720 / 720 gives a factor of 1, so one picture pixel covers one design point.
  director->setContentScaleFactor(kHighResourceHeight / kDesignHeight);
  eng::FileUtils::shared()->setSearchPaths(searchPaths);
  director->setAnimationInterval(1.0 / 60);

  ServerManager::sharedServerManager()->init();
  account->testTextureRender(eng::Size(300, 300));

  // Creation failures surface later, when something is written there.
  const std::string writable = eng::FileUtils::shared()->getWritablePath();
  CCFileUtilsEx::checkCreateFolder(writable + "resource_ext");
  CCFileUtilsEx::checkCreateFolder(writable + "sfx_ext");
  // With resQuality still at 2 this makes resource_ext/high; its parent folder has to be made
  // first, as above.
  CCFileUtilsEx::checkCreateFolder(writable + "resource_ext/" +
                                   (account->resQuality == 1 ? kLowFolder : kHighFolder));

  // The registry must be filled before makeScene asks it for the start scene.
  registerGameScenes();
  eng::Scene* first = SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::kStartScene);
  if (first) director->runWithScene(first);
  eng::log("AppDelegate: launched");
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  eng::Director::shared()->stopAnimation();
  SimpleAudioEngineEx::sharedEngine()->pauseBackgroundMusic();
  SimpleAudioEngineEx::sharedEngine()->pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() { eng::Director::shared()->startAnimation(); }

AppDelegate* appDelegateInstance() { return g_delegate; }

void appShutdown() { DownloadManager::sharedDownloadManager()->shutdownWorkers(); }

void appRendererInit(int width, int height) {
  if (!g_delegate) {
    eng::log("appRendererInit: first surface %dx%d", width, height);
    // The frame size has to be known before run, since launch fits the design area into this view.
    eng::Director::shared()->getView()->setFrameSize(static_cast<float>(width),
                                                     static_cast<float>(height));
    if (!g_resetHookAdded) {
      g_resetHookAdded = true;
      eng::addResetHook([] {
        delete g_delegate;
        g_delegate = nullptr;
      });
    }
    g_delegate = new AppDelegate();
    g_delegate->run();
    return;
  }
  eng::log("appRendererInit: surface made again, reloading textures");
  eng::TextureCache::shared()->reloadAllTextures();
  eng::NotificationCenter::shared()->post(AppDelegate::kComeToForeground);
}
