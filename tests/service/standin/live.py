"""The live session at /ws: cookie handshake, "ready" first, typing relay, keep-alive."""

from __future__ import annotations

import asyncio
import base64
import json

from aiohttp import WSMsgType, web

from .http_util import session_token
from .hub import Connection, Hub
from .store import Store

routes = web.RouteTableDef()
CLOSE_IDLE = 1001  # going away: the connection was idle too long


@routes.get("/ws")
async def live(request: web.Request) -> web.StreamResponse:
    store: Store = request.app["store"]
    hub: Hub = request.app["hub"]
    token = session_token(request)
    user = store.session_user(token)
    # Refused exactly when /api/me would answer signed out, so the client's re-check settles.
    if user is None:
        return web.json_response({"error": "sign in first"}, status=401)
    if user.must_verify:
        return web.json_response({"error": "verify your email first"}, status=403)
    # Pings are answered here, so that the client's answers to ours are seen and recorded.
    ws = web.WebSocketResponse(heartbeat=None, autoping=False, max_msg_size=1 << 20)
    await ws.prepare(request)
    conn = hub.add(user.id, token, ws)
    hub.send([conn], hub.ready_json(user.id))
    writer = asyncio.create_task(drain(conn))
    heard = asyncio.Event()
    watchdog = asyncio.create_task(watch(conn, store, heard))
    try:
        async for message in ws:
            heard.set()
            if message.type == WSMsgType.TEXT:
                hub.recorder.frame("in", conn.id, conn.user_id, message.data)
                received(store, hub, conn, message.data)
            elif message.type in (WSMsgType.PING, WSMsgType.PONG, WSMsgType.BINARY):
                opcode = {WSMsgType.PING: "ping", WSMsgType.PONG: "pong", WSMsgType.BINARY: "binary"}[message.type]
                hub.recorder.frame("in", conn.id, conn.user_id, b64(message.data), opcode=opcode)
                if message.type == WSMsgType.PING:
                    hub.send_frame([conn], "pong", message.data)
            elif message.type == WSMsgType.ERROR:
                break
    finally:
        watchdog.cancel()
        hub.remove(conn)
        conn.queue.put_nowait(1000)
        await writer
    return ws


def b64(data: bytes) -> str:
    return base64.b64encode(data).decode()


async def watch(conn: Connection, store: Store, heard: asyncio.Event) -> None:
    """Drops a connection that has sent nothing, not even a keep-alive, for the idle time."""
    loop = asyncio.get_running_loop()
    last = loop.time()
    while True:
        # Read each round, so that a test may change the idle time of open connections.
        idle = store.settings.live_idle_ms / 1000
        left = idle - (loop.time() - last) if idle > 0 else 0.5
        if left <= 0:
            conn.queue.put_nowait(CLOSE_IDLE)
            return
        try:
            await asyncio.wait_for(heard.wait(), min(left, 0.5))
            heard.clear()
            last = loop.time()
        except asyncio.TimeoutError:
            pass


def received(store: Store, hub: Hub, conn: Connection, text: str) -> None:
    try:
        frame = json.loads(text)
    except json.JSONDecodeError:
        return
    if not isinstance(frame, dict) or frame.get("t") != "typing":
        return  # {"t":"ping"} and anything unknown need no answer
    channel = frame.get("channel")
    if isinstance(channel, bool) or not isinstance(channel, int):
        return
    audience = store.channel_audience(channel)
    if conn.user_id not in audience:
        return
    others = [u for u in audience if u != conn.user_id]
    hub.to_users(others, {"t": "typing", "channel": channel, "user": conn.user_id})


async def drain(conn: Connection) -> None:
    """Writes the connection's queue in order: texts, (kind, bytes) frames, then a close code."""
    while True:
        item = await conn.queue.get()
        if isinstance(item, int):
            if not conn.ws.closed:
                await conn.ws.close(code=item, message=b"no keep-alive" if item == CLOSE_IDLE else b"")
            return
        if conn.ws.closed:
            continue
        try:
            if isinstance(item, str):
                await conn.ws.send_str(item)
            else:
                kind, data = item
                send = {"binary": conn.ws.send_bytes, "ping": conn.ws.ping, "pong": conn.ws.pong}[kind]
                await send(data)
        except (ConnectionError, RuntimeError):
            pass
