/*
 * Feeds JSON to the record readers and checks the records they build, the faults they refuse and
 * the wording of the errors. Table rows go through run(), which calls a reader by way of a probe
 * that turns its typed result into plain error text, so readers of different records share one
 * table. Other tests compare whole structs, to catch a field that is dropped or misplaced. The
 * last test covers parse_id_map, which reports no error and leaves out the entries it cannot use.
 */
#include "service/records.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

// "" when the value reads, else the reader's error text.
using Probe = std::string (*)(const json&);
// One instance per reader, all with the same signature, so their addresses fit in a Probe. The
// record itself is thrown away. Since "" stands for success, a reader that failed with an empty
// text would pass for one that succeeded.
template <auto Reader>
std::string probe(const json& value) {
  auto result = Reader(value);
  return result ? std::string() : result.error();
}

constexpr Probe kUser = probe<&svc::read_user>;
constexpr Probe kServer = probe<&svc::read_server>;
constexpr Probe kChannel = probe<&svc::read_channel>;
constexpr Probe kDm = probe<&svc::read_dm>;
constexpr Probe kMessage = probe<&svc::read_message>;
constexpr Probe kAttachment = probe<&svc::read_attachment>;
constexpr Probe kReply = probe<&svc::read_reply>;
constexpr Probe kReaction = probe<&svc::read_reaction>;
constexpr Probe kUserList = probe<&svc::read_user_list>;
constexpr Probe kServerList = probe<&svc::read_server_list>;
constexpr Probe kMessageList = probe<&svc::read_message_list>;

struct Case {
  const char* what;
  Probe reader;
  const char* json_text;
  // Empty: the value must read. Otherwise the error must start with this text.
  std::string error_prefix;
};

// An empty prefix needs its own branch, since any error starts with "". substr() clamps to the
// length of the error, so a text shorter than the prefix fails the comparison and does not throw.
// EXPECT lets the remaining rows run after a mismatch.
void run(const Case& c) {
  SCOPED_TRACE(std::string(c.what) + ": " + c.json_text);
  const json value = json::parse(c.json_text);
  const std::string error = c.reader(value);
  if (c.error_prefix.empty()) {
    EXPECT_EQ(error, "");
  } else {
    EXPECT_EQ(error.substr(0, c.error_prefix.size()), c.error_prefix) << "whole error: " << error;
  }
}

