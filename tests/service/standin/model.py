"""Records the stand-in keeps in memory, and their JSON form as the client reads it.

Every record goes out in object form with all keys present; optional values are null and
never anything else, because the client's readers refuse a null where a value is required.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Optional
from urllib.parse import quote


@dataclass
class User:
    id: int
    handle: str
    name: str
    color: int = 0
    guest: bool = False
    email: Optional[str] = None
    password_hash: Optional[str] = None
    avatar: Optional[str] = None  # upload id of the profile picture
    verified: bool = False
    must_verify: bool = False


@dataclass
class Channel:
    id: int
    kind: str  # "text" or "voice"
    name: str
    topic: str = ""
    position: int = 0
    group_id: Optional[int] = None  # None for a direct conversation


@dataclass
class Group:
    id: int
    name: str
    color: int
    invite: str
    pin: str
    owner_id: int
    channels: list[int] = field(default_factory=list)
    admins: list[int] = field(default_factory=list)
    members: list[int] = field(default_factory=list)
    bans: set[int] = field(default_factory=set)
    icon: Optional[str] = None  # upload id
    special: Optional[str] = None  # "call", "class" or None
    empty_since_ms: Optional[int] = None  # calls-only groups: when the call became empty


@dataclass
class Dm:
    id: int  # its channel id
    users: list[int]


@dataclass
class Upload:
    id: str
    owner_id: int
    name: str
    mime: str
    size: int
    path: str


@dataclass
class Message:
    id: int
    channel_id: int
    author_id: int
    content: str
    created: int
    kind: str = ""
    edited: Optional[int] = None
    attachments: list[str] = field(default_factory=list)  # upload ids
    reply_to: Optional[int] = None
    reply_author_id: int = 0  # kept so a quote still names its author once the original is gone
    reactions: dict[str, list[int]] = field(default_factory=dict)


def picture_source(upload_id: Optional[str]) -> Optional[str]:
    return None if not upload_id else f"/u/{upload_id}/picture"


def user_record(user: User, online: bool) -> dict:
    return {
        "id": user.id,
        "handle": user.handle,
        "name": user.name,
        "color": user.color,
        "guest": user.guest,
        "online": online,
        "mail": user.email,
        "avatar": picture_source(user.avatar),
        "verified": user.verified,
        "must_verify": user.must_verify,
    }


def channel_record(channel: Channel) -> dict:
    return {
        "id": channel.id,
        "kind": channel.kind,
        "name": channel.name,
        "topic": channel.topic,
        "position": channel.position,
    }


def group_record(group: Group, channels: list[Channel]) -> dict:
    return {
        "id": group.id,
        "name": group.name,
        "color": group.color,
        "invite": group.invite,
        "pin": group.pin,
        "channels": [channel_record(c) for c in channels],
        "owner_id": group.owner_id,
        "admins": list(group.admins),
        "members": list(group.members),
        "icon": picture_source(group.icon),
        "special": group.special,
    }


def invite_preview_record(group: Group) -> dict:
    return {
        "id": group.id,
        "name": group.name,
        "color": group.color,
        "members": len(group.members),
        "special": group.special,
        "icon": picture_source(group.icon),
    }


def dm_record(dm: Dm, last_id: int) -> dict:
    return {"id": dm.id, "users": list(dm.users), "last_id": last_id}


def attachment_url(upload: Upload) -> str:
    return f"/files/{upload.id}/{quote(upload.name, safe='')}"


def attachment_record(upload: Upload) -> dict:
    return {
        "id": upload.id,
        "mime": upload.mime,
        "name": upload.name,
        "size": upload.size,
        "url": attachment_url(upload),
    }


def reply_record(message: Message, original: Optional[Message]) -> Optional[dict]:
    if message.reply_to is None:
        return None
    if original is None:
        return {
            "id": message.reply_to,
            "author_id": message.reply_author_id,
            "content": "",
            "files": False,
            "deleted": True,
        }
    return {
        "id": original.id,
        "author_id": original.author_id,
        "content": original.content,
        "files": bool(original.attachments),
        "deleted": False,
    }


def message_record(message: Message, uploads: dict[str, Upload], original: Optional[Message]) -> dict:
    return {
        "id": message.id,
        "channel_id": message.channel_id,
        "author_id": message.author_id,
        "content": message.content,
        "kind": message.kind,
        "created": message.created,
        "edited": message.edited,
        "attachments": [attachment_record(uploads[a]) for a in message.attachments if a in uploads],
        "reply": reply_record(message, original),
        "reactions": [{"emoji": e, "users": list(u)} for e, u in message.reactions.items() if u],
    }
