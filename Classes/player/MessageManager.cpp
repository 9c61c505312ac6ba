/*
 * Keeps the ticker's messages in one array whose front is the next to be popped. A reply's batch
 * is appended at the back and then trimmed to the cap, while a system message is inserted at index
 * 0. The read position is updated during the same pass and leaves again as request parameters.
 */
#include "player/MessageManager.h"

#include "Engine.h"
#include "base/Log.h"
#include "foundation/JsonReader.h"
#include "net/CurlTransport.h"
#include "player/ReplyFields.h"

MessageObject* MessageObject::create() { return eng::autoreleased(new MessageObject()); }

MessageManager* MessageManager::sharedMessageManager() {
  return SharedInstance<MessageManager>::get();
}

bool MessageManager::setMessageInfo(const Json::Value& message) {
  if (JsonReader::isEmpty(message) || !message.isObject()) return false;
  // Copied before the list is looked at, so a reply without a "data" array still moves the request
  // time and counts as success.
  reply::copyText(message, "msgRequestTS", lastMsgRequestTS);
  const Json::Value& data = JsonReader::member(message, "data");
  if (!data.isArray()) return true;
  for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
    const Json::Value& entry = data[i];
    if (!entry.isObject()) continue;
    // Only the last element moves the read position; without an id of its own the position stays,
    // which at worst shows a message twice rather than skipping any.
    if (i + 1 == data.size()) {
      const std::string id = JsonReader::text(entry, "msgId");
      if (!id.empty()) lastMsgId = id;
    }
    MessageObject* item = MessageObject::create();
    item->type = kPlayerMessage;
    item->stationId = JsonReader::integer(entry, "stationId");
    item->gameRoomId = JsonReader::integer(entry, "gameRoomId");
    item->text = JsonReader::text(entry, "text");
    item->avatar = JsonReader::text(entry, "avatar");
    messages->add(item);
  }
  dropOldestPlayerMessages();
  return true;
}

void MessageManager::dropOldestPlayerMessages() {
  size_t players = 0;
  for (const MessageObject* item : messages->items())
    players += item->type == kPlayerMessage ? 1 : 0;
  if (players <= kMaxQueued) return;
  eng::log("MessageManager: %zu ticker messages waiting; the oldest give way", players);
  // After a removal i stays put, because the next element slides into its place. With 103 player
  // messages the three nearest the front go; system messages are passed over and do not count.
  for (size_t i = 0; i < messages->count() && players > kMaxQueued;) {
    if (messages->at(i)->type == kPlayerMessage) {
      messages->removeAt(i);
      --players;
    } else {
      ++i;
    }
  }
}

bool MessageManager::setSystemMessage(const std::string& text) {
  MessageObject* item = MessageObject::create();
  item->type = kSystemMessage;
  item->text = text;
  // Of several waiting system messages the newest is therefore popped first.
  messages->insert(0, item);
  return true;
}

MessageObject* MessageManager::popMessage() {
  MessageObject* front = messages->at(0);
  if (!front) return nullptr;
  // Retained before removeAt, which drops the array's reference and could otherwise free the
  // object about to be returned.
  front->retain();
  messages->removeAt(0);
  return front;
}

std::string MessageManager::getRequestPara() const {
  return "&lastMsgId=" + eng::percentEncode(lastMsgId) +
         "&lastMsgRequestTS=" + eng::percentEncode(lastMsgRequestTS);
}