TEST(RecordReaders, AcceptAndRefuseByKind) {
  // The parser decides which error a big number gets. 9223372036854775808 is one past the i64
  // maximum but still fits an unsigned 64-bit integer, so it is an integer with an invalid value;
  // 99999999999999999999 fits neither and becomes a double, so it fails by type. An error inside a
  // nested record comes up unchanged, without saying where: the second channel, {"name":"x"},
  // makes the whole server fail with just "missing field `id`".
  const Case cases[] = {
      // Integers: whole numbers only, full i64 range, never strings or floats.
      {"negative colour", kUser, R"({"id":1,"color":-7})", ""},
      {"i64 max", kUser, R"({"id":9223372036854775807})", ""},
      {"i64 min", kUser, R"({"id":-9223372036854775808})", ""},
      {"one past i64 max", kUser, R"({"id":9223372036854775808})",
       "invalid value: integer `9223372036854775808`"},
      {"u64 max", kDm, R"({"id":18446744073709551615})", "invalid value: "},
      {"beyond u64 (parsed as float)", kDm, R"({"id":99999999999999999999})", "invalid type: floating point"},
      {"3.0", kUser, R"({"id":1,"color":3.0})", "invalid type: floating point `3.0`, expected i64"},
      {"exponent", kMessage, R"({"id":1,"channel_id":2,"author_id":3,"created":1e3})",
       "invalid type: floating point"},
      {"string number", kUser, R"({"id":1,"color":"3"})", R"(invalid type: string "3", expected i64)"},
      {"id as string", kChannel, R"({"id":"12"})", "invalid type: string"},
      {"boolean as integer", kChannel, R"({"id":true})", "invalid type: boolean `true`, expected i64"},
      {"null id", kChannel, R"({"id":null})", "invalid type: null, expected i64"},
      // Text fields want strings; an attachment id is text.
      {"pin as number", kServer, R"({"id":1,"pin":123456})",
       "invalid type: integer `123456`, expected a string"},
      {"attachment id number", kAttachment, R"({"id":42})", "invalid type: integer `42`, expected a string"},
      {"attachment id text", kAttachment, R"({"id":"42"})", ""},
      {"null name", kUser, R"({"id":1,"name":null})", "invalid type: null, expected a string"},
      {"null topic", kChannel, R"({"id":1,"topic":null})", "invalid type: null"},
      // Booleans are true/false only.
      {"guest 1", kUser, R"({"id":1,"guest":1})", "invalid type: integer `1`, expected a boolean"},
      {"guest string", kUser, R"({"id":1,"guest":"true"})", "invalid type: string"},
      {"guest true", kUser, R"({"id":1,"guest":true})", ""},
      // Optional fields take null; plain fields and lists do not.
      {"null optionals", kUser, R"({"id":1,"online":null,"mail":null,"avatar":null})", ""},
      {"null icon", kServer, R"({"id":1,"icon":null,"special":null})", ""},
      {"null edited and reply", kMessage,
       R"({"id":1,"channel_id":2,"author_id":3,"edited":null,"reply":null})", ""},
      {"wrong kind in optional", kUser, R"({"id":1,"online":0})",
       "invalid type: integer `0`, expected a boolean"},
      {"null attachments", kMessage, R"({"id":1,"channel_id":2,"author_id":3,"attachments":null})",
       "invalid type: null, expected a sequence"},
      {"null users", kDm, R"({"id":1,"users":null})", "invalid type: null, expected a sequence"},
      {"id list with a string", kDm, R"({"id":1,"users":[1,"2"]})", "invalid type: string"},
      {"id list with a float", kServer, R"({"id":1,"members":[1,2.5]})", "invalid type: floating point"},
      // Nested records: object or array, nothing else.
      {"reply as string", kMessage, R"({"id":1,"channel_id":2,"author_id":3,"reply":"x"})",
       R"(invalid type: string "x", expected struct Reply)"},
      {"reply as array", kMessage, R"({"id":1,"channel_id":2,"author_id":3,"reply":[7,8,"q",true]})", ""},
      {"channel in a server fails it", kServer, R"({"id":1,"channels":[{"id":2},{"name":"x"}]})",
       "missing field `id`"},
      {"reaction without emoji", kMessage,
       R"({"id":1,"channel_id":2,"author_id":3,"reactions":[{"users":[1]}]})", "missing field `emoji`"},
      // The record itself must be an object or an array.
      {"null record", kUser, "null", "invalid type: null, expected struct User"},
      {"number record", kServer, "5", "invalid type: integer `5`, expected struct Server"},
      {"string record", kReaction, R"("x")", R"(invalid type: string "x", expected struct Reaction)"},
      {"boolean record", kReply, "false", "invalid type: boolean `false`, expected struct Reply"},
      // Keys are exact and case-sensitive; unknown keys are never looked at.
      {"ID in capitals", kUser, R"({"ID":5})", "missing field `id`"},
      {"unknown keys with bad values", kUser, R"({"id":5,"extra":null,"more":[1,"a"],"Name":7})", ""},
  };
  for (const Case& c : cases) run(c);
}

TEST(RecordReaders, RequiredFieldsAreReportedInFieldOrder) {
  // When several required fields are absent, the first in the record's own order is named:
  // {"author_id":3} lacks both id and channel_id, and id is reported. Replies and attachments
  // require nothing, so {} reads.
  const Case cases[] = {
      {"empty user", kUser, "{}", "missing field `id`"},
      {"empty server", kServer, "{}", "missing field `id`"},
      {"empty channel", kChannel, "{}", "missing field `id`"},
      {"empty dm", kDm, "{}", "missing field `id`"},
      {"empty message", kMessage, "{}", "missing field `id`"},
      {"empty reaction", kReaction, "{}", "missing field `emoji`"},
      {"empty reply", kReply, "{}", ""},
      {"empty attachment", kAttachment, "{}", ""},
      {"message without author", kMessage, R"({"id":1,"channel_id":2})", "missing field `author_id`"},
      {"message with only author", kMessage, R"({"author_id":3})", "missing field `id`"},
      {"message without channel", kMessage, R"({"id":1,"author_id":3})", "missing field `channel_id`"},
  };
  for (const Case& c : cases) run(c);
}

