"""Starts the stand-in for its own tests and talks to it the way the desktop client does."""

from __future__ import annotations

import asyncio
import io
import json
import os
import re
import select
import subprocess
import time
import unittest
from typing import Optional

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "server.py")
PYTHON = "/usr/bin/python3"
LINE = re.compile(r"^listening on (http://127\.0\.0\.1:(\d+)(?:/\S*)?)\n$")


class StandIn:
    """One server process; it also stops by itself when its lifetime ends."""

    def __init__(self, *extra: str, lifetime: float = 120) -> None:
        self.process = subprocess.Popen(
            [PYTHON, SERVER, "--port", "0", "--lifetime", str(lifetime), *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.process.stdout], [], [], 15)
        if not ready:
            self.stop()
            raise RuntimeError("the stand-in did not start")
        self.first_line = self.process.stdout.readline().decode()
        match = LINE.match(self.first_line)
        if not match:
            self.stop()
            raise RuntimeError(f"unexpected first line {self.first_line!r}")
        self.base = match.group(1)
        self.port = int(match.group(2))

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for stream in (self.process.stdout, self.process.stderr):
            if stream:
                stream.close()


class ServiceCase(unittest.IsolatedAsyncioTestCase):
    """A test class shares one server; every test starts from an empty state."""

    server_args: tuple = ("--test-control",)
    standin: StandIn

    @classmethod
    def setUpClass(cls) -> None:
        cls.standin = StandIn(*cls.server_args)

    @classmethod
    def tearDownClass(cls) -> None:
        cls.standin.stop()

    async def asyncSetUp(self) -> None:
        # Like the desktop client: no cookie jar, the session goes in an explicit header.
        self.http = aiohttp.ClientSession(cookie_jar=aiohttp.DummyCookieJar())
        self.sockets: list[aiohttp.ClientWebSocketResponse] = []
        if "--test-control" in self.server_args:
            await self.control("POST", "/_test/reset")

    async def asyncTearDown(self) -> None:
        for ws in self.sockets:
            await ws.close()
        await self.http.close()

    @property
    def base(self) -> str:
        return self.standin.base

    def headers(self, token: Optional[str], body: bool) -> dict:
        headers = {"Origin": self.base}
        if token:
            headers["Cookie"] = f"chat_session={token}"
        if body:
            headers["Content-Type"] = "application/json"
        return headers

    async def api(self, method: str, path: str, token: Optional[str] = None, body=None,
                  raw: Optional[bytes] = None) -> tuple[int, object]:
        """One API call; gives the status and the parsed JSON answer (None when not JSON)."""
        data = raw if raw is not None else (
            None if body is None else json.dumps(body, separators=(",", ":"), sort_keys=True))
        headers = self.headers(token, body is not None)
        # aiohttp would name a type for any POST; the client names one only for a JSON body.
        skip = () if body is not None else ("Content-Type",)
        async with self.http.request(method, self.base + path, data=data, headers=headers,
                                     allow_redirects=False, skip_auto_headers=skip) as response:
            text = await response.text()
            try:
                return response.status, json.loads(text)
            except json.JSONDecodeError:
                return response.status, None

    async def upload(self, token: Optional[str], name_query: str, content: bytes) -> tuple[int, object]:
        """As the client sends a file: raw bytes with Content-Length, no Content-Type."""
        headers = self.headers(token, False)
        async with self.http.post(f"{self.base}/api/upload?name={name_query}", data=io.BytesIO(content),
                                  headers=headers, skip_auto_headers=["Content-Type"]) as r:
            return r.status, await r.json()

    async def ok(self, method: str, path: str, token: Optional[str] = None, body=None):
        status, answer = await self.api(method, path, token, body)
        self.assertEqual(status, 200, f"{method} {path}: {answer}")
        return answer

    async def refused(self, method: str, path: str, token: Optional[str], body, status: int, text: str):
        got_status, answer = await self.api(method, path, token, body)
        self.assertEqual((got_status, answer), (status, {"error": text}), f"{method} {path}")

    async def control(self, method: str, path: str, body=None):
        return await self.ok(method, path, None, body)

    async def person(self, name: str, **fields) -> tuple[int, str]:
        """A seeded person: their id and a session token."""
        answer = await self.control("POST", "/_test/users", {"name": name, **fields})
        return answer["user"]["id"], answer["token"]

    async def group(self, owner: int, members=(), **fields) -> dict:
        answer = await self.control("POST", "/_test/servers",
                                    {"owner": owner, "name": "Group", "members": list(members), **fields})
        return answer["server"]

    @staticmethod
    def text_channel(server: dict) -> int:
        return next(c["id"] for c in server["channels"] if c["kind"] == "text")

    async def live(self, token: Optional[str]) -> aiohttp.ClientWebSocketResponse:
        """An open live session whose "ready" frame has been read and checked."""
        ws = await self.http.ws_connect(self.base.replace("http://", "ws://") + "/ws",
                                        headers=self.headers(token, False))
        self.sockets.append(ws)
        ready = await self.next_frame(ws)
        self.assertEqual(ready["t"], "ready")
        ws.ready = ready
        return ws

    async def next_frame(self, ws, timeout: float = 5) -> dict:
        message = await asyncio.wait_for(ws.receive(), timeout)
        self.assertEqual(message.type, aiohttp.WSMsgType.TEXT, f"got {message}")
        return json.loads(message.data)

    async def wait_for(self, ws, kind: str, timeout: float = 5, where=None) -> dict:
        """The next frame of a kind (that also passes `where`), skipping others."""
        deadline = time.monotonic() + timeout
        while True:
            frame = await self.next_frame(ws, max(0.05, deadline - time.monotonic()))
            if frame.get("t") == kind and (where is None or where(frame)):
                return frame

    async def no_frame(self, ws, kind: str, wait: float = 0.3) -> None:
        try:
            frame = await self.wait_for(ws, kind, wait)
        except asyncio.TimeoutError:
            return
        self.fail(f"unexpected {kind} frame {frame}")

