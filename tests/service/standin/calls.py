"""Calls: the hand-off into the browser, the call page, its participant connection, and the
voice participant lists the live session reports."""

from __future__ import annotations

import asyncio
import json
import os
from dataclasses import dataclass, field
from typing import Optional

from aiohttp import WSMsgType, web

from .http_util import current_user, set_session_cookie
from .hub import Hub, dumps
from .model import User
from .store import Store

PAGE = os.path.join(os.path.dirname(__file__), "call_page.html")

routes = web.RouteTableDef()


@dataclass
class CallConnection:
    id: int
    user_id: int
    channel_id: int
    ws: web.WebSocketResponse
    state: dict = field(default_factory=dict)
    queue: asyncio.Queue = field(default_factory=asyncio.Queue)


class Calls:
    def __init__(self, store: Store, hub: Hub) -> None:
        self.store = store
        self.hub = hub
        self.connections: dict[int, CallConnection] = {}
        self.next_id = 1

    def may_join(self, user: User, channel_id: int) -> bool:
        if channel_id in self.store.dms:
            return user.id in self.store.dms[channel_id].users
        channel = self.store.channels.get(channel_id)
        return bool(channel and channel.kind == "voice" and user.id in self.store.channel_audience(channel_id))

    def set_participants(self, channel_id: int, members: list[dict]) -> None:
        if members:
            self.store.voice[channel_id] = members
        else:
            self.store.voice.pop(channel_id, None)
        self.hub.voice_changed(channel_id)
        for conn in self.connections.values():
            if conn.channel_id == channel_id:
                conn.queue.put_nowait(dumps({"t": "voice", "members": members}))

    def joined(self, user: User, channel_id: int, ws: web.WebSocketResponse) -> CallConnection:
        # One call per person: joining elsewhere leaves the call they were in.
        self.end(user=user.id, reason="you joined voice somewhere else")
        conn = CallConnection(self.next_id, user.id, channel_id, ws)
        self.next_id += 1
        self.connections[conn.id] = conn
        members = [m for m in self.store.voice.get(channel_id, []) if m.get("user") != user.id]
        members.append({"user": user.id, "since": self.store.clock.now_ms()})
        self.set_participants(channel_id, members)
        return conn

    def left(self, conn: CallConnection) -> None:
        if self.connections.pop(conn.id, None) is None:
            return
        if conn.channel_id not in self.store.channels:
            return
        members = [m for m in self.store.voice.get(conn.channel_id, []) if m.get("user") != conn.user_id]
        self.set_participants(conn.channel_id, members)

    def end(self, channel: Optional[int] = None, user: Optional[int] = None, reason: str = "") -> int:
        """Ends the matching call pages; their participants leave when the pages are gone."""
        count = 0
        for conn in list(self.connections.values()):
            if (channel is None or conn.channel_id == channel) and (user is None or conn.user_id == user):
                conn.queue.put_nowait(dumps({"t": "end", "reason": reason}))
                conn.queue.put_nowait(None)
                self.left(conn)
                count += 1
        return count

    def describe(self) -> list[dict]:
        return [{"id": c.id, "user": c.user_id, "channel": c.channel_id, "state": c.state}
                for c in self.connections.values()]

    def sweep(self) -> None:
        """Calls-only groups go away once their call has been empty for a while."""
        now = self.store.clock.now_ms()
        for group in list(self.store.groups.values()):
            if group.special != "call":
                continue
            if any(self.store.voice.get(c) for c in group.channels):
                group.empty_since_ms = None
            elif group.empty_since_ms is None:
                group.empty_since_ms = now
            elif now - group.empty_since_ms >= self.store.settings.call_group_idle_ms:
                members = list(group.members)
                self.store.remove_group(group)
                self.hub.group_gone(group.id, members)


async def sweeper(app: web.Application) -> None:
    while True:
        await asyncio.sleep(1)
        app["calls"].sweep()


def safe_target(to: str) -> str:
    """Only paths on this site: anything else would make the hand-off an open redirect."""
    if not to.startswith("/") or to.startswith("//") or "\\" in to:
        return "/"
    return to


@routes.get("/api/handoff/{token}")
async def handoff(request: web.Request) -> web.Response:
    store: Store = request.app["store"]
    session = store.take_handoff(request.match_info["token"])
    if session is None:
        return web.Response(status=403, text="This call link has expired.", content_type="text/plain")
    # The target is a path of the service's own site, which lives below the base path.
    response = web.HTTPFound(store.base_path + safe_target(request.query.get("to", "/")))
    set_session_cookie(response, session)
    raise response


@routes.get("/")
async def page(request: web.Request) -> web.Response:
    with open(PAGE, encoding="utf-8") as source:
        return web.Response(text=source.read(), content_type="text/html", charset="utf-8")


@routes.get("/ws/call")
async def call_socket(request: web.Request) -> web.StreamResponse:
    store: Store = request.app["store"]
    calls: Calls = request.app["calls"]
    user = current_user(request, store)
    if user is None or user.must_verify:
        return web.Response(status=401, text="sign in first")
    channel_text = request.query.get("channel", "")
    if not channel_text.isdigit() or not calls.may_join(user, int(channel_text)):
        return web.Response(status=403, text="you can't join that voice channel")
    ws = web.WebSocketResponse(heartbeat=None)
    await ws.prepare(request)
    conn = calls.joined(user, int(channel_text), ws)
    recorder = request.app["recorder"]
    writer = asyncio.create_task(drain(conn, recorder))
    try:
        async for message in ws:
            if message.type != WSMsgType.TEXT:
                continue
            recorder.frame("in", conn.id, conn.user_id, message.data, kind="call")
            try:
                value = json.loads(message.data)
            except json.JSONDecodeError:
                continue
            if isinstance(value, dict) and value.get("t") == "state":
                conn.state = {k: v for k, v in value.items() if k != "t"}
    finally:
        calls.left(conn)
        conn.queue.put_nowait(None)
        await writer
    return ws


async def drain(conn: CallConnection, recorder) -> None:
    while True:
        text = await conn.queue.get()
        if text is None or conn.ws.closed:
            break
        recorder.frame("out", conn.id, conn.user_id, text, kind="call")
        try:
            await conn.ws.send_str(text)
        except (ConnectionError, RuntimeError):
            break
    if not conn.ws.closed:
        await conn.ws.close()

