"""Strict mode: requests of a form the desktop client must never send are refused."""

import io
import json
import unittest
from typing import Optional

import aiohttp

from harness import ServiceCase, StandIn


class StrictTests(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.ann, self.token = await self.person("Ann")
        self.server = await self.group(self.ann)
        self.channel = self.text_channel(self.server)

    async def send(self, method: str, path: str, headers: dict, data: Optional[bytes] = None,
                   skip=("Content-Type",)) -> tuple[int, object]:
        """A request with exactly these headers (aiohttp adds only Host, Accept and the like)."""
        async with self.http.request(method, self.base + path, data=data, headers=headers,
                                     skip_auto_headers=skip, allow_redirects=False) as r:
            try:
                return r.status, await r.json(content_type=None)
            except json.JSONDecodeError:
                return r.status, None

    def client_headers(self, body: bool, token: bool = True) -> dict:
        return self.headers(self.token if token else None, body)

    async def test_origin_must_name_the_base_address(self):
        port = self.standin.port
        cases = [
            ("missing", None),
            ("another site", "http://elsewhere.example"),
            ("localhost for 127.0.0.1", f"http://localhost:{port}"),
            ("with a trailing slash", self.base + "/"),
            ("https", f"https://127.0.0.1:{port}"),
        ]
        requests = [("GET", "/api/me", None), ("GET", "/api/geo", None),
                    ("POST", "/api/servers", b'{"kind":null,"name":"x"}')]
        for case, origin in cases:
            for method, path, data in requests:
                with self.subTest(case, path=path):
                    headers = self.client_headers(data is not None)
                    headers.pop("Origin")
                    if origin:
                        headers["Origin"] = origin
                    self.assertEqual(await self.send(method, path, headers, data),
                                     (403, {"error": f"requests must come from {self.base}"}))
        # The Host header is not what the origin is compared with.
        headers = dict(self.client_headers(False), Host="elsewhere.example", Origin="http://elsewhere.example")
        self.assertEqual((await self.send("GET", "/api/me", headers))[0], 403)
        self.assertEqual(await self.send("GET", "/api/me", self.client_headers(False)),
                         (200, {"me": (await self.ok("GET", "/api/me", self.token))["me"]}))

    async def test_both_socket_handshakes_need_the_origin(self):
        voice = next(c["id"] for c in self.server["channels"] if c["kind"] == "voice")
        ws_base = self.base.replace("http://", "ws://")
        for path in ("/ws", f"/ws/call?channel={voice}"):
            for origin in (None, "http://elsewhere.example"):
                with self.subTest(path=path, origin=origin):
                    headers = {"Cookie": f"chat_session={self.token}"}
                    if origin:
                        headers["Origin"] = origin
                    with self.assertRaises(aiohttp.WSServerHandshakeError) as refused:
                        await self.http.ws_connect(ws_base + path, headers=headers)
                    self.assertEqual(refused.exception.status, 403)
            with self.subTest(path=path, origin="base"):
                ws = await self.http.ws_connect(ws_base + path, headers=self.client_headers(False))
                self.sockets.append(ws)
        refusals = (await self.control("GET", "/_test/requests?refused=1"))["requests"]
        self.assertEqual([(r["path"], r["status"]) for r in refusals],
                         [("/ws", 403)] * 2 + [("/ws/call", 403)] * 2)

    async def test_pages_files_and_the_hand_off_need_no_origin(self):
        handoff = (await self.ok("POST", "/api/handoff", self.token))["token"]
        for path, status in [("/", 200), (f"/api/handoff/{handoff}?to=/", 302), ("/quorb-chat.json", 404)]:
            with self.subTest(path=path):
                self.assertEqual((await self.send("GET", path, {}))[0], status)

    async def test_content_type_follows_the_body(self):
        c = self.channel
        body = b'{"attachments":[],"content":"hi","reply_to":null}'
        json_type = {"Content-Type": "application/json"}
        cases = [
            ("type on a bodiless GET", "GET", "/api/me", None, json_type,
             400, "a request without a body carries no Content-Type"),
            ("type on a bodiless POST", "POST", "/api/logout", None, {"Content-Type": "application/octet-stream"},
             400, "a request without a body carries no Content-Type"),
            ("body where none is taken", "POST", f"/api/servers/{self.server['id']}/invite", b"{}", json_type,
             400, "this request takes no body"),
            ("JSON without a type", "POST", f"/api/channels/{c}/messages", body, {},
             415, "send the body as application/json"),
            ("JSON as text", "POST", f"/api/channels/{c}/messages", body, {"Content-Type": "text/plain"},
             415, "send the body as application/json"),
            ("no body where JSON is needed", "POST", f"/api/channels/{c}/read", None, {},
             400, "this request needs a JSON body"),
            ("not JSON", "POST", f"/api/channels/{c}/messages", b"content=hi", json_type,
             400, "the request body is not JSON"),
            ("not an object", "POST", f"/api/channels/{c}/messages", b"[1]", json_type,
             400, "the request body must be a JSON object"),
        ]
        for case, method, path, data, extra, status, text in cases:
            with self.subTest(case):
                headers = {**self.client_headers(False), **extra}
                self.assertEqual(await self.send(method, path, headers, data), (status, {"error": text}))
        headers = {**self.client_headers(False), "Content-Type": "application/json; charset=utf-8"}
        self.assertEqual((await self.send("POST", f"/api/channels/{c}/messages", headers, body))[0], 200)

    async def test_uploads_are_raw_bytes_with_a_length(self):
        async def chunks():
            yield b"part one "
            yield b"part two"

        form = aiohttp.FormData()
        form.add_field("file", b"bytes", filename="a.txt")
        cases = [
            ("with a type", {"Content-Type": "application/octet-stream"}, b"bytes", 415,
             "an upload is the file's raw bytes, without a Content-Type"),
            ("multipart", {}, form, 415, "an upload is the file's raw bytes, without a Content-Type"),
            ("chunked", {}, chunks(), 411, "an upload needs a Content-Length"),
        ]
        for case, extra, data, status, text in cases:
            with self.subTest(case):
                headers = {**self.client_headers(False), **extra}
                skip = () if case == "multipart" else ("Content-Type",)
                self.assertEqual(await self.send("POST", "/api/upload?name=a.txt", headers, data, skip),
                                 (status, {"error": text}))
        status, attachment = await self.send("POST", "/api/upload?name=a.txt", self.client_headers(False),
                                             io.BytesIO(b"bytes"))
        self.assertEqual((status, attachment["size"]), (200, 5))

    async def test_bodies_carry_exactly_the_clients_members(self):
        c, g = self.channel, self.server["id"]
        cases = [
            ("guest without colour", "POST", "/api/guest", {"name": "x"}, "missing color"),
            ("sign-up without username", "POST", "/api/signup",
             {"email": "a@example.com", "keep_guest": False, "lang": "en", "name": "A", "password": "long enough"},
             "missing username"),
            ("login with a stray member", "POST", "/api/login",
             {"email": "a@example.com", "keep_guest": False, "password": "long enough", "remember": True,
              "username": "a@example.com"}, "unexpected remember"),
            ("message without reply_to", "POST", f"/api/channels/{c}/messages",
             {"attachments": [], "content": "hi"}, "missing reply_to"),
            ("read mark by another name", "POST", f"/api/channels/{c}/read", {"id": 1},
             "missing last_id; unexpected id"),
            ("rename and topic at once", "PATCH", f"/api/channels/{c}", {"name": "a", "topic": "b"},
             "unexpected topic"),
            ("profile without colour", "PATCH", "/api/me", {"name": "Ann"}, "missing color"),
            ("group settings with a stray member", "PATCH", f"/api/servers/{g}",
             {"color": 1, "name": "G", "topic": "x"}, "unexpected topic"),
            ("owner flag by another name", "POST", f"/api/servers/{g}/admins/{self.ann}", {"owner": True},
             "missing admin; unexpected owner"),
            ("conversation by handle", "POST", "/api/dms", {"handle": "bob"}, "missing user; unexpected handle"),
            ("edit with attachments", "PATCH", "/api/messages/1", {"attachments": [], "content": "x"},
             "unexpected attachments"),
        ]
        for case, method, path, body, text in cases:
            with self.subTest(case):
                token = None if path in ("/api/guest", "/api/signup", "/api/login") else self.token
                await self.refused(method, path, token, body, 400,
                                   f"the request body has the wrong fields: {text}")

    async def test_every_form_the_client_sends_is_taken(self):
        bob, bob_token = await self.person("Bob")
        c, g = self.channel, self.server["id"]
        cases = [
            ("POST", "/api/guest", None, {"color": 3, "name": "Guest"}),
            ("POST", "/api/signup", None, {"email": "a@example.com", "keep_guest": False, "lang": "he",
                                           "name": "A", "password": "long enough", "username": "a@example.com"}),
            ("POST", "/api/login", None, {"email": "a@example.com", "keep_guest": True, "password": "long enough",
                                          "username": "a@example.com"}),
            ("PATCH", "/api/me", self.token, {"color": 2, "name": "Ann"}),
            ("PATCH", "/api/me", self.token, {"color": 2, "handle": "annie", "name": "Ann"}),
            ("POST", f"/api/channels/{c}/messages", self.token, {"attachments": [], "content": "hi", "reply_to": None}),
            ("POST", f"/api/channels/{c}/messages", self.token, {"content": "Join my group"}),
            ("PATCH", f"/api/channels/{c}", self.token, {"topic": "news"}),
            ("PATCH", f"/api/channels/{c}", self.token, {"name": "news"}),
            ("PATCH", f"/api/servers/{g}", self.token, {"color": 1, "name": "G"}),
            ("POST", "/api/servers", self.token, {"kind": None, "name": "New"}),
            ("POST", "/api/servers", self.token, {"name": "desktop probe"}),
            ("POST", "/api/dms", self.token, {"user": bob}),
            ("POST", f"/api/servers/{g}/invite", self.token, None),
            ("POST", "/api/handoff", bob_token, None),
            ("GET", "/api/users/search?q=a+b%26c", self.token, None),
        ]
        for method, path, token, body in cases:
            with self.subTest(method=method, path=path, body=body):
                await self.ok(method, path, token, body)

    async def test_sign_in_requests_carry_no_cookie(self):
        forms = {"/api/guest": {"color": 0, "name": "G"},
                 "/api/signup": {"email": "b@example.com", "keep_guest": False, "lang": "en", "name": "B",
                                 "password": "long enough", "username": "b@example.com"},
                 "/api/login": {"email": "b@example.com", "keep_guest": False, "password": "long enough",
                                "username": "b@example.com"}}
        for path, body in forms.items():
            with self.subTest(path):
                await self.refused("POST", path, self.token, body, 400, "sign-in requests carry no session cookie")
        state = await self.control("GET", "/_test/state")
        self.assertEqual(len(state["users"]), 1)

    async def test_refusals_are_recorded_and_the_switch_turns_them_off(self):
        await self.control("POST", "/_test/config", {"strict": False})
        async with self.http.post(self.base + "/api/servers", json={"name": "loose", "extra": 1},
                                  headers={"Cookie": f"chat_session={self.token}"}) as r:
            self.assertEqual(r.status, 200)
        await self.control("POST", "/_test/reset")
        _, token = await self.person("Ann")
        await self.refused("POST", "/api/servers", token, {"extra": 1, "name": "x"}, 400,
                           "the request body has the wrong fields: unexpected extra")
        recorded = (await self.control("GET", "/_test/requests?refused=1"))["requests"]
        self.assertEqual([(r["path"], r["status"], r["error"]) for r in recorded],
                         [("/api/servers", 400, "the request body has the wrong fields: unexpected extra")])


class LenientTests(ServiceCase):
    server_args = ("--test-control", "--lenient")

    async def test_the_demo_run_takes_loose_requests(self):
        _, token = await self.person("Ann")
        async with self.http.post(self.base + "/api/servers", json={"name": "loose"},
                                  headers={"Cookie": f"chat_session={token}"}) as r:
            self.assertEqual(r.status, 200)
        # Another site is still refused for writes.
        async with self.http.post(self.base + "/api/servers", json={"name": "x"},
                                  headers={"Cookie": f"chat_session={token}", "Origin": "http://elsewhere"}) as r:
            self.assertEqual(r.status, 403)


class BasePathTests(ServiceCase):
    server_args = ("--test-control", "--base-path", "/chat")

    async def test_everything_lives_below_the_path(self):
        self.assertTrue(self.base.endswith("/chat"), self.base)
        _, token = await self.person("Ann")
        self.assertEqual((await self.ok("GET", "/api/me", token))["me"]["name"], "Ann")
        ws = await self.live(token)
        self.assertEqual(ws.ready["t"], "ready")
        host = self.base[: -len("/chat")]
        async with self.http.get(host + "/api/me", headers={"Origin": host}) as r:
            self.assertEqual(r.status, 404)
        # The client names its whole base address, path included, as its origin.
        async with self.http.get(self.base + "/api/me", headers={"Origin": host}) as r:
            self.assertEqual(r.status, 403)
        async with self.http.get(self.base + "/") as r:
            self.assertIn("window.QUORBCtl", await r.text())
        # The call page's hand-off lands on the page below the path.
        handoff = (await self.ok("POST", "/api/handoff", token))["token"]
        async with self.http.get(f"{self.base}/api/handoff/{handoff}?to=%2F%3Fappcall%3Dstandby",
                                 allow_redirects=False) as r:
            self.assertEqual((r.status, r.headers["Location"]), (302, "/chat/?appcall=standby"))


class BadBasePathTests(unittest.TestCase):
    def test_a_base_path_must_be_a_folder(self):
        for bad in ("chat", "/"):
            with self.subTest(bad=bad):
                with self.assertRaises(RuntimeError):
                    StandIn("--base-path", bad, lifetime=5)


if __name__ == "__main__":
    unittest.main()
