"""The live session: "ready" on every connection, fan-out of changes, typing and presence."""

import asyncio
import base64
import json
import unittest

import aiohttp

from harness import ServiceCase


class LiveTests(ServiceCase):
    async def test_ready_is_first_and_holds_the_whole_state(self):
        ann, ann_token = await self.person("Ann")
        bob, bob_token = await self.person("Bob")
        server = await self.group(ann, [bob])
        channel = self.text_channel(server)
        dm = (await self.ok("POST", "/api/dms", ann_token, {"user": bob}))["dm"]
        seeded = await self.control("POST", "/_test/messages", {"messages": [
            {"channel": channel, "author": bob, "content": "one"},
            {"channel": channel, "author": bob, "content": "two"},
            {"channel": dm["id"], "author": bob, "content": "hi"}]})
        first, _, hi = seeded["messages"]
        await self.ok("POST", f"/api/channels/{channel}/read", ann_token, {"last_id": first["id"]})
        await self.control("POST", "/_test/voice", {"channel": dm["id"], "members": [{"user": bob, "since": 5}]})

        ready = (await self.live(ann_token)).ready
        self.assertEqual(ready["me"], ann)
        self.assertEqual({u["id"] for u in ready["users"]}, {ann, bob})
        self.assertEqual([s["id"] for s in ready["servers"]], [server["id"]])
        self.assertEqual(ready["dms"], [{"id": dm["id"], "users": [ann, bob], "last_id": hi["id"]}])
        self.assertEqual(ready["reads"], {str(channel): first["id"]})
        self.assertEqual(ready["unread"], {str(channel): 1, str(dm["id"]): 1})
        self.assertEqual(ready["voice"], {str(dm["id"]): [{"user": bob, "since": 5}]})
        self.assertTrue(next(u for u in ready["users"] if u["id"] == ann)["online"])

    async def test_a_message_reaches_every_session_of_every_member(self):
        ann, ann_token = await self.person("Ann")
        bob, bob_token = await self.person("Bob")
        _, carl_token = await self.person("Carl")
        channel = self.text_channel(await self.group(ann, [bob]))
        ann_phone, ann_desk, bob_ws, carl_ws = [await self.live(t) for t in
                                                (ann_token, ann_token, bob_token, carl_token)]
        await self.ok("POST", f"/api/channels/{channel}/messages", ann_token,
                      {"attachments": [], "content": "  hello  ", "reply_to": None})
        for ws in (ann_phone, ann_desk, bob_ws):
            event = await self.wait_for(ws, "message")
            self.assertEqual((event["message"]["content"], event["message"]["channel_id"]), ("hello", channel))
            self.assertEqual(event["author"]["id"], ann)
        await self.no_frame(carl_ws, "message")

    async def test_typing_goes_to_the_others_only(self):
        ann, ann_token = await self.person("Ann")
        bob, bob_token = await self.person("Bob")
        _, carl_token = await self.person("Carl")
        channel = self.text_channel(await self.group(ann, [bob]))
        ann_ws, bob_ws, carl_ws = [await self.live(t) for t in (ann_token, bob_token, carl_token)]
        await ann_ws.send_str('{"channel": %d, "t": "typing"}' % channel)
        await ann_ws.send_str('{"t":"ping"}')
        self.assertEqual(await self.wait_for(bob_ws, "typing"), {"t": "typing", "channel": channel, "user": ann})
        await self.no_frame(ann_ws, "typing")
        # Someone outside the group cannot make its members see them typing.
        await carl_ws.send_str(json.dumps({"channel": channel, "t": "typing"}))
        await self.no_frame(bob_ws, "typing")
        frames = (await self.control("GET", f"/_test/frames?user={ann}&dir=in"))["frames"]
        self.assertEqual([f["text"] for f in frames][-1], '{"t":"ping"}')

    async def test_presence_follows_the_last_open_connection(self):
        ann, ann_token = await self.person("Ann")
        bob, bob_token = await self.person("Bob")
        await self.group(ann, [bob])
        bob_ws = await self.live(bob_token)
        first = await self.live(ann_token)
        self.assertEqual(await self.wait_for(bob_ws, "presence"), {"t": "presence", "user": ann, "online": True})
        second = await self.live(ann_token)
        await first.close()
        await self.no_frame(bob_ws, "presence")
        await second.close()
        self.assertEqual(await self.wait_for(bob_ws, "presence"), {"t": "presence", "user": ann, "online": False})

    async def test_a_group_made_after_connecting_streams_to_the_open_socket(self):
        # The client's self-test: guest, socket, new group, message back live, history, delete.
        _, token = await self.person("probe", guest=True)
        ws = await self.live(token)
        server = (await self.ok("POST", "/api/servers", token, {"name": "desktop probe"}))["server"]
        channel = self.text_channel(server)
        await self.ok("POST", f"/api/channels/{channel}/messages", token, {"content": "hello from the desktop app"})
        event = await self.wait_for(ws, "message")
        self.assertEqual(event["message"]["content"], "hello from the desktop app")
        history = await self.ok("GET", f"/api/channels/{channel}/messages", token)
        self.assertEqual([m["content"] for m in history["messages"]], ["hello from the desktop app"])
        await self.ok("DELETE", f"/api/servers/{server['id']}", token)
        self.assertEqual(await self.wait_for(ws, "server_delete"), {"t": "server_delete", "server": server["id"]})

    async def test_a_connection_that_sends_nothing_is_dropped(self):
        await self.control("POST", "/_test/config", {"live_idle_ms": 600})
        ann, token = await self.person("Ann")
        talking, silent = await self.live(token), await self.live(token)
        # The client's keep-alive, more often than the idle time.
        for _ in range(8):
            await talking.send_str('{"t":"ping"}')
            await asyncio.sleep(0.2)
        closing = await silent.receive(timeout=5)
        self.assertEqual((closing.type, closing.data, closing.extra), (aiohttp.WSMsgType.CLOSE, 1001, "no keep-alive"))
        self.assertFalse(talking.closed)
        await self.control("POST", "/_test/config", {"live_idle_ms": 0})
        await self.no_frame(talking, "ready", wait=0.8)
        self.assertFalse(talking.closed)

    async def test_binary_ping_and_pong_frames(self):
        ann, token = await self.person("Ann")
        ws = await self.http.ws_connect(self.base.replace("http://", "ws://") + "/ws",
                                        headers=self.headers(token, False), autoping=False)
        self.sockets.append(ws)
        await self.next_frame(ws)
        for kind, message_type in [("binary", aiohttp.WSMsgType.BINARY), ("ping", aiohttp.WSMsgType.PING),
                                   ("pong", aiohttp.WSMsgType.PONG)]:
            with self.subTest(kind):
                payload = kind.encode() + b"\x00\xff"
                sent = await self.control("POST", "/_test/live/push",
                                          {"user": ann, kind: base64.b64encode(payload).decode()})
                self.assertEqual(sent, {"sent": 1})
                message = await ws.receive(timeout=5)
                self.assertEqual((message.type, message.data), (message_type, payload))
        # The service answers a ping, and sees the answers to its own.
        await ws.pong(b"answer")
        await ws.ping(b"asking")
        message = await ws.receive(timeout=5)
        self.assertEqual((message.type, message.data), (aiohttp.WSMsgType.PONG, b"asking"))
        frames = (await self.control("GET", f"/_test/frames?user={ann}&dir=in"))["frames"]
        self.assertEqual([(f["type"], base64.b64decode(f["text"])) for f in frames],
                         [("pong", b"answer"), ("ping", b"asking")])
        await self.refused("POST", "/_test/live/push", None, {"user": ann, "binary": "*"}, 400,
                           "binary must be base64")

    async def test_every_reconnection_gets_a_fresh_ready(self):
        ann, ann_token = await self.person("Ann")
        ws = await self.live(ann_token)
        await self.control("POST", "/_test/live/close", {"user": ann})
        await ws.receive(timeout=5)
        await self.group(ann)
        again = await self.live(ann_token)
        self.assertEqual(len(again.ready["servers"]), 1)


if __name__ == "__main__":
    unittest.main()
