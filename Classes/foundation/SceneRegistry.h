// SceneRegistry: the one place where screens and popups find one another by name (start -> lobby ->
// slot scene N -> bonus scene or event -> back, and the popups a screen opens by name). Each game
// library fills its own entries (registerLobbyScenes() and the like); the application fills them
// all at launch, and a test replaces one entry with a stand-in while the rest stay real. An entry
// gives an autoreleased node that the caller attaches or runs; asking for a name nobody registered
// (or with arguments of another kind) logs once per name and gives null, so the caller stays where
// it is. Engine thread only. The test reset empties it. It never attaches, runs or retains what it
// makes.
#pragma once

#include <any>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "eng.h"
#include "foundation/SharedInstance.h"

// The names every hand-over uses, so a caller and the entry it reaches can never spell them apart.
namespace scene_names {
inline constexpr const char* kStartScene = "StartScene";
inline constexpr const char* kLobbyScene = "LobbyScene";
// The lobby's share popup over a big-win picture: (parent, colour, touch priority, facebook
// connected).
inline constexpr const char* kSharePopup = "SharePopup";
// The multi-player treasure event, pushed over the slot scene: ().
inline constexpr const char* kBigEvent1Scene = "BigEvent1Scene";
// The player's full-size figure from an avatar string: (avatar).
inline constexpr const char* kAvatarFigure = "AvatarFigure";
// The slot scene's popups: (parent, colour, touch priority); the level-up popup also takes the
// event's four numbers (new level, bonus, daily bonus, unlocked room).
inline constexpr const char* kPickAndWinPopup = "PickAndWinPopup";
inline constexpr const char* kLevelUpPopup = "LevelUpPopup";
// The daily rewards' popups, opened by the lobby: (parent, colour, touch priority). The mega bonus
// and the scratch card belong to the bonus games' entries, the collect and count-down popups to the
// lobby's.
inline constexpr const char* kMegaBonusPopup = "MegaBonusPopup";
inline constexpr const char* kScratchPopup = "ScratchPopup";
inline constexpr const char* kDailyBonusCollectPopup = "DailyBonusCollectPopup";
inline constexpr const char* kDailyBonusPopup = "DailyBonusPopup";
// The bonus of games 1 to 3: the envelope pick (no arguments), which hands over to the three
// wheels (blue, red and yellow pointer counts).
inline constexpr const char* kBonusPickScene = "BonusPickScene";
inline constexpr const char* kBonusScene = "BonusScene";
// The bonus of game 4, the three level wheels: (level 1, 2 and 3 pointer counts).
inline constexpr const char* kBonus2Scene = "Bonus2Scene";
// The bonus of game 5, the gift pick (no arguments).
inline constexpr const char* kBonus3PickScene = "Bonus3PickScene";
// The gift pick of game 7 and the five-level pick of game 9 (no arguments), pushed by their slot
// scenes after they write the room number into the bonus session.
inline constexpr const char* kBonus5PickScene = "Bonus5PickScene";
inline constexpr const char* kBonus6PickScene = "Bonus6PickScene";
// The bonus games of rooms 8, 10, 11 and 12 (no arguments), pushed the same way.
inline constexpr const char* kBonus4PickScene = "Bonus4PickScene";
inline constexpr const char* kBonus10PickScene = "Bonus10PickScene";
inline constexpr const char* kBonus11PickScene = "Bonus11PickScene";
inline constexpr const char* kBonus12PickScene = "Bonus12PickScene";
// The pinball bonus (no arguments); nothing in play opens it.
inline constexpr const char* kBonus13Scene = "Bonus13Scene";
// The lobby's popups, made unattached on their parent: (parent, colour, touch priority); the lobby
// sizes, places, dims and adds them.
inline constexpr const char* kEditProfilePopup = "EditProfilePopup";
inline constexpr const char* kSettingsPopup = "SettingsPopup";
inline constexpr const char* kRateUsPopup = "RateUsPopup";
inline constexpr const char* kPromotionPopup = "PromotionPopup";
// The profile editor's avatar editor, on the profile editor: (parent, colour, touch priority).
inline constexpr const char* kEditAvatarPopup = "EditAvatarPopup";
// Popups nothing of the game opens yet: (parent, colour, touch priority).
inline constexpr const char* kFriendsPopup = "FriendsPopup";
inline constexpr const char* kFreeCoinsPopup = "FreeCoinsPopup";
// The same with the room they serve: (parent, colour, touch priority, room id; -1 for none).
inline constexpr const char* kBuyCoinsPopup = "BuyCoinsPopup";
inline constexpr const char* kGameRoomUnlockPopup = "GameRoomUnlockPopup";
// The lobby's ranking popup with the "ranking" reply's lists: (parent, colour, touch priority,
// "rankInfo" JSON array); null when the popup refuses the lists.
inline constexpr const char* kRankingPopup = "RankingPopup";
// "Game<N>SlotScene", the slot scene of room N.
std::string slotScene(int room);
}  // namespace scene_names

class SceneRegistry {
 public:
  template <class... Args>
  using Entry = std::function<eng::Node*(Args...)>;

  static SceneRegistry* sharedSceneRegistry();

  // Replaces whatever `name` held (a test's stand-in).
  template <class... Args>
  void set(const std::string& name, std::type_identity_t<Entry<Args...>> entry) {
    entries_[name] = std::move(entry);
    reported_.erase(name);
  }
  // Fills `name` only when nothing holds it yet, so a stand-in set before launch survives it.
  template <class... Args>
  void fill(const std::string& name, std::type_identity_t<Entry<Args...>> entry) {
    if (!has(name)) set<Args...>(name, std::move(entry));
  }
  void remove(const std::string& name) { entries_.erase(name); }
  bool has(const std::string& name) const { return entries_.count(name) != 0; }

  // What the entry makes from `args` (their types must be the entry's exactly); null when none.
  template <class... Args>
  eng::Node* make(const std::string& name, Args... args) {
    auto found = entries_.find(name);
    if (found == entries_.end()) return missing(name, "nothing is registered");
    const auto* entry = std::any_cast<Entry<Args...>>(&found->second);
    if (!entry || !*entry) return missing(name, "the entry takes other arguments");
    return (*entry)(std::move(args)...);
  }
  // The same, as a scene to run: a layer the entry makes is wrapped in a new scene.
  template <class... Args>
  eng::Scene* makeScene(const std::string& name, Args... args) {
    return asScene(make<Args...>(name, std::move(args)...));
  }

  void clear();

 private:
  friend class SharedInstance<SceneRegistry>;
  SceneRegistry() = default;
  eng::Node* missing(const std::string& name, const char* why);
  static eng::Scene* asScene(eng::Node* node);

  std::unordered_map<std::string, std::any> entries_;
  std::set<std::string> reported_;
};
