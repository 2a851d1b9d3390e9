"""Group rules a real service enforces: roles, members, bans and invites."""

import unittest

from harness import ServiceCase


class GroupTests(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.creator, self.creator_token = await self.person("Creator")
        self.admin, self.admin_token = await self.person("Admin")
        self.member, self.member_token = await self.person("Member")
        self.outsider, self.outsider_token = await self.person("Outsider")
        self.server = await self.group(self.creator, [self.admin, self.member], admins=[self.admin])
        self.gid = self.server["id"]
        self.channel = self.text_channel(self.server)

    async def test_new_groups_have_a_text_and_a_voice_channel(self):
        cases = [({"kind": None, "name": " Club "}, "Club", None, ["text", "voice"]),
                 ({"name": "desktop probe"}, "desktop probe", None, ["text", "voice"]),
                 ({"kind": "call", "name": "Quick call"}, "Quick call", "call", ["voice"])]
        for body, name, special, kinds in cases:
            with self.subTest(body=body):
                server = (await self.ok("POST", "/api/servers", self.member_token, body))["server"]
                self.assertEqual((server["name"], server["special"]), (name, special))
                self.assertEqual([c["kind"] for c in server["channels"]], kinds)
                self.assertRegex(server["invite"], r"^[A-Za-z0-9]+$")
                self.assertRegex(server["pin"], r"^\d{6}$")
                self.assertEqual((server["owner_id"], server["members"]), (self.member, [self.member]))
        await self.refused("POST", "/api/servers", self.member_token, {"kind": None, "name": ""}, 400,
                           "group name: 1–40 characters")

    async def test_who_may_do_what(self):
        g, c = self.gid, self.channel
        cases = [
            ("member makes a channel", self.member_token, "POST", f"/api/servers/{g}/channels",
             {"kind": "text", "name": "x"}, 403, "you can't do that here"),
            ("member renames the group", self.member_token, "PATCH", f"/api/servers/{g}",
             {"color": 1, "name": "Mine"}, 403, "you can't do that here"),
            ("outsider reads", self.outsider_token, "GET", f"/api/channels/{c}/messages", None,
             403, "you can't do that here"),
            ("outsider writes", self.outsider_token, "POST", f"/api/channels/{c}/messages",
             {"content": "hi"}, 403, "you can't do that here"),
            ("admin deletes the group", self.admin_token, "DELETE", f"/api/servers/{g}", None,
             403, "only the person who made the group can delete it"),
            ("admin removes the creator", self.admin_token, "DELETE", f"/api/servers/{g}/members/{self.creator}",
             None, 403, "you can't remove another owner"),
            ("creator kicks themself", self.creator_token, "DELETE", f"/api/servers/{g}/members/{self.creator}",
             None, 400, "you can't kick yourself"),
            ("creator leaves", self.creator_token, "POST", f"/api/servers/{g}/leave", None,
             400, "you own this group — delete it instead"),
            ("creator stops being an owner", self.creator_token, "POST", f"/api/servers/{g}/admins/{self.creator}",
             {"admin": False}, 400, "the group's creator is always an owner"),
            ("long channel name", self.admin_token, "POST", f"/api/servers/{g}/channels",
             {"kind": "voice", "name": "x" * 33}, 400, "channel name: 1–32 characters"),
            ("writing into a voice channel", self.member_token, "POST",
             f"/api/channels/{self.server['channels'][1]['id']}/messages", {"content": "hi"},
             400, "this is a voice channel"),
        ]
        for case, token, method, path, body, status, text in cases:
            with self.subTest(case):
                await self.refused(method, path, token, body, status, text)

    async def test_a_co_owner_takes_owner_rights_but_only_the_creator_removes_an_owner(self):
        second, second_token = await self.person("Second")
        await self.ok("POST", f"/api/invite/{self.server['pin']}", second_token)
        owner = f"/api/servers/{self.gid}/admins/{second}"
        await self.ok("POST", owner, self.admin_token, {"admin": True})
        await self.refused("DELETE", f"/api/servers/{self.gid}/members/{second}", self.admin_token, None,
                           403, "you can't remove another owner")
        await self.ok("POST", owner, self.admin_token, {"admin": False})
        # The stricter rule, for the client's error path: owner rights go only by the creator.
        await self.control("POST", "/_test/config", {"creator_only_removes_owners": True})
        await self.ok("POST", owner, self.admin_token, {"admin": True})
        await self.refused("POST", owner, self.admin_token, {"admin": False}, 403, "you can't remove another owner")
        await self.ok("POST", owner, self.creator_token, {"admin": False})
        await self.ok("DELETE", f"/api/servers/{self.gid}/members/{second}", self.admin_token)

    async def test_changes_reach_members_as_whole_records(self):
        member_ws = await self.live(self.member_token)
        await self.ok("POST", f"/api/servers/{self.gid}/channels", self.admin_token, {"kind": "voice", "name": "Lounge"})
        server = (await self.wait_for(member_ws, "server"))["server"]
        self.assertEqual([c["name"] for c in server["channels"]], ["general", "General", "Lounge"])
        lounge = server["channels"][2]["id"]
        for body, key, value in [({"name": "Quiet"}, "name", "Quiet"), ({"topic": ""}, "topic", "")]:
            await self.ok("PATCH", f"/api/channels/{lounge}", self.admin_token, body)
            changed = (await self.wait_for(member_ws, "server"))["server"]
            self.assertEqual(next(c for c in changed["channels"] if c["id"] == lounge)[key], value)
        await self.ok("DELETE", f"/api/channels/{lounge}", self.admin_token)
        self.assertEqual(len((await self.wait_for(member_ws, "server"))["server"]["channels"]), 2)

    async def test_kicked_may_return_banned_may_not(self):
        for ban, expect in [("", 200), ("?ban=1", 403)]:
            with self.subTest(ban=ban):
                member_ws = await self.live(self.member_token)
                await self.ok("DELETE", f"/api/servers/{self.gid}/members/{self.member}{ban}", self.creator_token)
                self.assertEqual((await self.wait_for(member_ws, "server_delete"))["server"], self.gid)
                status, answer = await self.api("POST", f"/api/invite/{self.server['invite']}", self.member_token)
                self.assertEqual(status, expect, answer)
        await self.refused("GET", f"/api/channels/{self.channel}/messages", self.member_token, None,
                           403, "you can't do that here")

    async def test_join_by_pin_or_code_and_reset_replaces_both(self):
        outsider_ws = await self.live(self.outsider_token)
        creator_ws = await self.live(self.creator_token)
        joined = (await self.ok("POST", f"/api/invite/{self.server['pin']}", self.outsider_token))["server"]
        self.assertIn(self.outsider, joined["members"])
        self.assertIn(self.outsider, {u["id"] for u in (await self.wait_for(creator_ws, "users"))["users"]})
        join_row = (await self.wait_for(outsider_ws, "message"))["message"]
        self.assertEqual((join_row["kind"], join_row["author_id"]), ("join", self.outsider))
        again = (await self.ok("POST", f"/api/invite/{self.server['invite']}", self.outsider_token))["server"]
        self.assertEqual(again["members"].count(self.outsider), 1)

        await self.ok("POST", f"/api/servers/{self.gid}/invite", self.admin_token)
        fresh = (await self.wait_for(creator_ws, "server",
                                     where=lambda f: f["server"]["pin"] != self.server["pin"]))["server"]
        self.assertNotEqual(fresh["invite"], self.server["invite"])
        _, late_token = await self.person("Late")
        for old in (self.server["pin"], self.server["invite"], "nope"):
            with self.subTest(old=old):
                await self.refused("POST", f"/api/invite/{old}", late_token, None, 404, "invite not found")
                self.assertEqual((await self.api("GET", f"/api/invite/{old}"))[0], 404)
        preview = (await self.ok("GET", f"/api/invite/{fresh['invite']}", late_token))["server"]
        self.assertEqual((preview["id"], preview["members"]), (self.gid, 4))

    async def test_invite_links_open_a_page(self):
        cases = [(self.server["invite"], 200, "Join Group"), ("nope", 404, "Invite not found")]
        for code, status, title in cases:
            with self.subTest(code=code):
                async with self.http.get(f"{self.base}/invite/{code}") as r:
                    self.assertEqual((r.status, r.content_type), (status, "text/html"))
                    self.assertIn(f"<title>{title}</title>", await r.text())

    async def test_leave_and_delete_remove_the_group_from_everyone(self):
        member_ws = await self.live(self.member_token)
        admin_ws = await self.live(self.admin_token)
        await self.ok("POST", f"/api/servers/{self.gid}/leave", self.member_token)
        self.assertEqual((await self.wait_for(member_ws, "server_delete"))["server"], self.gid)
        self.assertNotIn(self.member, (await self.wait_for(admin_ws, "server"))["server"]["members"])
        await self.ok("DELETE", f"/api/servers/{self.gid}", self.creator_token)
        self.assertEqual((await self.wait_for(admin_ws, "server_delete"))["server"], self.gid)
        self.assertEqual((await self.control("GET", "/_test/state"))["servers"], [])


if __name__ == "__main__":
    unittest.main()
