// The bonus games' entries in the scene registry: the bonus scenes the slot scenes push and the
// pick-and-win popup. Fills only names nobody holds yet, so a test's stand-in stays. Engine thread
// only.
#pragma once

void registerBonusScenes();
