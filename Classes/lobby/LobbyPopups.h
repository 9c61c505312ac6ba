// The popups the lobby opens and how it lays them out: each is made through its entry in the scene
// registry (filled by the library that builds it), then sized, placed, dimmed, given its close
// button and tag, and added to the lobby at its depth. A popup nobody registered yet is logged once
// by the registry and nothing opens. Engine thread only; the lobby owns what is added.
#pragma once

namespace eng {
class Node;
}

namespace lobby_popups {

enum Popup { kEditProfile, kBuyCoins, kSettings, kRateUs, kRoomUnlock, kPromotion };

// The popup added to `lobby`, or null when its entry is missing. `roomId` reaches the coin shop and
// the room-unlock popup only.
eng::Node* open(eng::Node* lobby, Popup which, int roomId = -1);

}  // namespace lobby_popups
