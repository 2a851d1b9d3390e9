"""The test control: recorded traffic, scripted faults, pushed frames, updates, the clock."""

import asyncio
import base64
import hashlib
import os
import subprocess
import time
import unittest

import aiohttp

from harness import HERE, PYTHON, ServiceCase, StandIn


class ControlTests(ServiceCase):
    async def test_requests_are_recorded_with_headers_and_body(self):
        _, token = await self.person("Ann")
        mark = (await self.control("GET", "/_test/requests"))["seq"]
        await self.api("POST", "/api/servers", token, {"kind": None, "name": "Club"})
        await self.api("POST", "/api/logout", token)
        recorded = (await self.control("GET", f"/_test/requests?since={mark}"))["requests"]
        self.assertEqual([(r["method"], r["path"]) for r in recorded],
                         [("POST", "/api/servers"), ("POST", "/api/logout")])
        create, logout = recorded
        self.assertEqual(create["body"], '{"kind":null,"name":"Club"}')
        headers = dict(create["headers"])
        self.assertEqual((headers["Origin"], headers["Cookie"], headers["Content-Type"]),
                         (self.base, f"chat_session={token}", "application/json"))
        self.assertEqual(logout["body_size"], 0)

    async def test_faults_answer_for_a_number_of_requests_then_stop(self):
        await self.control("POST", "/_test/faults", {"path": "/api/me", "count": 2, "status": 500,
                                                     "json": {"error": "down for a moment"}})
        answers = [await self.api("GET", "/api/me") for _ in range(3)]
        self.assertEqual(answers, [(500, {"error": "down for a moment"})] * 2 + [(200, {"me": None})])

    async def test_a_fault_answer_may_set_several_cookies(self):
        cookies = [["Set-Cookie", "chat_session=first; Path=/"], ["Set-Cookie", "other=1"],
                   ["Set-Cookie", "chat_session=second; HttpOnly"]]
        await self.control("POST", "/_test/faults", {"path": "/api/guest", "status": 200, "headers": cookies,
                                                     "json": {"me": {"id": 1, "name": "G"}}})
        async with self.http.post(self.base + "/api/guest", json={"color": 0, "name": "G"},
                                  headers={"Origin": self.base}) as r:
            self.assertEqual(r.headers.getall("Set-Cookie"), [value for _, value in cookies])
            self.assertEqual(r.content_type, "application/json")
        await self.refused("POST", "/_test/faults", None, {"path": "/api/me", "headers": [["Set-Cookie"]]}, 400,
                           "fault headers must be an object or a list of [name, value] pairs")

    async def test_fault_kinds(self):
        cases = [({"status": 200, "body": ""}, (200, None)),
                 ({"status": 200, "body": "not json"}, (200, None)),
                 ({"status": 404, "body": "<html>"}, (404, None)),
                 ({"method": "POST", "status": 500}, (200, {"me": None}))]
        for fault, expect in cases:
            with self.subTest(fault=fault):
                await self.control("POST", "/_test/faults", {"path": "/api/me", **fault})
                self.assertEqual(await self.api("GET", "/api/me"), expect)
                await self.control("DELETE", "/_test/faults")

    async def test_dropped_and_delayed_answers(self):
        await self.control("POST", "/_test/faults", {"path": "/api/geo", "drop": True})
        with self.assertRaises(aiohttp.ClientError):
            await self.api("GET", "/api/geo")
        await self.control("POST", "/_test/faults", {"path": "/api/geo", "delay_ms": 400})
        started = time.monotonic()
        self.assertEqual(await self.api("GET", "/api/geo"), (200, {"country": "US"}))
        self.assertGreaterEqual(time.monotonic() - started, 0.35)

    async def test_live_handshake_can_be_refused_and_connections_closed_or_fed(self):
        ann, token = await self.person("Ann")
        await self.control("POST", "/_test/faults", {"path": "/ws", "status": 503})
        with self.assertRaises(aiohttp.WSServerHandshakeError) as refused:
            await self.live(token)
        self.assertEqual(refused.exception.status, 503)
        ws = await self.live(token)
        pushed = await self.control("POST", "/_test/live/push", {"user": ann, "event": {"t": "toast", "text": "hi"}})
        self.assertEqual(pushed, {"sent": 1})
        self.assertEqual(await self.next_frame(ws), {"t": "toast", "text": "hi"})
        await self.control("POST", "/_test/live/push", {"user": ann, "text": "not json"})
        self.assertEqual((await ws.receive(timeout=5)).data, "not json")
        self.assertEqual(await self.control("POST", "/_test/live/close", {"user": ann, "code": 1011}), {"closed": 1})
        closing = await ws.receive(timeout=5)
        self.assertEqual((closing.type, closing.data), (aiohttp.WSMsgType.CLOSE, 1011))

    async def test_update_manifest_and_download(self):
        self.assertEqual((await self.api("GET", "/quorb-chat.json"))[0], 404)
        program = b"new program bytes"
        manifest = {"build": "2026.11.01-0900", "url": "/downloads/quorb-chat-2026.11.01",
                    "sha256": hashlib.sha256(program).hexdigest(), "size": len(program)}
        await self.control("POST", "/_test/update", {
            "manifest": manifest, "downloads": {manifest["url"]: base64.b64encode(program).decode()}})
        self.assertEqual(await self.api("GET", "/quorb-chat.json"), (200, manifest))
        async with self.http.get(self.base + manifest["url"]) as r:
            self.assertEqual((r.status, await r.read()), (200, program))
        await self.control("POST", "/_test/update", {"manifest": "{broken"})
        async with self.http.get(self.base + "/quorb-chat.json") as r:
            self.assertEqual(await r.text(), "{broken")

    async def test_an_update_file_at_the_root_wins_over_the_call_page(self):
        await self.control("POST", "/_test/update", {"manifest": {"build": "9", "url": "/", "sha256": "", "size": 3},
                                                     "downloads": {"/": base64.b64encode(b"new").decode()}})
        async with self.http.get(self.base + "/") as r:
            self.assertEqual((r.status, await r.read()), (200, b"new"))
        await self.control("POST", "/_test/reset")
        async with self.http.get(self.base + "/") as r:
            self.assertIn("window.QUORBCtl", await r.text())

    async def test_empty_call_groups_go_away_after_five_minutes(self):
        ann, token = await self.person("Ann")
        ws = await self.live(token)
        server = (await self.ok("POST", "/api/servers", token, {"kind": "call", "name": "Call"}))["server"]
        await self.control("POST", "/_test/clock", {"advance_ms": 4 * 60_000})
        self.assertEqual(len((await self.control("GET", "/_test/state"))["servers"]), 1)
        await self.control("POST", "/_test/clock", {"advance_ms": 61_000})
        self.assertEqual((await self.wait_for(ws, "server_delete"))["server"], server["id"])


