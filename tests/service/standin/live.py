"""The live session at /ws: cookie handshake, "ready" first, typing relay, keep-alive."""

from __future__ import annotations

import asyncio
import json

from aiohttp import WSMsgType, web

from .http_util import session_token
from .hub import Connection, Hub
from .store import Store

routes = web.RouteTableDef()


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
    ws = web.WebSocketResponse(heartbeat=None, max_msg_size=1 << 20)
    await ws.prepare(request)
    conn = hub.add(user.id, token, ws)
    hub.send([conn], hub.ready_json(user.id))
    writer = asyncio.create_task(drain(conn))
    try:
        async for message in ws:
            if message.type == WSMsgType.TEXT:
                hub.recorder.frame("in", conn.id, conn.user_id, message.data)
                received(store, hub, conn, message.data)
            elif message.type == WSMsgType.ERROR:
                break
    finally:
        hub.remove(conn)
        conn.queue.put_nowait(1000)
        await writer
    return ws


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
    while True:
        item = await conn.queue.get()
        if isinstance(item, int):
            if not conn.ws.closed:
                await conn.ws.close(code=item)
            return
        if conn.ws.closed:
            continue
        try:
            await conn.ws.send_str(item)
        except (ConnectionError, RuntimeError):
            pass
