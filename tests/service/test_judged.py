"""What the service judges itself: empty inputs the client sends as typed, and references to
messages and uploads that are not the sender's to use."""

import unittest

from harness import ServiceCase


class EmptyInputTests(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.ann, self.token = await self.person("Ann")
        self.server = await self.group(self.ann)
        self.channel = self.text_channel(self.server)

    async def attempt(self, case: str):
        """Makes one empty input; gives the status, the answer and what was stored of it."""
        if case == "guest name":
            status, answer = await self.api("POST", "/api/guest", None, {"color": 0, "name": "  "})
            return status, answer, answer.get("me", {}).get("name")
        if case == "file":
            status, answer = await self.upload(self.token, "empty.txt", b"")
            return status, answer, answer.get("size")
        if case == "edit":
            message = (await self.ok("POST", f"/api/channels/{self.channel}/messages", self.token,
                                     {"attachments": [], "content": "typo", "reply_to": None}))["message"]
            status, answer = await self.api("PATCH", f"/api/messages/{message['id']}", self.token, {"content": " "})
            return status, answer, answer.get("message", {}).get("content")
        if case == "new channel":
            status, answer = await self.api("POST", f"/api/servers/{self.server['id']}/channels", self.token,
                                            {"kind": "text", "name": " "})
            names = [c["name"] for c in answer.get("server", {}).get("channels", [])]
            return status, answer, names[-1] if names else None
        status, answer = await self.api("PATCH", f"/api/channels/{self.channel}", self.token, {"name": ""})
        names = [c["name"] for c in answer.get("server", {}).get("channels", []) if c["id"] == self.channel]
        return status, answer, names[0] if names else None

    async def test_taken_unless_a_test_asks_for_the_refusal(self):
        cases = [("guest name", "", "name: 1–32 characters"),
                 ("file", 0, "the file is empty"),
                 ("edit", "", "the message is empty — delete it instead"),
                 ("new channel", "", "channel name: 1–32 characters"),
                 ("renamed channel", "", "channel name: 1–32 characters")]
        for case, stored, refusal in cases:
            with self.subTest(case, refuse=False):
                status, answer, value = await self.attempt(case)
                self.assertEqual((status, value), (200, stored), answer)
        await self.control("POST", "/_test/config", {"refuse_empty": True})
        for case, _, refusal in cases:
            with self.subTest(case, refuse=True):
                status, answer, _ = await self.attempt(case)
                self.assertEqual((status, answer), (400, {"error": refusal}))


class ReferenceTests(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.ann, self.ann_token = await self.person("Ann")
        self.bob, self.bob_token = await self.person("Bob")
        self.server = await self.group(self.ann, [self.bob])
        self.channel = self.text_channel(self.server)
        self.other = (await self.ok("POST", "/api/dms", self.ann_token, {"user": self.bob}))["dm"]["id"]

    async def send(self, channel, content, reply_to=None):
        return await self.api("POST", f"/api/channels/{channel}/messages", self.ann_token,
                              {"attachments": [], "content": content, "reply_to": reply_to})

    async def test_read_marks_name_a_message_of_that_channel(self):
        here = (await self.send(self.channel, "here"))[1]["message"]["id"]
        there = (await self.send(self.other, "there"))[1]["message"]["id"]
        for case, last_id, status in [("its own", here, 200), ("another channel's", there, 404),
                                      ("none at all", there + 1000, 404), ("zero", 0, 404)]:
            with self.subTest(case):
                answer = await self.api("POST", f"/api/channels/{self.channel}/read", self.bob_token,
                                        {"last_id": last_id})
                self.assertEqual(answer, (status, {} if status == 200 else {"error": "message not found"}))
        reads = (await self.control("GET", "/_test/state"))["reads"]
        self.assertEqual(reads, [{"user": self.bob, "channel": self.channel, "last_id": here}])

    async def test_a_reply_quotes_a_message_of_the_same_conversation(self):
        there = (await self.send(self.other, "there"))[1]["message"]["id"]
        self.assertEqual(await self.send(self.channel, "re", reply_to=there),
                         (400, {"error": "you can only reply to a message in this conversation"}))
        here = (await self.send(self.channel, "here"))[1]["message"]["id"]
        status, answer = await self.send(self.channel, "re", reply_to=here)
        self.assertEqual((status, answer["message"]["reply"]["id"]), (200, here))

    async def test_pictures_are_the_senders_own_uploads(self):
        png = b"\x89PNG\r\n\x1a\n" + b"\0" * 16
        _, bobs = await self.upload(self.bob_token, "picture.png", png)
        _, anns = await self.upload(self.ann_token, "picture.png", png)
        cases = [("PATCH", "/api/me", {"avatar": bobs["id"], "color": 0, "name": "Ann"}),
                 ("PATCH", f"/api/servers/{self.server['id']}", {"color": 0, "icon": bobs["id"], "name": "G"})]
        for method, path, body in cases:
            with self.subTest(path):
                await self.refused(method, path, self.ann_token, body, 400, "upload the picture first")
                await self.ok(method, path, self.ann_token, {**body, **{k: anns["id"] for k in ("avatar", "icon")
                                                                         if k in body}})


if __name__ == "__main__":
    unittest.main()
