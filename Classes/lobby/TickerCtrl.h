// TickerCtrl: the one-line message band below the top panel of the lobby and the slot scenes. It
// shows the messages queued in the message manager one at a time: each enters at the right edge,
// crosses the band in a fixed time and leaves at the left, and after a pause the next one follows.
// System messages are yellow; players' messages keep the font's colour and, from a real station,
// carry the sender's avatar thumbnail. An empty queue leaves the band transparent. It takes no
// touches, owns only its children, and looks at the queue only on entering, at the end of a run and
// on showMsg. Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"

class TickerCtrl : public CCLayerEx {
 public:
  static constexpr uint8_t kBusyOpacity = 80;
  static constexpr float kAvatarLength = 50;
  static constexpr float kAvatarGap = 25;

  // Unattached and idle; the caller sizes, places and adds it. Null when the layer fails.
  static TickerCtrl* create(eng::Node* parent, const eng::Color4B& color, float crossSeconds,
                            float pauseSeconds);

  void onEnter() override;
  void onExit() override;
  // Forwards to the layer's own (the band has no menu, so nothing calls it).
  virtual void menuClickCallback(eng::Ref* sender);
  const char* typeName() const override { return "TickerCtrl"; }

  // Shows the next message when idle and one waits.
  void showMsg();
  void popMsg();
  void onMsgComplete();

  bool isBusy() const { return tickerBusy; }
  float getCrossSeconds() const { return crossSeconds; }
  float getPauseSeconds() const { return pauseSeconds; }

  TickerCtrl() = default;

 private:
  float crossSeconds = 0;
  float pauseSeconds = 0;
  bool tickerBusy = false;
};
