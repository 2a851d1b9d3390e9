"""The stand-in's whole state, in memory, with the queries and rules the handlers share.

Everything runs on one asyncio loop, so no locking is needed.
"""

from __future__ import annotations

import hashlib
import hmac
import os
import secrets
import tempfile
import time
from dataclasses import dataclass, replace
from typing import Iterable, Optional

from .model import Channel, Dm, Group, Message, Upload, User


class ApiError(Exception):
    """A refusal: answered as {"error": text} with the status."""

    def __init__(self, status: int, text: str):
        super().__init__(text)
        self.status = status
        self.text = text


class Clock:
    """Wall clock in ms with an offset tests can advance (code expiry, empty call groups)."""

    def __init__(self) -> None:
        self.offset_ms = 0

    def now_ms(self) -> int:
        return int(time.time() * 1000) + self.offset_ms


INVITE_ALPHABET = "abcdefghjkmnpqrstuvwxyz23456789"
BIG_ID_BASE = 2**53  # ids from here on lose their last bits in a double
CODE_LIFETIME_MS = 15 * 60 * 1000
MAX_CODE_TRIES = 5
PASSWORD_ITERATIONS = 20_000


def hash_password(password: str) -> str:
    salt = secrets.token_bytes(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, PASSWORD_ITERATIONS)
    return f"pbkdf2${salt.hex()}${digest.hex()}"


def password_matches(stored: Optional[str], password: str) -> bool:
    if not stored:
        return False
    _, salt_hex, digest_hex = stored.split("$")
    digest = hashlib.pbkdf2_hmac("sha256", password.encode(), bytes.fromhex(salt_hex), PASSWORD_ITERATIONS)
    return hmac.compare_digest(digest.hex(), digest_hex)


@dataclass
class MailedCode:
    code: str
    email: str
    lang: str
    sent_ms: int
    tries: int = 0
    sent_count: int = 1


@dataclass
class Settings:
    school_domain: str = "school.test"
    country: str = "US"
    page_size: int = 50
    handoff_ttl_ms: int = 60_000
    call_group_idle_ms: int = 5 * 60 * 1000
    # Refuse requests whose form the client must never send (see strict.py).
    strict: bool = True
    # Only the group's creator may take owner rights away (by default any owner may, as the
    # group settings and the user card offer it).
    creator_only_removes_owners: bool = False
    # A school address must confirm its code before the account can be used; off, it signs in
    # as a school user who is not verified yet (and joins the class once verified).
    school_must_verify: bool = True
    # Refuse an empty guest name, an empty file, an edit to empty text and an empty channel
    # name; the service takes them unless a test asks.
    refuse_empty: bool = False
    # Values as irregular as the real service's: ids above 2^53 (a double cannot hold them),
    # pins that begin with "0", invite codes and generated handles in mixed case, records in
    # array form ("array") and with default and null members left out (sparse), "user"
    # events without "online".
    big_ids: bool = False
    pins_leading_zero: bool = False
    mixed_case: bool = False
    records: str = "object"
    sparse: bool = False
    user_online: bool = True
    # A live connection that sends nothing for this long is dropped (0: never).
    live_idle_ms: int = 60_000


