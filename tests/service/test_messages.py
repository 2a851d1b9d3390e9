"""Messages, history pages, edits, deletes, replies, reactions, read marks, conversations, search."""

import unittest

from harness import ServiceCase


class MessageTests(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.owner, self.owner_token = await self.person("Owner", handle="owner")
        self.ann, self.ann_token = await self.person("Ann", handle="ann", email="ann@example.com")
        self.bob, self.bob_token = await self.person("Bob", handle="bob")
        self.channel = self.text_channel(await self.group(self.owner, [self.ann, self.bob]))

    async def send(self, token, content, **extra):
        body = {"attachments": [], "content": content, "reply_to": None, **extra}
        return (await self.ok("POST", f"/api/channels/{self.channel}/messages", token, body))["message"]

    async def test_history_pages_are_oldest_first_and_before_is_exclusive(self):
        await self.control("POST", "/_test/config", {"page_size": 2})
        ids = [(await self.send(self.ann_token, f"m{i}"))["id"] for i in range(5)]
        path = f"/api/channels/{self.channel}/messages"
        cases = [("", ids[3:5], True), (f"?before={ids[3]}", ids[1:3], True), (f"?before={ids[1]}", ids[0:1], False)]
        for query, expect, more in cases:
            with self.subTest(query=query):
                page = await self.ok("GET", path + query, self.bob_token)
                self.assertEqual([m["id"] for m in page["messages"]], expect)
                self.assertIs(page["more"], more)
                self.assertEqual([u["id"] for u in page["users"]], [self.ann])

    async def test_message_records_never_carry_null_where_a_value_is_required(self):
        message = await self.send(self.ann_token, "plain")
        self.assertEqual(message, {
            "id": message["id"], "channel_id": self.channel, "author_id": self.ann, "content": "plain",
            "kind": "", "created": message["created"], "edited": None, "attachments": [], "reply": None,
            "reactions": []})

    async def test_send_refusals(self):
        cases = [({"content": "   "}, "the message is empty"),
                 ({"content": "x" * 4001}, "messages can be up to 4000 characters"),
                 ({"attachments": ["nope"], "content": ""}, "an attached file is missing — upload it again"),
                 ({"attachments": ["a"] * 11, "content": "x"}, "at most 10 files per message")]
        for body, text in cases:
            with self.subTest(text):
                await self.refused("POST", f"/api/channels/{self.channel}/messages", self.ann_token,
                                   {"attachments": [], "reply_to": None, **body}, 400, text)

    async def test_only_the_author_edits_and_everyone_sees_the_new_record(self):
        bob_ws = await self.live(self.bob_token)
        message = await self.send(self.ann_token, "frist")
        for token in (self.bob_token, self.owner_token):
            await self.refused("PATCH", f"/api/messages/{message['id']}", token, {"content": "x"},
                               403, "you can't do that here")
        await self.ok("PATCH", f"/api/messages/{message['id']}", self.ann_token, {"content": "first"})
        updated = (await self.wait_for(bob_ws, "message_update"))["message"]
        self.assertEqual(updated["content"], "first")
        self.assertIsInstance(updated["edited"], int)

    async def test_delete_by_author_or_owner_and_quotes_show_it_gone(self):
        bob_ws = await self.live(self.bob_token)
        original = await self.send(self.ann_token, "original")
        reply = await self.send(self.bob_token, "answer", reply_to=original["id"])
        self.assertEqual(reply["reply"], {"id": original["id"], "author_id": self.ann, "content": "original",
                                          "files": False, "deleted": False})
        await self.refused("DELETE", f"/api/messages/{original['id']}", self.bob_token, None,
                           403, "you can't do that here")
        await self.ok("DELETE", f"/api/messages/{original['id']}", self.owner_token)
        self.assertEqual(await self.wait_for(bob_ws, "message_delete"),
                         {"t": "message_delete", "channel": self.channel, "id": original["id"]})
        quoted = (await self.wait_for(bob_ws, "message_update"))["message"]
        self.assertEqual((quoted["id"], quoted["reply"]["deleted"], quoted["reply"]["author_id"]),
                         (reply["id"], True, self.ann))
        await self.ok("DELETE", f"/api/messages/{reply['id']}", self.bob_token)

    async def test_reactions_toggle_with_encoded_emoji(self):
        bob_ws = await self.live(self.bob_token)
        message = await self.send(self.ann_token, "react to me")
        base = f"/api/messages/{message['id']}/reactions/"
        heart = "%E2%9D%A4%EF%B8%8F"
        steps = [("PUT", heart, True), ("PUT", heart, None), ("DELETE", heart, False), ("DELETE", heart, None)]
        for method, emoji, on in steps:
            with self.subTest(method=method, on=on):
                await self.ok(method, base + emoji, self.ann_token)
                if on is None:
                    await self.no_frame(bob_ws, "reaction")
                else:
                    self.assertEqual(await self.wait_for(bob_ws, "reaction"),
                                     {"t": "reaction", "channel": self.channel, "message": message["id"],
                                      "user": self.ann, "on": on, "emoji": "❤️"})
        await self.ok("PUT", base + "%F0%9F%91%8D", self.bob_token)
        page = await self.ok("GET", f"/api/channels/{self.channel}/messages", self.ann_token)
        self.assertEqual(page["messages"][-1]["reactions"], [{"emoji": "👍", "users": [self.bob]}])
        await self.refused("PUT", base + "abc", self.ann_token, None, 400, "that isn't an emoji")

    async def test_read_marks_reach_the_users_own_sessions_and_clear_unread(self):
        await self.send(self.bob_token, "one")
        last = await self.send(self.bob_token, "two")
        self.assertEqual((await self.live(self.ann_token)).ready["unread"], {str(self.channel): 2})
        other_device = await self.live(self.ann_token)
        await self.ok("POST", f"/api/channels/{self.channel}/read", self.ann_token, {"last_id": last["id"]})
        self.assertEqual(await self.wait_for(other_device, "read"),
                         {"t": "read", "channel": self.channel, "last_id": last["id"]})
        ready = (await self.live(self.ann_token)).ready
        self.assertEqual((ready["unread"], ready["reads"]), ({}, {str(self.channel): last["id"]}))

    async def test_opening_a_conversation_once_and_telling_the_partner(self):
        carl, carl_token = await self.person("Carl")
        carl_ws = await self.live(carl_token)
        dm = (await self.ok("POST", "/api/dms", self.ann_token, {"user": carl}))["dm"]
        self.assertEqual(dm["users"], [self.ann, carl])
        self.assertEqual((await self.wait_for(carl_ws, "dm"))["dm"]["id"], dm["id"])
        self.assertEqual((await self.ok("POST", "/api/dms", carl_token, {"user": self.ann}))["dm"]["id"], dm["id"])
        await self.refused("POST", "/api/dms", self.ann_token, {"user": self.ann}, 400,
                           "that's you — message someone else")
        await self.ok("POST", f"/api/channels/{dm['id']}/messages", self.ann_token, {"content": "hi Carl"})
        self.assertEqual((await self.wait_for(carl_ws, "message"))["author"]["name"], "Ann")
        await self.refused("GET", f"/api/channels/{dm['id']}/messages", self.bob_token, None,
                           403, "you can't do that here")

    async def test_search_by_handle_name_or_exact_email(self):
        cases = [("ann", ["Ann"]), ("ANN", ["Ann"]), ("ann@example.com", ["Ann"]), ("ann@example", []),
                 ("o", ["Owner", "Bob"]), ("zz", [])]
        for query, names in cases:
            with self.subTest(query=query):
                answer = await self.ok("GET", f"/api/users/search?q={query}", self.bob_token)
                self.assertEqual([u["name"] for u in answer["users"]], names)


if __name__ == "__main__":
    unittest.main()
