// MessageManager: the queue behind the scrolling ticker. Players' messages arrive with the login
// and every spin reply, a room's welcome text goes in front of them as a system message, and the
// read position (the newest message id and the server's request time) goes back with the next login
// or spin so the server sends only newer messages. One instance per process, engine thread only; it
// sends nothing itself and never shows anything.
#pragma once

#include <cstddef>
#include <string>

#include <json/value.h>

#include "base/Containers.h"
#include "base/Ref.h"
#include "foundation/SharedInstance.h"

// One ticker message: type 1 from a player (with the sender's avatar string), 0 from the system.
class MessageObject : public eng::Ref {
 public:
  static MessageObject* create();  // autoreleased, every field 0 or empty

  int type = 0;
  int stationId = 0;
  int gameRoomId = 0;
  std::string text;
  std::string avatar;

 private:
  MessageObject() = default;
};

class MessageManager : public eng::Ref {
 public:
  static constexpr int kPlayerMessage = 1;
  static constexpr int kSystemMessage = 0;
  // Player messages kept waiting at most; beyond it the oldest give way, so a screen that never
  // drains the queue cannot make it grow without end.
  static constexpr size_t kMaxQueued = 100;

  // Created on first use with an empty queue and never freed; a test reset empties it again.
  static MessageManager* sharedMessageManager();

  // Appends the messages of a "message" object, oldest first, and moves the read position. False,
  // changing nothing, for an object without members; elements that are not objects are skipped.
  bool setMessageInfo(const Json::Value& message);
  // Puts a system message in front of every waiting one.
  bool setSystemMessage(const std::string& text);
  // The oldest waiting message, retained for the caller, who releases it; null when none waits.
  MessageObject* popMessage();
  // "&lastMsgId=%s&lastMsgRequestTS=%s" with both values percent-encoded.
  std::string getRequestPara() const;

  eng::RefPtr<eng::Array<MessageObject>> messages{
      eng::Array<MessageObject>::create()};  // oldest first
  std::string lastMsgId;
  std::string lastMsgRequestTS;

 private:
  friend class SharedInstance<MessageManager>;
  MessageManager() = default;
  void dropOldestPlayerMessages();
};
