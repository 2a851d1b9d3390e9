"""Messages, reactions, read positions, direct conversations and finding people."""

from __future__ import annotations

from typing import Optional
from urllib.parse import unquote_plus

from aiohttp import web

from .hub import Hub
from .http_util import int_field, json_body, ok, path_id, require_user, text_field
from .model import Message, User
from .store import ApiError, Store

MAX_CONTENT = 4000
MAX_FILES = 10
MAX_REACTIONS = 20
SEARCH_LIMIT = 20

routes = web.RouteTableDef()


def parts(request: web.Request) -> tuple[Store, Hub]:
    return request.app["store"], request.app["hub"]


@routes.get("/api/channels/{cid}/messages")
async def history(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    channel = store.readable_channel(path_id(request, "cid"), user.id)
    before: Optional[int] = None
    if "before" in request.query:
        text = request.query["before"]
        if not text.isdigit():
            raise ApiError(400, "before must be a message id")
        before = int(text)
    messages, more = store.page(channel.id, before)
    authors = []
    for m in messages:
        authors.append(m.author_id)
        if m.reply_to is not None and m.reply_author_id:
            authors.append(m.reply_author_id)
    return ok({
        "messages": [hub.message_json(m) for m in messages],
        "users": hub.users_json(authors),
        "more": more,
    })


def check_content(content: str, allow_empty: bool) -> None:
    if len(content) > MAX_CONTENT:
        raise ApiError(400, "messages can be up to 4000 characters")
    if not content.strip() and not allow_empty:
        raise ApiError(400, "the message is empty")


@routes.post("/api/channels/{cid}/messages")
async def send_message(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    channel = store.readable_channel(path_id(request, "cid"), user.id)
    if channel.kind != "text":
        raise ApiError(400, "this is a voice channel")
    body = await json_body(request)
    content = text_field(body, "content", "").strip()
    attachments = body.get("attachments", [])
    if not isinstance(attachments, list) or not all(isinstance(a, str) for a in attachments):
        raise ApiError(400, "attachments must be a list of upload ids")
    if len(attachments) > MAX_FILES:
        raise ApiError(400, "at most 10 files per message")
    for upload_id in attachments:
        upload = store.uploads.get(upload_id)
        if upload is None or upload.owner_id != user.id:
            raise ApiError(400, "an attached file is missing — upload it again")
    check_content(content, allow_empty=bool(attachments))
    reply_to = body.get("reply_to")
    if reply_to is not None:
        reply_to = int_field(body, "reply_to")
        original = store.messages.get(reply_to)
        if original is not None and original.channel_id != channel.id:
            raise ApiError(400, "you can only reply to a message in this conversation")
    message = store.add_message(channel.id, user.id, content, attachments=attachments, reply_to=reply_to)
    hub.message_created(message)
    return ok({"message": hub.message_json(message)})


def own_message(request: web.Request, store: Store, user: User) -> Message:
    message = store.messages.get(path_id(request, "mid"))
    if message is None:
        raise ApiError(404, "message not found")
    store.readable_channel(message.channel_id, user.id)
    return message


@routes.patch("/api/messages/{mid}")
async def edit_message(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    message = own_message(request, store, user)
    if message.author_id != user.id or message.kind not in ("", "default"):
        raise ApiError(403, "you can't do that here")
    body = await json_body(request)
    content = text_field(body, "content").strip()
    if not content and not message.attachments and store.settings.refuse_empty:
        raise ApiError(400, "the message is empty — delete it instead")
    check_content(content, allow_empty=True)
    if content != message.content:
        message.content = content
        message.edited = store.clock.now_ms()
        hub.message_updated(message)
        for quoting in [m for m in store.messages.values() if m.reply_to == message.id]:
            hub.message_updated(quoting)
    return ok({"message": hub.message_json(message)})


@routes.delete("/api/messages/{mid}")
async def delete_message(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    message = own_message(request, store, user)
    channel = store.channels.get(message.channel_id)
    group = store.groups.get(channel.group_id) if channel and channel.group_id else None
    if message.author_id != user.id and not (group and store.can_manage(group, user.id)):
        raise ApiError(403, "you can't do that here")
    quoting = store.remove_message(message)
    hub.message_deleted(message.channel_id, message.id)
    for other in quoting:
        hub.message_updated(other)
    return ok()


def emoji_from_path(request: web.Request) -> str:
    # The client form-encodes the emoji; take the raw segment so "+" decodes as it meant it.
    raw = request.raw_path.split("?")[0].rstrip("/").rsplit("/", 1)[-1]
    emoji = unquote_plus(raw)
    if not emoji or len(emoji) > 16 or any(ch.isascii() or ch.isspace() for ch in emoji):
        raise ApiError(400, "that isn't an emoji")
    return emoji


def reaction_event(message: Message, user_id: int, emoji: str, on: bool) -> dict:
    return {"t": "reaction", "channel": message.channel_id, "message": message.id,
            "user": user_id, "on": on, "emoji": emoji}


@routes.put("/api/messages/{mid}/reactions/{emoji}")
async def add_reaction(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    message = own_message(request, store, user)
    emoji = emoji_from_path(request)
    users = message.reactions.get(emoji)
    if users is None:
        if len(message.reactions) >= MAX_REACTIONS:
            raise ApiError(400, "this message has the most reactions it can have")
        users = message.reactions[emoji] = []
    if user.id not in users:
        users.append(user.id)
        hub.to_users(store.channel_audience(message.channel_id), reaction_event(message, user.id, emoji, True))
    return ok()


@routes.delete("/api/messages/{mid}/reactions/{emoji}")
async def remove_reaction(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    message = own_message(request, store, user)
    emoji = emoji_from_path(request)
    users = message.reactions.get(emoji, [])
    if user.id in users:
        users.remove(user.id)
        if not users:
            del message.reactions[emoji]
        hub.to_users(store.channel_audience(message.channel_id), reaction_event(message, user.id, emoji, False))
    return ok()


@routes.post("/api/channels/{cid}/read")
async def mark_read(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    channel = store.readable_channel(path_id(request, "cid"), user.id)
    last_id = int_field(await json_body(request), "last_id")
    if last_id not in store.channel_messages.get(channel.id, []):
        raise ApiError(404, "message not found")
    key = (user.id, channel.id)
    if last_id > store.reads.get(key, 0):
        store.reads[key] = last_id
        hub.to_users([user.id], {"t": "read", "channel": channel.id, "last_id": last_id})
    return ok()


@routes.post("/api/dms")
async def open_dm(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    partner_id = int_field(await json_body(request), "user")
    if partner_id == user.id:
        raise ApiError(400, "that's you — message someone else")
    partner = store.users.get(partner_id)
    if partner is None:
        raise ApiError(404, "that person doesn't exist")
    dm = store.dm_between(user.id, partner_id)
    if dm is None:
        dm = store.add_dm(user.id, partner_id)
        hub.introduce([user.id], [partner_id])
        hub.introduce([partner_id], [user.id])
        hub.to_users([user.id, partner_id], {"t": "dm", "dm": hub.dm_json(dm)})
    return ok({"dm": hub.dm_json(dm)})


def search_rank(user: User, query: str) -> Optional[int]:
    q = query.lower()
    handle = user.handle.lower()
    if handle == q:
        return 0
    if user.email and user.email.lower() == q:
        return 1
    if handle.startswith(q):
        return 2
    if q in user.name.casefold():
        return 3
    return None


@routes.get("/api/users/search")
async def search(request: web.Request) -> web.Response:
    store, hub = parts(request)
    require_user(request, store)
    query = request.query.get("q", "").strip().lstrip("@")
    if not query:
        return ok({"users": []})
    ranked = []
    for user in store.users.values():
        rank = search_rank(user, query)
        if rank is not None:
            ranked.append((rank, user.name, user.id))
    ranked.sort()
    return ok({"users": hub.users_json(uid for _, _, uid in ranked[:SEARCH_LIMIT])})
