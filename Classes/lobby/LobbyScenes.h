// The lobby's entries in the scene registry: the player's figure (for the big-win picture) and the
// lobby's screens and popups as they exist. Fills only names nobody holds yet, so a test's stand-in
// stays. Engine thread only.
#pragma once

void registerLobbyScenes();
