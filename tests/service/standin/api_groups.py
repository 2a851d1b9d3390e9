"""Groups, their channels, members, owners and invites."""

from __future__ import annotations

from aiohttp import web

from .hub import Hub
from .http_util import int_field, json_body, length_ok, ok, path_id, require_user, text_field
from .model import Group, User, invite_preview_record
from .store import ApiError, Store
from .uploads import picture_upload

MAX_CHANNELS = 50

routes = web.RouteTableDef()


def parts(request: web.Request) -> tuple[Store, Hub]:
    return request.app["store"], request.app["hub"]


def member_group(request: web.Request, store: Store, user: User) -> Group:
    group = store.groups.get(path_id(request, "gid"))
    if group is None or user.id not in group.members:
        raise ApiError(404, "group not found")
    return group


def managed_group(request: web.Request, store: Store, user: User) -> Group:
    group = member_group(request, store, user)
    if not store.can_manage(group, user.id):
        raise ApiError(403, "you can't do that here")
    return group


def group_name(body: dict) -> str:
    name = text_field(body, "name").strip()
    if not length_ok(name, 1, 40):
        raise ApiError(400, "group name: 1–40 characters")
    return name


def channel_name(store: Store, body: dict) -> str:
    name = text_field(body, "name").strip()
    if not length_ok(name, 1 if store.settings.refuse_empty else 0, 32):
        raise ApiError(400, "channel name: 1–32 characters")
    return name


def create_group(store: Store, owner: User, name: str, kind) -> Group:
    if kind == "call":
        group = store.add_group(name, owner.id, special="call")
        store.add_channel(group, "voice", "General")
        group.empty_since_ms = store.clock.now_ms()
    else:
        group = store.add_group(name, owner.id)
        store.add_channel(group, "text", "general")
        store.add_channel(group, "voice", "General")
    return group


