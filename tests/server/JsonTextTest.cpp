// The server's own JSON writer against the library's stream writer with the same settings: the
// replies must stay byte for byte what they were.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Model.h"
#include "Util.h"

namespace {

using marq::server::parseJson;
using marq::server::toJson;

// Compares JSON text from the server's writers with text from the jsoncpp stream writer, byte for
// byte, so key order, number format and escapes all count. libraryText gives the reference: no
// indentation, and UTF-8 left unescaped. The value and escape tests check toJson and
// JsonObjectText directly against it. The stored-record tests compare extraText and toText with
// toJson of the same object's tree, so they rely on toJson having been checked first. Default
// objects are tried beside filled ones, because both forms can be stored.
std::string libraryText(const Json::Value& v) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, v);
}

// A failed parse is recorded with EXPECT because ASSERT cannot be used in a function that returns
// a value. The test then goes on with whatever v holds.
Json::Value parsed(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(parseJson(text, v)) << text;
  return v;
}

TEST(JsonText, MatchesTheLibraryWriter) {
  // Keys are inserted out of order on purpose. The library keeps object members sorted by bytes,
  // so the expected order is the empty key, "B", "a", "b" and then the key with the zero byte.
  Json::Value nested;
  nested["b"] = 1;
  nested["a"]["z"] = Json::Value(Json::arrayValue);
  nested["a"]["y"] = Json::Value(Json::objectValue);
  nested["a"]["list"].append("x");
  nested["a"]["list"].append(Json::Value());
  nested["a"]["list"].append(false);
  nested["B"] = "upper sorts first";
  nested[""] = "empty key";
  // The length 4 is needed: built from the bare literal, the key would end at the zero byte and be
  // just "k".
  nested[std::string("k\0ey", 4)] = "key with a zero byte";
  // Integers and reals are separate cases even at the same value, since the writer must keep
  // Json::Value(0) and Json::Value(0.0) apart. The 64-bit limits, negative zero, NaN and the
  // infinities cover numbers that a plain formatting call could write differently from the
  // library.
  const std::vector<Json::Value> cases = {
      Json::Value(),
      Json::Value(true),
      Json::Value(false),
      Json::Value(0),
      Json::Value(-1),
      Json::Value(std::numeric_limits<Json::Int64>::min()),
      Json::Value(std::numeric_limits<Json::Int64>::max()),
      Json::Value(std::numeric_limits<Json::UInt64>::max()),
      Json::Value(0.0),
      Json::Value(-0.0),
      Json::Value(1.0),
      Json::Value(0.1),
      Json::Value(1e300),
      Json::Value(-2.5e-12),
      Json::Value(123456789012345678.0),
      Json::Value(std::nan("")),
      Json::Value(std::numeric_limits<double>::infinity()),
      Json::Value(-std::numeric_limits<double>::infinity()),
      Json::Value(""),
      Json::Value(Json::stringValue),
      Json::Value("plain text"),
      Json::Value("quote \" backslash \\ slash /"),
      Json::Value("\b\f\n\r\t and \x01\x1f\x7f"),
      Json::Value(std::string("zero \0 byte", 11)),
      Json::Value("utf-8 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb0 kept"),
      Json::Value("broken \xff\xfe utf-8"),
      Json::Value(Json::arrayValue),
      Json::Value(Json::objectValue),
      nested,
      parsed(R"({"status":"1","error":"","response":{"balance":"12345","spinResult":)"
             R"({"symbols":"1,2,3","payLines":[{"line":1,"win":20,"seq":3}]}}})"),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The table has no names, so a failure is identified by the index and the expected text.
    SCOPED_TRACE("case " + std::to_string(i) + ": " + libraryText(cases[i]));
    EXPECT_EQ(toJson(cases[i]), libraryText(cases[i]));
  }
}

// Texts are scanned eight bytes at a time, so each byte that needs an escape (and some that do
// not) is tried at every place of a word and around the short-text limit.
TEST(JsonText, EscapesAtEveryOffset) {
  // Ten bytes in all. The zero byte is added as a counted string because appending a literal would
  // stop at it. Space, 0x7f and the slash are probes next to the escaped ranges, and 0xc3 is a
  // UTF-8 lead byte that here never gets its continuation byte.
  const std::string marks =
      std::string("\"\\\n\x01\x1f", 5) + std::string(1, '\0') + "\x20\x7f\xc3/";
  // The lengths sit just below, at and just above 8, 16 and 64. They add up to 335 positions, and
  // with ten marks each that makes 3350 texts.
  for (std::size_t length : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 70}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char mark : marks) {
        std::string text(length, 'a');
        text[at] = mark;
        SCOPED_TRACE("length " + std::to_string(length) + " at " + std::to_string(at) + " byte " +
                     std::to_string(static_cast<unsigned char>(mark)));
        EXPECT_EQ(toJson(Json::Value(text)), libraryText(Json::Value(text)));
        Json::Value object;
        // The text is used as key and as value, so escaping is checked in both places.
        object[text] = text;
        std::string written;
        // JsonObjectText writes into the string it was given, which is a whole object only after
        // close().
        marq::server::JsonObjectText(written).text(text, text).close();
        EXPECT_EQ(written, libraryText(object));
      }
    }
  }
}

