"""Calls: hand-off into the browser session, the call page, participants and their voice events."""

import asyncio
import unittest
from urllib.parse import quote_plus

import aiohttp

from harness import ServiceCase


class CallTests(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.ann, self.ann_token = await self.person("Ann")
        self.bob, self.bob_token = await self.person("Bob")
        self.server = await self.group(self.ann, [self.bob])
        self.voice = next(c["id"] for c in self.server["channels"] if c["kind"] == "voice")

    async def handoff(self, token, to):
        handoff = (await self.ok("POST", "/api/handoff", token))["token"]
        async with self.http.get(f"{self.base}/api/handoff/{handoff}?to={quote_plus(to)}",
                                 allow_redirects=False) as r:
            return handoff, r.status, r.headers.get("Location"), r.headers.getall("Set-Cookie", [])

    async def join(self, token, channel):
        ws = await self.http.ws_connect(f"{self.base.replace('http', 'ws')}/ws/call?channel={channel}",
                                        headers=self.headers(token, False))
        self.sockets.append(ws)
        return ws

    async def test_handoff_signs_the_browser_in_and_stays_on_this_site(self):
        path = "/?appcall=42&apptheme=dark&applang=en&appembed=1&appmuted=false&appdeaf=false" \
               "&appmic=Mic%2B%231&appspk=&appnoise=true&appvol=0.85#/s/7/42"
        cases = [(path, path), ("//elsewhere.example/x", "/"), ("https://elsewhere.example/", "/")]
        for to, location in cases:
            with self.subTest(to=to):
                handoff, status, got, cookies = await self.handoff(self.ann_token, to)
                self.assertEqual((status, got), (302, location))
                self.assertTrue(cookies[0].startswith(f"chat_session={self.ann_token};"))
        async with self.http.get(f"{self.base}/api/handoff/{handoff}?to=/", allow_redirects=False) as r:
            self.assertEqual(r.status, 403)  # one use only

    async def test_call_page_defines_the_control_object(self):
        async with self.http.get(self.base + "/?appcall=standby&apptheme=dark&applang=en&appembed=1") as r:
            page = await r.text()
        self.assertEqual(r.status, 200)
        for piece in ("window.QUORBCtl", "join:", "mute:", "deaf:", "mic:", "speaker:", "volume:", "noise:",
                      "app.state(", "app.ended()", "standby"):
            self.assertIn(piece, page)

    async def test_joining_makes_a_participant_everyone_sees(self):
        bob_live = await self.live(self.bob_token)
        call = await self.join(self.ann_token, self.voice)
        event = await self.wait_for(bob_live, "voice")
        self.assertEqual((event["channel"], [m["user"] for m in event["members"]]), (self.voice, [self.ann]))
        await call.send_json({"t": "state", "muted": True, "deaf": False, "mic": "", "speaker": "",
                              "noise": True, "volume": 0.5})
        for _ in range(50):
            calls = (await self.control("GET", "/_test/calls"))["calls"]
            if calls and calls[0]["state"]:
                break
            await asyncio.sleep(0.05)
        self.assertEqual([(c["user"], c["channel"], c["state"]["muted"]) for c in calls],
                         [(self.ann, self.voice, True)])
        self.assertEqual((await self.live(self.bob_token)).ready["voice"][str(self.voice)][0]["user"], self.ann)
        await call.close()
        self.assertEqual((await self.wait_for(bob_live, "voice"))["members"], [])

    async def test_a_direct_call_and_moving_between_calls(self):
        dm = (await self.ok("POST", "/api/dms", self.ann_token, {"user": self.bob}))["dm"]
        bob_live = await self.live(self.bob_token)
        first = await self.join(self.ann_token, dm["id"])
        ringing = await self.wait_for(bob_live, "voice")
        self.assertEqual(ringing["channel"], dm["id"])
        await self.join(self.ann_token, self.voice)
        ended = await self.wait_for(first, "end")
        self.assertEqual(ended["reason"], "you joined voice somewhere else")
        left = await self.wait_for(bob_live, "voice", where=lambda f: f["channel"] == dm["id"])
        self.assertEqual(left["members"], [])

    async def test_who_may_join(self):
        carl, carl_token = await self.person("Carl")
        text = self.text_channel(self.server)
        for token, channel, status in [(None, self.voice, 401), (carl_token, self.voice, 403),
                                       (self.bob_token, text, 403), (self.bob_token, 999999, 403)]:
            with self.subTest(channel=channel, status=status):
                with self.assertRaises(aiohttp.WSServerHandshakeError) as refused:
                    await self.join(token, channel)
                self.assertEqual(refused.exception.status, status)

    async def test_control_ends_calls_and_kicking_ends_the_kicked_ones(self):
        ann_call = await self.join(self.ann_token, self.voice)
        bob_call = await self.join(self.bob_token, self.voice)
        await self.ok("DELETE", f"/api/servers/{self.server['id']}/members/{self.bob}", self.ann_token)
        self.assertEqual((await self.wait_for(bob_call, "end"))["t"], "end")
        self.assertEqual(await self.control("POST", "/_test/calls/end", {"channel": self.voice, "reason": "over"}),
                         {"ended": 1})
        self.assertEqual((await self.wait_for(ann_call, "end"))["reason"], "over")
        self.assertEqual((await self.control("GET", "/_test/state"))["voice"], {})

    async def test_control_sets_participants_for_a_ringing_test(self):
        dm = (await self.ok("POST", "/api/dms", self.ann_token, {"user": self.bob}))["dm"]
        ann_live = await self.live(self.ann_token)
        members = [{"user": self.bob, "since": 1_700_000_000_000}]
        await self.control("POST", "/_test/voice", {"channel": dm["id"], "members": members})
        self.assertEqual(await self.wait_for(ann_live, "voice"), {"t": "voice", "channel": dm["id"], "members": members})


if __name__ == "__main__":
    unittest.main()