TEST(RecordReaders, FirstFaultInKeyOrderWins) {
  // "color" sorts before "name", so its fault is the one reported; a missing required key is
  // only reported once every present member read.
  const Case cases[] = {
      {"two bad members", kUser, R"({"name":5,"color":"x"})", R"(invalid type: string "x", expected i64)"},
      {"bad member before missing id", kUser, R"({"name":5})",
       "invalid type: integer `5`, expected a string"},
      {"nested fault in key order", kMessage,
       R"({"id":1,"channel_id":2,"author_id":3,"reply":{"id":"r"},"attachments":[{"size":"s"}]})",
       R"(invalid type: string "s", expected i64)"},
  };
  for (const Case& c : cases) run(c);
}

TEST(RecordReaders, ArrayFormLengths) {
  // Elements fill fields by position, and trailing optional ones may be left off: a message has 10
  // fields but [1,2,3] is enough, since the first three are the required ones. The error for a
  // short array still names the full count of 10. An array longer than the field count is refused,
  // not trimmed, after its known elements have read: ["x",[],1] fails on length 3, while [1] for a
  // reaction fails on the type of its first element.
  const Case cases[] = {
      {"empty user array", kUser, "[]", "invalid length 0, expected struct User with 10 elements"},
      {"eleven user elements", kUser, "[1,\"\",\"\",0,false,null,null,null,false,false,0]",
       "invalid length 11, expected fewer elements in array"},
      {"full user array", kUser, "[1,\"h\",\"n\",0,false,null,null,null,false,false]", ""},
      {"server too long", kServer, "[1,\"\",0,\"\",\"\",[],0,[],[],null,null,null]",
       "invalid length 12, expected fewer elements in array"},
      {"empty server array", kServer, "[]", "invalid length 0, expected struct Server with 11 elements"},
      {"empty channel array", kChannel, "[]", "invalid length 0, expected struct Channel with 5 elements"},
      {"empty dm array", kDm, "[]", "invalid length 0, expected struct Dm with 3 elements"},
      {"empty reaction array", kReaction, "[]", "invalid length 0, expected struct Reaction with 2 elements"},
      {"message of none", kMessage, "[]", "invalid length 0, expected struct Message with 10 elements"},
      {"message of one", kMessage, "[1]", "invalid length 1, expected struct Message with 10 elements"},
      {"message of two", kMessage, "[1,2]", "invalid length 2, expected struct Message with 10 elements"},
      {"message of three", kMessage, "[1,2,3]", ""},
      // An element's own fault comes before the length check.
      {"bad element in a short array", kMessage, "[1,\"2\"]", "invalid type: string \"2\", expected i64"},
      {"bad element in a long array", kReaction, "[\"x\",[],1]", "invalid length 3"},
      {"bad first element", kReaction, "[1]", "invalid type: integer `1`, expected a string"},
      {"empty reply array", kReply, "[]", ""},
      {"empty attachment array", kAttachment, "[]", ""},
      {"attachment too long", kAttachment, "[\"a\",\"b\",\"c\",1,\"u\",2]", "invalid length 6"},
  };
  for (const Case& c : cases) run(c);
}

TEST(RecordReaders, ListsReadWholeOrNotAtAll) {
  // One bad entry refuses the list, at any depth tried here: in the last row the second server's
  // second channel {} has no id, so the first, valid server is not returned either.
  const Case cases[] = {
      {"users", kUserList, R"([{"id":1},[2],{"id":3}])", ""},
      {"empty list", kUserList, "[]", ""},
      {"one bad user", kUserList, R"([{"id":1},{"name":"no id"},{"id":3}])", "missing field `id`"},
      {"not a list", kUserList, R"({"id":1})", "invalid type: map, expected a sequence"},
      {"null list", kMessageList, "null", "invalid type: null, expected a sequence"},
      {"server with a bad channel", kServerList, R"([{"id":1},{"id":2,"channels":[{"id":3},{}]}])",
       "missing field `id`"},
  };
  for (const Case& c : cases) run(c);

  // Mixes both record forms and repeats id 3, to show that order and duplicates survive. The two
  // ASSERTs stop the test before a missing or short list is indexed.
  auto users = svc::read_user_list(json::parse(R"([{"id":3},[1],{"id":3}])"));
  ASSERT_TRUE(users);
  ASSERT_EQ(users->size(), 3u);
  EXPECT_EQ((*users)[0].id, 3);
  EXPECT_EQ((*users)[1].id, 1);
  EXPECT_EQ((*users)[2].id, 3) << "duplicates are kept";
}

