// The graphics module in one include. It decodes and encodes pictures, keeps textures, sprite
// frames, animations and bitmap fonts in caches (never freed; each cleared by resetAllForTests()),
// and gives the nodes that draw them: sprites, nine-slice sprites, labels, draw nodes, particles
// and render textures, plus the CPU rasteriser behind render textures and screenshots. Engine
// thread only; it never opens a window. A texture named "x.pvr.ccz" is served from the PNG "x.png"
// beside it.
#pragma once

#include "render/Animation.h"
#include "render/BitmapFontLabel.h"
#include "render/CpuRenderer.h"
#include "render/DrawNode.h"
#include "render/Image.h"
#include "render/NineSliceSprite.h"
#include "render/NullRenderer.h"
#include "render/ParticleSystem.h"
#include "render/RenderTexture.h"
#include "render/Screenshot.h"
#include "render/Sprite.h"
#include "render/SpriteFrame.h"
#include "render/Texture.h"
