// The bonus games' entries in the scene registry: the bonus scenes and the treasure event that the
// slot scenes push, the pick-and-win popup and the lobby's mega-bonus and scratch-card popups.
// Fills only names nobody holds yet, so a test's stand-in stays. Engine thread only.
#pragma once

void registerBonusScenes();