TEST(RecordReaders, AbsentKeysTakeDefaults) {
  // The expected value is a default-built struct with just the required fields set, so these
  // checks follow the defaults of the struct itself. Changing a default there does not break this
  // test, but a reader that uses another default does.
  svc::User user5;
  user5.id = 5;
  auto user = svc::read_user(json::parse(R"({"id":5})"));
  ASSERT_TRUE(user);
  EXPECT_EQ(*user, user5);

  auto short_user = svc::read_user(json::parse("[5]"));
  ASSERT_TRUE(short_user);
  EXPECT_EQ(*short_user, user5);

  svc::Message bare;
  bare.id = 1;
  bare.channel_id = 2;
  bare.author_id = 3;
  auto message = svc::read_message(json::parse(R"({"id":1,"channel_id":2,"author_id":3})"));
  ASSERT_TRUE(message);
  EXPECT_EQ(*message, bare);
  // Compares the two results, not just their records: the shortest array form must read the same
  // as the object with the same three keys.
  EXPECT_EQ(svc::read_message(json::parse("[1,2,3]")), message);

  EXPECT_EQ(svc::read_reply(json::parse("{}")), svc::Reply{});
  EXPECT_EQ(svc::read_reply(json::parse("[]")), svc::Reply{});
  EXPECT_EQ(svc::read_attachment(json::parse("{}")), svc::Attachment{});
}

TEST(RecordReaders, ReadEveryFieldOfNestedRecords) {
  auto message = svc::read_message(json::parse(R"({
    "id": 10, "channel_id": 20, "author_id": 30, "content": "hi @ann", "kind": "default",
    "created": 1700000000000, "edited": 1700000000500,
    "attachments": [{"id": "a1", "mime": "image/png", "name": "p.png", "size": 99, "url": "/f/a1"},
                    ["a2", "text/plain", "t.txt", 5, "/f/a2"]],
    "reply": {"id": 9, "author_id": 31, "content": "q", "files": true, "deleted": false},
    "reactions": [{"emoji": "\ud83d\udc4d", "users": [30, 31]}, ["x", []]],
    "unknown": {"deep": [1, 2]}
  })"));
  ASSERT_TRUE(message) << message.error();
  const svc::Message expected{
      .id = 10,
      .channel_id = 20,
      .author_id = 30,
      .content = "hi @ann",
      .kind = "default",
      .created = 1700000000000,
      .edited = 1700000000500,
      .attachments = {{"a1", "image/png", "p.png", 99, "/f/a1"}, {"a2", "text/plain", "t.txt", 5, "/f/a2"}},
      .reply = svc::Reply{9, 31, "q", true, false},
      .reactions = {{"\xf0\x9f\x91\x8d", {30, 31}}, {"x", {}}},
  };
  EXPECT_EQ(*message, expected);

  // The same check for the array form, with the full eleven elements in field order. Admins and
  // members differ by the 6, so a swap would show. The short channel [2,"voice"] sets id and kind
  // and leaves name and topic empty and position 0.
  auto server = svc::read_server(json::parse(R"([7, "Team", 3, "inv", "123456",
      [{"id": 1, "kind": "text", "name": "general", "topic": "t", "position": 2}, [2, "voice"]],
      4, [4, 5], [4, 5, 6], "https://x/i.png", "class"])"));
  ASSERT_TRUE(server) << server.error();
  const svc::Server expected_server{
      .id = 7,
      .name = "Team",
      .color = 3,
      .invite = "inv",
      .pin = "123456",
      .channels = {{1, "text", "general", "t", 2}, {2, "voice", "", "", 0}},
      .owner_id = 4,
      .admins = {4, 5},
      .members = {4, 5, 6},
      .icon = "https://x/i.png",
      .special = "class",
  };
  EXPECT_EQ(*server, expected_server);

  // "online":false must arrive as an optional holding false, which is not the same as the empty
  // optional that null or an absent key gives.
  auto user = svc::read_user(json::parse(
      R"({"id":1,"handle":"ann","name":"Ann","color":13,"guest":true,"online":false,"mail":"a@b",
          "avatar":"/a.png","verified":true,"must_verify":true})"));
  ASSERT_TRUE(user);
  EXPECT_EQ(*user, (svc::User{1, "ann", "Ann", 13, true, false, "a@b", "/a.png", true, true}));
}

TEST(RecordReaders, RepeatedKeyKeepsItsLastValue) {
  // The parser already merges the two "name" members, the later one replacing the earlier, so the
  // reader sees a single value.
  auto channel = svc::read_channel(json::parse(R"({"id":1,"name":"a","name":"b"})"));
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->name, "b");
}