class WithoutControlTests(ServiceCase):
    server_args = ()

    async def test_control_is_absent_unless_asked_for(self):
        status, _ = await self.api("POST", "/_test/reset")
        self.assertEqual(status, 404)


DEMO_SIGN_IN = """
import json, os, urllib.request
base = os.environ["QUORB_SERVER"]
body = json.dumps({"email": "maya@example.com", "password": "demo-password"}).encode()
request = urllib.request.Request(base + "/api/login", body, {"Content-Type": "application/json"})
print(json.load(urllib.request.urlopen(request))["me"]["name"], os.path.isdir(os.environ["APPDATA"]))
"""


class ProcessTests(unittest.TestCase):
    def test_local_run_gives_the_program_a_demo_service(self):
        done = subprocess.run([os.path.join(HERE, "local-run"), PYTHON, "-c", DEMO_SIGN_IN],
                              capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b"Maya Cohen True\n"), done.stderr)

    def test_one_line_then_it_stops_by_itself(self):
        standin = StandIn(lifetime=1)
        try:
            self.assertRegex(standin.first_line, r"^listening on http://127\.0\.0\.1:\d+\n$")
            self.assertEqual(standin.process.wait(timeout=10), 0)
            self.assertEqual(standin.process.stdout.read(), b"")
        finally:
            standin.stop()

    def test_open_live_connections_do_not_hold_up_the_end(self):
        standin = StandIn("--test-control", lifetime=2)

        async def hold_a_connection():
            async with aiohttp.ClientSession() as http:
                async with http.post(standin.base + "/_test/users", json={"name": "A"}) as r:
                    token = (await r.json())["token"]
                ws = await http.ws_connect(standin.base.replace("http", "ws") + "/ws",
                                           headers={"Cookie": f"chat_session={token}", "Origin": standin.base})
                while (await ws.receive(timeout=10)).type == aiohttp.WSMsgType.TEXT:
                    pass
                return ws.close_code
        try:
            started = time.monotonic()
            self.assertEqual(asyncio.run(hold_a_connection()), 1001)
            self.assertEqual(standin.process.wait(timeout=10), 0)
            self.assertLess(time.monotonic() - started, 8)
        finally:
            standin.stop()

    def test_it_listens_on_loopback_only(self):
        standin = StandIn(lifetime=10)
        try:
            listening = []
            for table in ("/proc/net/tcp", "/proc/net/tcp6"):
                with open(table) as rows:
                    for row in list(rows)[1:]:
                        local, state = row.split()[1], row.split()[3]
                        address, port = local.split(":")
                        if state == "0A" and int(port, 16) == standin.port:  # 0A: LISTEN
                            listening.append(address)
            self.assertEqual(listening, ["0100007F"])  # 127.0.0.1, nothing on IPv6
        finally:
            standin.stop()

if __name__ == "__main__":
    unittest.main()
