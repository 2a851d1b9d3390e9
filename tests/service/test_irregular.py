"""Values as irregular as the real service's, switched on through /_test/config."""

import unittest

from harness import ServiceCase

TINY_PNG = b"\x89PNG\r\n\x1a\n" + b"\0" * 16


class IrregularValueTests(ServiceCase):
    async def configure(self, **settings):
        await self.control("POST", "/_test/config", settings)

    async def test_ids_above_two_to_the_53_survive_every_path(self):
        await self.configure(big_ids=True, page_size=2)
        ann, token = await self.person("Ann")
        self.assertGreater(ann, 2**53)
        channel = self.text_channel(await self.group(ann))
        sent = []
        for text in ("one", "two", "three"):
            sent.append((await self.ok("POST", f"/api/channels/{channel}/messages", token,
                                       {"attachments": [], "content": text, "reply_to": None}))["message"]["id"])
        # A double would change some of them.
        self.assertTrue(any(int(float(i)) != i for i in sent), sent)
        older = await self.ok("GET", f"/api/channels/{channel}/messages?before={sent[1]}", token)
        self.assertEqual([m["id"] for m in older["messages"]], [sent[0]])
        await self.ok("POST", f"/api/channels/{channel}/read", token, {"last_id": sent[2]})
        ready = (await self.live(token)).ready
        self.assertEqual((ready["me"], ready["reads"]), (ann, {str(channel): sent[2]}))
        await self.ok("DELETE", f"/api/messages/{sent[1]}", token)
        page = await self.ok("GET", f"/api/channels/{channel}/messages", token)
        self.assertEqual([m["id"] for m in page["messages"]], [sent[0], sent[2]])

    async def test_pins_codes_and_handles(self):
        await self.configure(pins_leading_zero=True, mixed_case=True)
        owner, _ = await self.person("Owner")
        server = await self.group(owner)
        self.assertRegex(server["pin"], r"^0\d{5}$")
        self.assertRegex(server["invite"], r"^[A-Z][a-z]")
        status, guest = await self.api("POST", "/api/guest", None, {"color": 0, "name": "Maya Cohen"})
        self.assertEqual((status, guest["me"]["handle"]), (200, "MayaCohen"))
        _, token = await self.person("Joiner")
        for code, status in [(server["invite"].lower(), 404), (server["pin"], 200), (server["invite"], 200)]:
            with self.subTest(code=code):
                self.assertEqual((await self.api("POST", f"/api/invite/{code}", token))[0], status)
        found = await self.ok("GET", "/api/users/search?q=mayacohen", token)
        self.assertEqual([u["handle"] for u in found["users"]], ["MayaCohen"])

    async def seed_conversation(self):
        ann, ann_token = await self.person("Ann", handle="ann")
        bob, bob_token = await self.person("Bob", handle="bob")
        server = await self.group(ann, [bob])
        channel = self.text_channel(server)
        _, picture = await self.upload(ann_token, "p.png", TINY_PNG)
        first = (await self.ok("POST", f"/api/channels/{channel}/messages", ann_token,
                               {"attachments": [picture["id"]], "content": "look", "reply_to": None}))["message"]
        await self.ok("PUT", f"/api/messages/{first['id']}/reactions/%F0%9F%91%8D", bob_token)
        return ann, ann_token, bob, bob_token, server, channel, first

    async def test_array_form(self):
        ann, ann_token, bob, bob_token, server, channel, first = await self.seed_conversation()
        await self.configure(records="array")
        bob_ws = await self.live(bob_token)
        me = (await self.ok("GET", "/api/me", ann_token))["me"]
        self.assertEqual(me[:5], [ann, "ann", "Ann", 0, True])
        self.assertEqual(len(me), 10)
        reply = (await self.ok("POST", f"/api/channels/{channel}/messages", bob_token,
                               {"attachments": [], "content": "nice", "reply_to": first["id"]}))["message"]
        self.assertEqual(reply[:4], [reply[0], channel, bob, "nice"])
        self.assertEqual(reply[8], [first["id"], ann, "look", True, False])
        live = (await self.wait_for(bob_ws, "message"))
        self.assertEqual((live["message"][0], live["author"][1]), (reply[0], "bob"))
        page = await self.ok("GET", f"/api/channels/{channel}/messages", ann_token)
        look = page["messages"][0]
        self.assertEqual((look[3], look[7][0][2], look[9]), ("look", "p.png", [["👍", [bob]]]))
        self.assertEqual(sorted(u[0] for u in page["users"]), sorted([ann, bob]))
        ready_server = bob_ws.ready["servers"][0]
        self.assertEqual((ready_server[0], [c[1] for c in ready_server[5]]), (server["id"], ["text", "voice"]))
        self.assertEqual(bob_ws.ready["dms"], [])
        _, attachment = await self.upload(ann_token, "a.txt", b"words")
        self.assertEqual(attachment[2:4], ["a.txt", 5])
        dm = (await self.ok("POST", "/api/dms", ann_token, {"user": bob}))["dm"]
        self.assertEqual(dm[1], [ann, bob])
        # Not records: the invite preview and the test control keep their objects.
        preview = (await self.ok("GET", f"/api/invite/{server['invite']}", ann_token))["server"]
        self.assertEqual(preview["members"], 2)
        self.assertIsInstance((await self.control("GET", "/_test/state"))["users"][0], dict)

    async def test_sparse_records_leave_out_defaults_and_nulls(self):
        ann, ann_token, bob, bob_token, server, channel, first = await self.seed_conversation()
        plain = (await self.ok("POST", f"/api/channels/{channel}/messages", bob_token,
                               {"attachments": [], "content": "plain", "reply_to": None}))["message"]
        cases = [
            ("object", set(plain) - {"kind", "edited", "attachments", "reply", "reactions"}),
            ("array", None),
        ]
        for form, keys in cases:
            with self.subTest(form):
                await self.configure(records=form, sparse=True)
                page = await self.ok("GET", f"/api/channels/{channel}/messages", ann_token)
                sparse_plain = page["messages"][-1]
                bob_record = next(u for u in page["users"] if (u["id"] if form == "object" else u[0]) == bob)
                if form == "object":
                    self.assertEqual(set(sparse_plain), keys)
                    self.assertEqual(set(bob_record), {"id", "handle", "name", "guest", "online"})
                else:
                    # Cut after "created": the trailing members hold their defaults.
                    self.assertEqual(sparse_plain, [plain["id"], channel, bob, "plain", "", plain["created"]])
                    self.assertEqual(bob_record, [bob, "bob", "Bob", 0, True, False])

    async def test_user_events_without_presence(self):
        ann, ann_token = await self.person("Ann")
        bob, bob_token = await self.person("Bob")
        await self.group(ann, [bob])
        bob_ws = await self.live(bob_token)
        for user_online, has_online in [(True, True), (False, False)]:
            with self.subTest(user_online=user_online):
                await self.configure(user_online=user_online)
                me = (await self.ok("PATCH", "/api/me", ann_token, {"color": 1, "name": "Ann"}))["me"]
                self.assertIn("online", me)
                event = await self.wait_for(bob_ws, "user")
                self.assertEqual("online" in event["user"], has_online)

    async def test_settings_are_checked_and_reset(self):
        for body, text in [({"records": "list"}, 'records must be "object" or "array"'),
                           ({"big_ids": 1}, "big_ids must be true or false"),
                           ({"bigger_ids": True}, "unknown settings: bigger_ids")]:
            with self.subTest(body=body):
                await self.refused("POST", "/_test/config", None, body, 400, text)
        await self.configure(big_ids=True)
        await self.control("POST", "/_test/reset")
        self.assertLess((await self.person("Small"))[0], 2**53)


if __name__ == "__main__":
    unittest.main()