@routes.post("/api/servers")
async def create(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    body = await json_body(request)
    kind = body.get("kind")
    if kind not in (None, "call"):
        raise ApiError(400, "group type must be a group or a call")
    group = create_group(store, user, group_name(body), kind)
    hub.group_changed(group)
    return ok({"server": hub.group_json(group)})


@routes.patch("/api/servers/{gid}")
async def update(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    group = managed_group(request, store, user)
    body = await json_body(request)
    name = group_name(body) if "name" in body else group.name
    color = int_field(body, "color", group.color) % 12
    icon = group.icon
    if "icon" in body:
        wanted = text_field(body, "icon")
        icon = picture_upload(store, wanted, user.id).id if wanted else None
    group.name, group.color, group.icon = name, color, icon
    hub.group_changed(group)
    return ok({"server": hub.group_json(group)})


@routes.delete("/api/servers/{gid}")
async def delete(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    group = member_group(request, store, user)
    if group.owner_id != user.id:
        raise ApiError(403, "only the person who made the group can delete it")
    members = list(group.members)
    for cid in group.channels:
        request.app["calls"].end(channel=cid)
    store.remove_group(group)
    hub.group_gone(group.id, members)
    return ok()


@routes.post("/api/servers/{gid}/leave")
async def leave(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    group = member_group(request, store, user)
    if group.special == "class":
        raise ApiError(400, "you can't leave this group")
    if group.owner_id == user.id:
        raise ApiError(400, "you own this group — delete it instead")
    remove_member(request, group, user.id)
    return ok()


def remove_member(request: web.Request, group: Group, user_id: int) -> None:
    store, hub = parts(request)
    for cid in group.channels:
        request.app["calls"].end(channel=cid, user=user_id)
    group.members.remove(user_id)
    if user_id in group.admins:
        group.admins.remove(user_id)
    hub.group_gone(group.id, [user_id])
    hub.group_changed(group)


@routes.post("/api/servers/{gid}/invite")
async def reset_invite(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    group = managed_group(request, store, user)
    group.invite, group.pin = store.new_invite(), store.new_pin()
    hub.group_changed(group)
    return ok({"server": hub.group_json(group)})


@routes.post("/api/servers/{gid}/channels")
async def create_channel(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    group = managed_group(request, store, user)
    body = await json_body(request)
    kind = body.get("kind")
    if kind not in ("text", "voice"):
        raise ApiError(400, "a channel is text or voice")
    name = channel_name(store, body)
    if len(group.channels) >= MAX_CHANNELS:
        raise ApiError(400, "a group can have up to 50 channels")
    store.add_channel(group, kind, name)
    hub.group_changed(group)
    return ok({"server": hub.group_json(group)})


def managed_channel(request: web.Request, store: Store, user: User):
    channel = store.channels.get(path_id(request, "cid"))
    group = store.groups.get(channel.group_id) if channel and channel.group_id else None
    if group is None or user.id not in group.members:
        raise ApiError(404, "channel not found")
    if not store.can_manage(group, user.id):
        raise ApiError(403, "you can't do that here")
    return channel, group


@routes.patch("/api/channels/{cid}")
async def update_channel(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    channel, group = managed_channel(request, store, user)
    body = await json_body(request)
    if "name" in body:
        channel.name = channel_name(store, body)
    if "topic" in body:
        topic = text_field(body, "topic").strip()
        if len(topic) > 1024:
            raise ApiError(400, "topic: up to 1024 characters")
        channel.topic = topic
    hub.group_changed(group)
    return ok({"server": hub.group_json(group)})


@routes.delete("/api/channels/{cid}")
async def delete_channel(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    channel, group = managed_channel(request, store, user)
    request.app["calls"].end(channel=channel.id)
    store.remove_channel(channel.id)
    hub.group_changed(group)
    return ok()


@routes.delete("/api/servers/{gid}/members/{uid}")
async def kick(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    group = managed_group(request, store, user)
    target = path_id(request, "uid")
    if target == user.id:
        raise ApiError(400, "you can't kick yourself")
    if target not in group.members:
        raise ApiError(404, "that person isn't in this group")
    if target == group.owner_id or (target in group.admins and user.id != group.owner_id):
        raise ApiError(403, "you can't remove another owner")
    if request.query.get("ban") == "1":
        group.bans.add(target)
    remove_member(request, group, target)
    return ok()


@routes.post("/api/servers/{gid}/admins/{uid}")
async def set_admin(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    group = managed_group(request, store, user)
    target = path_id(request, "uid")
    body = await json_body(request)
    admin = body.get("admin")
    if not isinstance(admin, bool):
        raise ApiError(400, "admin must be true or false")
    if target not in group.members:
        raise ApiError(404, "that person isn't in this group")
    if target == group.owner_id:
        if not admin:
            raise ApiError(400, "the group's creator is always an owner")
        return ok({"server": hub.group_json(group)})
    if admin and target not in group.admins:
        group.admins.append(target)
    elif not admin and target in group.admins:
        if user.id != group.owner_id and store.settings.creator_only_removes_owners:
            raise ApiError(403, "you can't remove another owner")
        group.admins.remove(target)
    hub.group_changed(group)
    return ok({"server": hub.group_json(group)})


def join(store: Store, hub: Hub, group: Group, user_id: int) -> None:
    if user_id in group.members:
        return
    others = list(group.members)
    group.members.append(user_id)
    hub.introduce(others, [user_id])
    hub.introduce([user_id], others)
    hub.group_changed(group)
    text_channels = [c for c in store.group_channels(group) if c.kind == "text"]
    if text_channels:
        hub.message_created(store.add_message(text_channels[0].id, user_id, "", kind="join"))


@routes.post("/api/invite/{code}")
async def join_by_invite(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    group = store.group_by_invite(request.match_info["code"])
    if group is None:
        raise ApiError(404, "invite not found")
    if user.id in group.bans:
        raise ApiError(403, "you can't join this group")
    join(store, hub, group, user.id)
    return ok({"server": hub.group_json(group)})


@routes.get("/api/invite/{code}")
async def preview(request: web.Request) -> web.Response:
    store, _ = parts(request)
    group = store.group_by_invite(request.match_info["code"])
    if group is None:
        raise ApiError(404, "invite not found")
    # A preview, not a group record: the client reads its members by name.
    return ok({"server": invite_preview_record(group)}, shape=None)