TEST(RecordReaders, StringsFromOutsideTheParserNeverThrow) {
  // A value built in code may hold bytes that are not UTF-8; reading copies them, and an error
  // that quotes such a value is still made.
  json bad = {{"id", 1}, {"name", std::string("\xff\xfe", 2)}};
  auto user = svc::read_user(bad);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, std::string("\xff\xfe", 2));

  // A lone lead byte of a two-byte UTF-8 sequence, placed where an integer belongs so that the
  // error has to quote it. By default nlohmann::json's dump() throws on such bytes, so the quote
  // cannot be made with a plain dump().
  json worse = {{"id", std::string("\xc3", 1)}};
  auto failed = svc::read_user(worse);
  ASSERT_FALSE(failed);
  // 21 is the length of the expected text with its closing space. How the broken byte itself is
  // shown is left open.
  EXPECT_EQ(failed.error().substr(0, 21), "invalid type: string ");
}

TEST(RecordReaders, DeepNestingIsRefusedOrSkippedWithoutRecursing) {
  // Deep enough that one stack frame per level could exhaust the stack. Under the unknown key
  // "extra" the value is skipped. As a channel it is taken for the array form, whose first element
  // should be an id but is another array, so reading stops there with a type error. The message
  // list fails the same way one level in, and parse_id_map ignores both keys as not decimal.
  constexpr int kDepth = 100000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  const json skipped = json::parse(R"({"id":1,"extra":)" + deep + "}");
  EXPECT_TRUE(svc::read_user(skipped));
  const json in_a_list = json::parse(R"({"id":1,"channels":[)" + deep + "]}");
  auto server = svc::read_server(in_a_list);
  ASSERT_FALSE(server);
  EXPECT_EQ(server.error(), "invalid type: sequence, expected i64");
  EXPECT_FALSE(svc::read_message_list(json::parse(deep)));
  EXPECT_TRUE(svc::parse_id_map(skipped).empty());
}

TEST(RecordReaders, LongErrorQuotesAreCut) {
  // The limit of 120 covers the whole error, the words around the quote included, so of the 10000
  // characters only a short part may be quoted.
  json value = {{"id", std::string(10000, 'x')}};
  auto result = svc::read_dm(value);
  ASSERT_FALSE(result);
  EXPECT_LT(result.error().size(), 120u);
}

TEST(ParseIdMap, KeepsOnlyDecimalKeysWithIntegerValues) {
  struct MapCase {
    const char* json_text;
    svc::IdMap expected;
  };
  // A key is an optional single sign and then ASCII digits to its end, so blanks, hex, exponents
  // and the full-width digit are left out, as are keys outside the i64 range. Values must be
  // integers that fit i64: 2.0 and 1e3 are floats, and 18446744073709551615 is too large. "5",
  // "05" and "+5" all mean 5; sorted they come as "+5", "05", "5", and the value kept is that of
  // the last, 1. Anything but an object gives an empty map.
  const MapCase cases[] = {
      {R"({"12":40,"+7":1,"-3":2})", {{12, 40}, {7, 1}, {-3, 2}}},
      {R"({"x":1,"":2," 4":3,"4 ":4,"+":5,"-":6,"1e2":7,"0x10":8,"++1":9,"１":10})", {}},
      {R"({"1":2.0,"2":"12","3":null,"4":true,"5":[1],"6":{},"7":18446744073709551615,"8":1e3})", {}},
      {R"({"5":1,"05":2,"+5":3})", {{5, 1}}},
      {R"({"9223372036854775807":1,"-9223372036854775808":2})", {{INT64_MAX, 1}, {INT64_MIN, 2}}},
      {R"({"9223372036854775808":1,"-9223372036854775809":2,"99999999999999999999":3})", {}},
      {R"({"000":-9223372036854775808,"1":9223372036854775807})", {{0, INT64_MIN}, {1, INT64_MAX}}},
      {R"([1,2])", {}},
      {"null", {}},
      {"7", {}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.json_text);
    EXPECT_EQ(svc::parse_id_map(json::parse(c.json_text)), c.expected);
  }
  // nullptr converts to a JSON null built in code, the same value as the parsed "null" row but
  // without the parser.
  EXPECT_TRUE(svc::parse_id_map(nullptr).empty());
}

}  // namespace
