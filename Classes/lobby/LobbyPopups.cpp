/*
 * Opens a lobby popup from a table row that holds its registry name, colour, geometry, dimming,
 * close button, tag and depth; one routine applies the row to whatever node the registry made. The
 * two public entry points differ in the arguments they hand to the registry. Both return the node
 * already added to the lobby, or null when the lobby is null or nothing was made. Apart from the
 * constant table nothing is kept between calls.
 */
#include "lobby/LobbyPopups.h"

#include "eng.h"
#include "foundation/CCLayerEx.h"
#include "foundation/SceneRegistry.h"

namespace lobby_popups {
namespace {

constexpr int kPriority = -100;
constexpr int kDim = 150;
constexpr int kNoTag = -1;

struct Layout {
  const char* name;
  // True makes open() pass the room id as a fourth argument to the registry entry.
  bool takesRoom;
  eng::Color4B colour;
  // Size and position from the window size; a size of 0 leaves the popup's own.
  eng::Size (*size)(eng::Size window);
  // Receives the popup's size after `size` was applied; null leaves the position as the entry set
  // it.
  eng::Point (*position)(eng::Size window, eng::Size popup);
  bool dim;
  bool close;
  int tag;
  int depth;
};

// A 1200 by 680 popup in a 1280 by 720 window lands at (40, 20).
eng::Point centred(eng::Size w, eng::Size p) {
  return {(w.width - p.width) / 2, (w.height - p.height) / 2};
}

const Layout& layoutOf(Popup which) {
  // Indexed directly by the Popup value, so the rows must keep the order of that enum: kRateUs is
  // 3 and finds the fourth row. A new popup needs its row at the matching place.
  static const Layout kLayouts[] = {
      {scene_names::kEditProfilePopup,
       false,
       {80, 80, 80, 250},
       [](eng::Size) {
         return eng::Size{1200, 435};
       },
       centred,
       true,
       false,
       kNoTag,
       10},
      {scene_names::kBuyCoinsPopup,
       true,
       {0, 0, 0, 0},
       [](eng::Size w) {
         return eng::Size{w.width - 50, w.height - 50};
       },
       [](eng::Size, eng::Size) {
         // Half of the 50 taken off the window above, which leaves a margin of 25 on each side.
         return eng::Point{25, 25};
       },
       true,
       true,
       1007,
       100},
      {scene_names::kSettingsPopup,
       false,
       {0, 0, 0, 0},
       [](eng::Size w) {
         return eng::Size{w.width - 200, w.height - 100};
       },
       [](eng::Size, eng::Size) {
         return eng::Point{100, 50};
       },
       false,
       false,  // the page makes its close button as it enters
       kNoTag,
       10},
      {scene_names::kRateUsPopup,
       false,
       {0, 0, 0, 0},
       [](eng::Size) {
         return eng::Size{840, 465};
       },
       [](eng::Size w, eng::Size) {
         // Repeats the width of 840 set just above; change both together or the popup leaves the
         // middle. A window 1280 wide gives x = 220.
         return eng::Point{(w.width - 840) / 2, 80};
       },
       true,
       false,
       kNoTag,
       100},
      {scene_names::kGameRoomUnlockPopup,
       true,
       {0, 0, 0, 0},
       nullptr,
       nullptr,
       false,
       false,
       kNoTag,
       100},
      {scene_names::kPromotionPopup,
       false,
       {80, 80, 80, 0},
       [](eng::Size) {
         return eng::Size{1200, 680};
       },
       centred,
       true,
       true,
       1011,
       100},
      {scene_names::kRankingPopup,
       false,
       {80, 80, 80, 230},
       [](eng::Size) {
         return eng::Size{1280, 720};
       },
       centred,
       false,
       false,
       kNoTag,
       10},
  };
  return kLayouts[which];
}

// Sizes, places, dims, closes, tags and adds a popup its entry made.
eng::Node* place(eng::Node* lobby, const Layout& layout, eng::Node* popup) {
  if (!popup) return nullptr;
  const eng::Size window = eng::Director::shared()->getWinSize();
  if (layout.size) popup->setContentSize(layout.size(window));
  // Must follow the resize, because centred() works from the content size that was just set.
  if (layout.position) popup->setPosition(layout.position(window, popup->getContentSize()));
  // Dimming and the close button exist on CCLayerEx; another kind of node skips both and is still
  // placed, tagged and added.
  if (auto* layer = dynamic_cast<CCLayerEx*>(popup)) {
    if (layout.dim) layer->dimBackground(kDim);
    if (layout.close)
      // No call-back: the layer's own close handling is what the button runs, and calling it
      // back again would close without end.
      layer->setCloseButton(0, 0, CCLayerEx::kCloseButtonTag, nullptr, nullptr);
  }
  if (layout.tag != kNoTag) popup->setTag(layout.tag);
  lobby->addChild(popup, layout.depth);
  return popup;
}

}  // namespace

eng::Node* open(eng::Node* lobby, Popup which, int roomId) {
  if (!lobby) return nullptr;
  const Layout& layout = layoutOf(which);
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  return place(lobby, layout,
               layout.takesRoom ? registry->make<eng::Node*, eng::Color4B, int, int>(
                                      layout.name, lobby, layout.colour, kPriority, roomId)
                                : registry->make<eng::Node*, eng::Color4B, int>(
                                      layout.name, lobby, layout.colour, kPriority));
}

// Shares the table row and the layout steps with open(), but passes the reply as a fourth
// argument, which open() has no way to do.
eng::Node* openRanking(eng::Node* lobby, const Json::Value& rankInfo) {
  if (!lobby) return nullptr;
  const Layout& layout = layoutOf(kRanking);
  return place(
      lobby, layout,
      SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int, Json::Value>(
          layout.name, lobby, layout.colour, kPriority, rankInfo));
}

}  // namespace lobby_popups