// Numbers the replies send as strings: digits() writes what text() of std::to_string writes.
TEST(JsonText, DigitsAreTheNumbersText) {
  for (std::int64_t value :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{7}, std::int64_t{1700000000123},
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    SCOPED_TRACE(value);
    std::string digits;
    // Dividing before negating keeps the smallest 64-bit value in range, since its plain negation
    // would overflow. For 7 the second number is -2. The key with a quote shows that digits()
    // escapes keys too.
    marq::server::JsonObjectText(digits).digits("a", value).digits("b\"", -(value / 3)).close();
    std::string text;
    marq::server::JsonObjectText(text)
        .text("a", std::to_string(value))
        .text("b\"", std::to_string(-(value / 3)))
        .close();
    EXPECT_EQ(digits, text);
  }
}

}  // namespace

// The players table keeps the extra text written without a tree; the control call shows the tree.
// Both must say the same, in the same order.
TEST(JsonText, PlayerExtraTextIsTheTreesText) {
  using marq::server::Player;
  // Left at its defaults, so the text of a player with nothing recorded is covered too.
  Player empty;
  Player full;
  full.dailyLastCollect = 1700000000;
  full.dailyLastCredit = std::numeric_limits<std::int64_t>::max();
  // JSON stored inside a JSON string: its quotes, its backslash and the final newline must all be
  // escaped once more when the player is written.
  full.dailyLastReply = "{\"quoted\":\"\\u00e9\"}\n";
  full.lottoType = "coins";
  full.lottoValue = "12,500";
  full.lottoDesc = "Caf\xc3\xa9 \xe2\x82\xac";
  full.xp = {25, 1700003600};
  full.win = {-1, std::numeric_limits<std::int64_t>::min()};
  // append() returns a reference to the new element, so the event type lands in the stored object.
  full.pendingEvents.append(Json::Value(Json::objectValue))["eventType"] = "general";
  full.unlocked.append(3);
  full.unlocked.append("all");
  full.offerCredit = 5000;
  full.lastMsgTs = 1700000000123;
  full.latestVersion = "1.3.0";
  full.forceUpdate = "1";
  full.featureGame = "7";
  // Above the signed 64-bit range, so writing it as a signed number would change the text.
  full.rngCounter = std::numeric_limits<std::uint64_t>::max();
  // Rooms whose numbers sort differently as text and as numbers.
  for (int room : {2, 10, 1, 12}) {
    // As text the rooms order as 1, 10, 12, 2; as numbers they order as 1, 2, 10, 12.
    full.bests[room].win = room * 1000;
    full.bests[room].bet = room;
    // The same trap one level down: "10" sorts before "7" as text. One count is a number and the
    // other a string, so both kinds are written.
    full.bests[room].counts["7"] = room;
    full.bests[room].counts["10"] = "x";
  }
  for (const Player* p : {&empty, &full}) {
    SCOPED_TRACE(p == &empty ? "empty" : "full");
    EXPECT_EQ(p->extraText(), toJson(p->extraJson()));
    Player back;
    // Round trip: the text is parsed, read into a fresh player and written again. A field that
    // readExtra dropped would fall back to its default and show up as a difference for the full
    // player.
    back.readExtra(parsed(p->extraText()));
    EXPECT_EQ(back.extraText(), p->extraText());
  }
}

// Ticker messages and free-games sessions are stored as text written without a tree.
TEST(JsonText, StoredRowsAreTheTreesText) {
  using marq::server::FreeGamesSession;
  using marq::server::TickerMessage;
  TickerMessage message;
  TickerMessage full;
  full.msgId = 5001;
  full.stationId = std::numeric_limits<std::int64_t>::min();
  full.room = 12;
  // Quotes, a newline and a three-byte character in one message, so escaping and plain UTF-8 meet
  // in the same text.
  full.text = "Mia \"won\" 1,000\ncoins \xe2\x82\xac";
  full.avatar = "2,1-2,6";
  full.createdMs = 1700000000123;
  for (const TickerMessage* m : {&message, &full}) {
    SCOPED_TRACE(m->text);
    EXPECT_EQ(m->toText(), toJson(m->toJson()));
  }
  FreeGamesSession session;
  FreeGamesSession other;
  other.scatterId = "fg7001";
  other.scatterToken = "ab\\cd";
  // A control byte, which has to come out as an escape.
  other.instId = "i-\x01";
  other.room = 11;
  other.bet = std::numeric_limits<std::int64_t>::max();
  other.lines = 25;
  other.rewarded = 15;
  other.left = -1;
  other.credit = 10;
  other.column = 2;
  other.symbol = 3;
  other.multi = 4;
  other.creditPaid = true;
  other.sessionWin = 123456;
  other.played = 14;
  other.origin = "bonus11";
  other.open = false;
  for (const FreeGamesSession* fs : {&session, &other}) {
    SCOPED_TRACE(fs->scatterId);
    // Only the writing is compared here; unlike the player's extra text, these rows are not read
    // back.
    EXPECT_EQ(fs->toText(), toJson(fs->toJson()));
  }
}