class Store:
    def __init__(self, upload_dir: Optional[str] = None) -> None:
        self.clock = Clock()
        # What the command line chose; a reset goes back to it, so one test's settings never
        # leak into the next.
        self.defaults = Settings()
        self.settings = replace(self.defaults)
        # The address the client is given, and its path below the host ("" or "/prefix").
        self.base_url: Optional[str] = None
        self.base_path = ""
        self.upload_dir = upload_dir or tempfile.mkdtemp(prefix="quorb-standin-")
        self.reset()

    def reset_settings(self) -> None:
        self.settings = replace(self.defaults)

    def below_base(self, path: str) -> str:
        """A request path without the base path (routes outside it never reach the handlers)."""
        return path[len(self.base_path):] or "/"

    def reset(self) -> None:
        self.next_id = 1
        self.users: dict[int, User] = {}
        self.sessions: dict[str, int] = {}  # token -> user id
        self.groups: dict[int, Group] = {}
        self.channels: dict[int, Channel] = {}
        self.dms: dict[int, Dm] = {}
        self.messages: dict[int, Message] = {}
        self.channel_messages: dict[int, list[int]] = {}  # channel id -> message ids, oldest first
        self.reads: dict[tuple[int, int], int] = {}  # (user, channel) -> last read id
        self.uploads: dict[str, Upload] = {}
        self.codes: dict[int, MailedCode] = {}  # user id -> the last code mailed
        self.handoffs: dict[str, tuple[str, int]] = {}  # one-time token -> (session, expiry ms)
        self.voice: dict[int, list[dict]] = {}  # channel id -> [{"user", "since"}]
        self.class_group_id: Optional[int] = None
        for name in os.listdir(self.upload_dir):
            os.remove(os.path.join(self.upload_dir, name))

    # ids and codes

    def new_id(self) -> int:
        value = self.next_id
        self.next_id += 1
        return BIG_ID_BASE + value if self.settings.big_ids else value

    def new_invite(self) -> str:
        taken = {g.invite for g in self.groups.values()}
        alphabet = INVITE_ALPHABET + (INVITE_ALPHABET.upper() if self.settings.mixed_case else "")
        letters = [c for c in INVITE_ALPHABET if c.isalpha()]
        while True:
            code = "".join(secrets.choice(alphabet) for _ in range(8))
            if self.settings.mixed_case:
                # Both cases in every code, so that a client folding the case always shows it.
                code = secrets.choice(letters).upper() + secrets.choice(letters) + code[2:]
            if code not in taken:
                return code

    def new_pin(self) -> str:
        taken = {g.pin for g in self.groups.values()}
        while True:
            if self.settings.pins_leading_zero:
                pin = f"0{secrets.randbelow(100000):05d}"
            else:
                pin = f"{secrets.randbelow(900000) + 100000}"
            if pin not in taken:
                return pin

    def unique_handle(self, base: str) -> str:
        source = base if self.settings.mixed_case else base.lower()
        cleaned = "".join(ch for ch in source if ch.isascii() and (ch.isalnum() or ch == "_"))[:15]
        if len(cleaned) < 3:
            cleaned = (cleaned + "user")[:15]
        taken = {u.handle.lower() for u in self.users.values()}
        if cleaned.lower() not in taken:
            return cleaned
        while True:
            candidate = f"{cleaned}_{secrets.randbelow(9000) + 1000}"
            if candidate.lower() not in taken:
                return candidate

    # users and sessions

    def add_user(self, **fields) -> User:
        user = User(id=self.new_id(), **fields)
        self.users[user.id] = user
        return user

    def user_by_email(self, email: str) -> Optional[User]:
        wanted = email.strip().lower()
        return next((u for u in self.users.values() if u.email and u.email.lower() == wanted), None)

    def user_by_handle(self, handle: str) -> Optional[User]:
        wanted = handle.lower()
        return next((u for u in self.users.values() if u.handle.lower() == wanted), None)

    def start_session(self, user_id: int) -> str:
        token = secrets.token_urlsafe(24)
        self.sessions[token] = user_id
        return token

    def session_user(self, token: Optional[str]) -> Optional[User]:
        if not token or token not in self.sessions:
            return None
        return self.users.get(self.sessions[token])

    def tokens_of(self, user_id: int) -> list[str]:
        return [t for t, u in self.sessions.items() if u == user_id]

    def is_school_mail(self, email: Optional[str]) -> bool:
        return bool(email) and email.lower().endswith("@" + self.settings.school_domain.lower())

    def mail_code(self, user: User, lang: str) -> MailedCode:
        previous = self.codes.get(user.id)
        code = MailedCode(
            code=f"{secrets.randbelow(1_000_000):06d}",
            email=user.email or "",
            lang=lang,
            sent_ms=self.clock.now_ms(),
            sent_count=(previous.sent_count + 1) if previous else 1,
        )
        self.codes[user.id] = code
        return code

    # groups and channels

    def group_channels(self, group: Group) -> list[Channel]:
        return [self.channels[c] for c in group.channels if c in self.channels]

    def user_groups(self, user_id: int) -> list[Group]:
        return [g for g in self.groups.values() if user_id in g.members]

    def user_dms(self, user_id: int) -> list[Dm]:
        return [d for d in self.dms.values() if user_id in d.users]

    def can_manage(self, group: Group, user_id: int) -> bool:
        return user_id == group.owner_id or user_id in group.admins

    def channel_audience(self, channel_id: int) -> list[int]:
        """Users who may read a channel or a direct conversation."""
        if channel_id in self.dms:
            return list(self.dms[channel_id].users)
        channel = self.channels.get(channel_id)
        if channel is None or channel.group_id not in self.groups:
            return []
        return list(self.groups[channel.group_id].members)

    def readable_channel(self, channel_id: int, user_id: int) -> Channel:
        """The channel when the user may read it; otherwise the refusal."""
        channel = self.channels.get(channel_id)
        if channel is None:
            raise ApiError(404, "channel not found")
        if user_id not in self.channel_audience(channel_id):
            raise ApiError(403, "you can't do that here")
        return channel

    def add_channel(self, group: Optional[Group], kind: str, name: str, topic: str = "") -> Channel:
        siblings = self.group_channels(group) if group else []
        position = max((c.position for c in siblings if c.kind == kind), default=-1) + 1
        channel = Channel(id=self.new_id(), kind=kind, name=name, topic=topic, position=position,
                          group_id=group.id if group else None)
        self.channels[channel.id] = channel
        self.channel_messages[channel.id] = []
        if group:
            group.channels.append(channel.id)
        return channel

    def add_group(self, name: str, owner_id: int, special: Optional[str] = None,
                  color: Optional[int] = None) -> Group:
        gid = self.new_id()
        group = Group(id=gid, name=name, color=(gid % 12) if color is None else color,
                      invite=self.new_invite(), pin=self.new_pin(), owner_id=owner_id,
                      members=[owner_id] if owner_id else [], special=special)
        self.groups[gid] = group
        return group

    def remove_channel(self, channel_id: int) -> None:
        for mid in self.channel_messages.pop(channel_id, []):
            self.messages.pop(mid, None)
        self.channels.pop(channel_id, None)
        self.voice.pop(channel_id, None)
        for key in [k for k in self.reads if k[1] == channel_id]:
            del self.reads[key]
        for group in self.groups.values():
            if channel_id in group.channels:
                group.channels.remove(channel_id)

    def remove_group(self, group: Group) -> None:
        for cid in list(group.channels):
            self.remove_channel(cid)
        self.groups.pop(group.id, None)
        if self.class_group_id == group.id:
            self.class_group_id = None

    def group_by_invite(self, text: str) -> Optional[Group]:
        return next((g for g in self.groups.values() if text and (g.invite == text or g.pin == text)), None)

    def class_group(self) -> Group:
        if self.class_group_id is None or self.class_group_id not in self.groups:
            group = self.add_group("Our class", 0, special="class")
            self.add_channel(group, "text", "general")
            self.class_group_id = group.id
        return self.groups[self.class_group_id]

    # direct conversations

    def dm_between(self, a: int, b: int) -> Optional[Dm]:
        return next((d for d in self.dms.values() if sorted(d.users) == sorted([a, b])), None)

    def add_dm(self, a: int, b: int) -> Dm:
        channel = self.add_channel(None, "text", "")
        dm = Dm(id=channel.id, users=[a, b])
        self.dms[dm.id] = dm
        return dm

    # messages

    def last_message_id(self, channel_id: int) -> int:
        ids = self.channel_messages.get(channel_id, [])
        return ids[-1] if ids else 0

    def add_message(self, channel_id: int, author_id: int, content: str, kind: str = "",
                    attachments: Iterable[str] = (), reply_to: Optional[int] = None,
                    created: Optional[int] = None) -> Message:
        reply_author = 0
        if reply_to is not None:
            original = self.messages.get(reply_to)
            if original is None or original.channel_id != channel_id:
                reply_to = None
            else:
                reply_author = original.author_id
        message = Message(id=self.new_id(), channel_id=channel_id, author_id=author_id,
                          content=content, kind=kind,
                          created=self.clock.now_ms() if created is None else created,
                          attachments=list(attachments), reply_to=reply_to,
                          reply_author_id=reply_author)
        self.messages[message.id] = message
        self.channel_messages.setdefault(channel_id, []).append(message.id)
        return message

    def remove_message(self, message: Message) -> list[Message]:
        """Deletes a message; gives the messages that quoted it."""
        self.messages.pop(message.id, None)
        ids = self.channel_messages.get(message.channel_id, [])
        if message.id in ids:
            ids.remove(message.id)
        return [m for m in self.messages.values() if m.reply_to == message.id]

    def page(self, channel_id: int, before: Optional[int]) -> tuple[list[Message], bool]:
        ids = self.channel_messages.get(channel_id, [])
        if before is not None:
            ids = [i for i in ids if i < before]
        chosen = ids[-self.settings.page_size:] if self.settings.page_size > 0 else []
        more = len(ids) > len(chosen)
        return [self.messages[i] for i in chosen], more

    def unread_count(self, user_id: int, channel_id: int) -> int:
        last = self.reads.get((user_id, channel_id), 0)
        return sum(
            1
            for mid in self.channel_messages.get(channel_id, [])
            if mid > last
            and self.messages[mid].author_id != user_id
            and self.messages[mid].kind in ("", "default")
        )

    # who sees whom

    def known_users(self, user_id: int) -> list[int]:
        """The user, everyone sharing a group with them and their conversation partners."""
        known = [user_id]
        seen = {user_id}
        for group in self.user_groups(user_id):
            for uid in group.members:
                if uid not in seen:
                    seen.add(uid)
                    known.append(uid)
        for dm in self.user_dms(user_id):
            for uid in dm.users:
                if uid not in seen:
                    seen.add(uid)
                    known.append(uid)
        return [u for u in known if u in self.users]

    def watchers_of(self, user_id: int) -> list[int]:
        """Users who know this one (the relation is symmetric)."""
        return self.known_users(user_id)

    # uploads and hand-offs

    def upload_path(self, upload_id: str) -> str:
        return os.path.join(self.upload_dir, upload_id)

    def new_handoff(self, token: str) -> str:
        handoff = secrets.token_urlsafe(18)
        self.handoffs[handoff] = (token, self.clock.now_ms() + self.settings.handoff_ttl_ms)
        return handoff

    def take_handoff(self, handoff: str) -> Optional[str]:
        entry = self.handoffs.pop(handoff, None)
        if entry is None or entry[1] < self.clock.now_ms() or entry[0] not in self.sessions:
            return None
        return entry[0]
