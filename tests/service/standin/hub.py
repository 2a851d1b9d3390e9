"""Open live connections, and every broadcast the service makes through them."""

from __future__ import annotations

import asyncio
import base64
import json
from dataclasses import dataclass, field
from typing import Iterable, Optional

from aiohttp import web

from . import model, shape
from .recorder import Recorder
from .store import Store


def dumps(value) -> str:
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


@dataclass
class Connection:
    id: int
    user_id: int
    token: str
    ws: web.WebSocketResponse
    # Frames waiting for the connection's writer; a close code ends it. Keeps broadcasts in order
    # while the handlers that make them stay synchronous.
    queue: asyncio.Queue = field(default_factory=asyncio.Queue)


class Hub:
    def __init__(self, store: Store, recorder: Recorder) -> None:
        self.store = store
        self.recorder = recorder
        self.connections: dict[int, Connection] = {}
        self.next_connection = 1

    # records as the client reads them

    def online(self, user_id: int) -> bool:
        return any(c.user_id == user_id for c in self.connections.values())

    def user_json(self, user_id: int) -> Optional[dict]:
        user = self.store.users.get(user_id)
        return model.user_record(user, self.online(user_id)) if user else None

    def users_json(self, user_ids: Iterable[int]) -> list[dict]:
        out = []
        for uid in dict.fromkeys(user_ids):
            record = self.user_json(uid)
            if record:
                out.append(record)
        return out

    def group_json(self, group: model.Group) -> dict:
        return model.group_record(group, self.store.group_channels(group))

    def dm_json(self, dm: model.Dm) -> dict:
        return model.dm_record(dm, self.store.last_message_id(dm.id))

    def message_json(self, message: model.Message) -> dict:
        original = self.store.messages.get(message.reply_to) if message.reply_to is not None else None
        return model.message_record(message, self.store.uploads, original)

    def ready_json(self, user_id: int) -> dict:
        store = self.store
        groups = store.user_groups(user_id)
        dms = store.user_dms(user_id)
        channel_ids = [c for g in groups for c in g.channels] + [d.id for d in dms]
        reads = {str(c): store.reads[(user_id, c)] for c in channel_ids if (user_id, c) in store.reads}
        unread = {}
        for cid in channel_ids:
            count = store.unread_count(user_id, cid)
            if count:
                unread[str(cid)] = count
        voice = {str(c): list(store.voice[c]) for c in channel_ids if store.voice.get(c)}
        return {
            "t": "ready",
            "me": user_id,
            "users": self.users_json(store.known_users(user_id)),
            "servers": [self.group_json(g) for g in groups],
            "dms": [self.dm_json(d) for d in dms],
            "reads": reads,
            "unread": unread,
            "voice": voice,
        }

    # connections

    def add(self, user_id: int, token: str, ws: web.WebSocketResponse) -> Connection:
        conn = Connection(self.next_connection, user_id, token, ws)
        self.next_connection += 1
        first = not self.online(user_id)
        self.connections[conn.id] = conn
        if first:
            self.presence(user_id, True)
        return conn

    def remove(self, conn: Connection) -> None:
        if self.connections.pop(conn.id, None) is None:
            return
        if not self.online(conn.user_id):
            self.presence(conn.user_id, False)

    def of_users(self, user_ids: Iterable[int]) -> list[Connection]:
        wanted = set(user_ids)
        return [c for c in self.connections.values() if c.user_id in wanted]

    def of_tokens(self, tokens: Iterable[str]) -> list[Connection]:
        wanted = set(tokens)
        return [c for c in self.connections.values() if c.token in wanted]

    def send(self, conns: Iterable[Connection], event) -> int:
        """Queues one event to each connection, in order; gives how many it went to. A text
        goes as it is; an event has its records put in the configured wire form."""
        text = event if isinstance(event, str) else dumps(shape.event(event, self.store.settings))
        count = 0
        for conn in list(conns):
            if conn.ws.closed:
                continue
            self.recorder.frame("out", conn.id, conn.user_id, text)
            conn.queue.put_nowait(text)
            count += 1
        return count

    def send_frame(self, conns: Iterable[Connection], kind: str, data: bytes) -> int:
        """Queues a binary, ping or pong frame; gives how many connections it went to."""
        count = 0
        for conn in list(conns):
            if conn.ws.closed:
                continue
            self.recorder.frame("out", conn.id, conn.user_id, base64.b64encode(data).decode(), opcode=kind)
            conn.queue.put_nowait((kind, data))
            count += 1
        return count

    def to_users(self, user_ids: Iterable[int], event) -> int:
        return self.send(self.of_users(user_ids), event)

    def close(self, conns: Iterable[Connection], code: int = 1000) -> int:
        """Closes connections after the frames already queued to them."""
        count = 0
        for conn in list(conns):
            conn.queue.put_nowait(code)
            count += 1
        return count

    # broadcasts

    def presence(self, user_id: int, online: bool) -> None:
        others = [u for u in self.store.watchers_of(user_id) if u != user_id]
        self.to_users(others, {"t": "presence", "user": user_id, "online": online})

    def user_changed(self, user_id: int) -> None:
        record = self.user_json(user_id)
        if record:
            self.to_users(self.store.watchers_of(user_id), {"t": "user", "user": record})

    def introduce(self, receivers: Iterable[int], user_ids: Iterable[int]) -> None:
        records = self.users_json(user_ids)
        if records:
            self.to_users(receivers, {"t": "users", "users": records})

    def group_changed(self, group: model.Group, extra_receivers: Iterable[int] = ()) -> None:
        receivers = list(group.members) + list(extra_receivers)
        self.to_users(receivers, {"t": "server", "server": self.group_json(group)})

    def group_gone(self, group_id: int, user_ids: Iterable[int]) -> None:
        self.to_users(user_ids, {"t": "server_delete", "server": group_id})

    def message_created(self, message: model.Message) -> None:
        event = {
            "t": "message",
            "message": self.message_json(message),
            "author": self.user_json(message.author_id),
        }
        self.to_users(self.store.channel_audience(message.channel_id), event)

    def message_updated(self, message: model.Message) -> None:
        self.to_users(self.store.channel_audience(message.channel_id),
                      {"t": "message_update", "message": self.message_json(message)})

    def message_deleted(self, channel_id: int, message_id: int) -> None:
        self.to_users(self.store.channel_audience(channel_id),
                      {"t": "message_delete", "channel": channel_id, "id": message_id})

    def voice_changed(self, channel_id: int) -> None:
        members = list(self.store.voice.get(channel_id, []))
        self.to_users(self.store.channel_audience(channel_id),
                      {"t": "voice", "channel": channel_id, "members": members})
