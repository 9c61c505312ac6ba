// The popups the lobby opens and how it lays them out: each is made through its entry in the scene
// registry (filled by the library that builds it), then sized, placed, dimmed, given its close
// button and tag, and added to the lobby at its depth. A popup nobody registered yet is logged once
// by the registry and nothing opens. Engine thread only; the lobby owns what is added.
#pragma once

#include <json/value.h>

namespace eng {
class Node;
}

namespace lobby_popups {

enum Popup { kEditProfile, kBuyCoins, kSettings, kRateUs, kRoomUnlock, kPromotion, kRanking };

// The popup added to `lobby`, or null when its entry is missing. `roomId` reaches the coin shop and
// the room-unlock popup only.
eng::Node* open(eng::Node* lobby, Popup which, int roomId = -1);
// The ranking popup with the "ranking" reply's lists; null when its entry is missing or refuses
// them.
eng::Node* openRanking(eng::Node* lobby, const Json::Value& rankInfo);

}  // namespace lobby_popups
